#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarn::posix {

inline constexpr std::string_view kSegmentMimeType = "application/x-zarn-segment";
inline constexpr std::string_view kDesktopFileName = "zarn.desktop";

// Where a program lies, as far as registering it goes: a copy in a temporary folder or
// in a build tree is gone or rebuilt soon, and the user's desktop files must not name it.
enum class ProgramPlace { Lasting, Temporary, BuildTree };

// The place of the program in programFolder: Temporary below any of temporaryFolders
// (absolute, without trailing separators), BuildTree when the folder or one above it
// holds a CMakeCache.txt (fileExists tells), else Lasting.
[[nodiscard]] ProgramPlace placeOfProgram(
    std::string_view programFolder, std::span<const std::string> temporaryFolders,
    const std::function<bool(const std::string&)>& fileExists);

// One argument of a desktop entry's Exec key, quoted so that any path reaches the
// program unchanged: the quoting of the Exec key, then the escapes of a string value.
[[nodiscard]] std::string quotedExecArgument(std::string_view argument);
// The desktop entry that opens segment files with the program at programPath: the one
// the package installs, with the program's own path in its Exec key.
[[nodiscard]] std::string desktopEntryText(std::string_view programPath);
// The shared-mime-info package that names segment files.
[[nodiscard]] std::string mimePackageText();
// The mimeapps.list text with the program as the default for segment files, keeping
// every other line as it was. Nothing when no change is wanted: the program is the
// default already, or the user chose another program for segment files.
[[nodiscard]] std::optional<std::string> withDefaultApplication(std::string_view mimeApps);

}  // namespace zarn::posix
