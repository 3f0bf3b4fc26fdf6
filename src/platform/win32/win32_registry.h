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

// Creates or opens the key and sets the value. False when either step failed.
bool writeRegistryText(const RegistryText& value);

// The user's Desktop folder as the shell records it, or empty when it cannot be read.
[[nodiscard]] std::string registryDesktopFolder();

}  // namespace zarn::win32
