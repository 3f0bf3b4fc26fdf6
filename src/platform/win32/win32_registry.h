#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows_headers.h"

namespace zarn::win32 {

// One text value to write: the key under a root, the value's name (empty for the key's
// default value) and its text.
struct RegistryText {
    HKEY root = nullptr;
    std::string keyPath;
    std::string valueName;
    std::string data;
};

// The values that make the program at programFolder (ending in a backslash, or empty)
// the handler of segment files, in the order they are written.
[[nodiscard]] std::vector<RegistryText> fileAssociationValues(const std::string& programFolder);

// The association for the current user alone, as a copy that was not installed makes
// it: every value meant for the classes root goes under the user's own classes
// (HKCU\Software\Classes, which the shell puts before the machine's), the machine-wide
// command is left out, and the class gets what the shell needs besides: a name to show
// and its default verb for a double-click, and an "open" verb that `start` and other
// programs name, hidden from the context menu, so that a plain "open" runs Zarn too. An
// administrator's copy writes nothing machine-wide either: a portable copy comes and goes
// without an uninstaller, and what it wrote for every user would outlive it.
[[nodiscard]] std::vector<RegistryText> perUserFileAssociationValues(
    const std::string& programFolder);

// What the class "Zarn" shows in the shell and the verb it runs when none is named.
inline constexpr const char* kClassFriendlyName = "Zarn segment";
inline constexpr const char* kDefaultVerb = "UnZarn";

// Creates or opens the key and sets the value. False when either step failed.
bool writeRegistryText(const RegistryText& value);

// The user's Desktop folder as the shell records it, or empty when it cannot be read.
[[nodiscard]] std::string registryDesktopFolder();

}  // namespace zarn::win32
