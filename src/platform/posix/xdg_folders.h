#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarn::posix {

// A variable naming a folder, or empty when it is unset, empty or relative: relative
// values are to be ignored, and would make the folder depend on the current directory.
[[nodiscard]] std::string absoluteFolderFromEnvironment(const char* name);
// $HOME, or the password database's home folder when it is unset; may be empty.
[[nodiscard]] std::string homeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
[[nodiscard]] std::string configHome();
// $XDG_DATA_HOME, else ~/.local/share.
[[nodiscard]] std::string dataHome();

// The desktop folder named in the text of a user-dirs.dirs file, with $HOME expanded
// and no trailing separator; nothing when the file does not name one.
[[nodiscard]] std::optional<std::string> desktopFromUserDirs(std::string_view contents,
                                                             const std::string& home);

// The path without trailing separators; "/" stays "/".
[[nodiscard]] std::string withoutTrailingSeparators(std::string path);
[[nodiscard]] bool isFolder(const std::string& path);
// Creates the folder and any missing parents with the given permissions.
[[nodiscard]] bool makeFolders(const std::string& path, unsigned permissions);
// The whole of a small file; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> readSmallFile(const std::string& path);

}  // namespace zarn::posix
