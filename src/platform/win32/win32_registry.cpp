#include "platform/win32/win32_registry.h"

#include <array>
#include <cstring>
#include <utility>

#include "text/command_line_quoting.h"

namespace zarn::win32 {

namespace {

constexpr const char* kProgramFileName = "Zarn.exe";
constexpr std::size_t kPathBufferSize = 600;

// The program in quotes and the shell's place for the segment's path, %1.
std::string associationCommand(const std::string& programFolder) {
    return quotedCommandLineArgument(programFolder + kProgramFileName) + " \"%1\"";
}

}  // namespace

std::vector<RegistryText> fileAssociationValues(const std::string& programFolder) {
    const std::string program = programFolder + kProgramFileName;
    const std::string command = associationCommand(programFolder);
    // Icon 2 counted from 0: the program file's third icon, the one drawn for segments.
    const std::string icon = program + ",2";
    return {
        {HKEY_CLASSES_ROOT, "Applications\\Zarn.exe\\shell", "", "UnZarn"},
        {HKEY_LOCAL_MACHINE, "Software\\Applications\\Zarn.exe\\shell\\UnZarn\\Command", "",
         command},
        {HKEY_CLASSES_ROOT, "Applications\\Zarn.exe\\shell\\UnZarn\\Command", "", command},
        {HKEY_CLASSES_ROOT, ".zrn", "", "Zarn"},
        {HKEY_CLASSES_ROOT, "Zarn\\shell\\UnZarn\\Command", "", command},
        {HKEY_CURRENT_USER,
         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.zrn", "Application",
         "Zarn.exe"},
        {HKEY_CLASSES_ROOT, "Zarn\\DefaultIcon", "", icon},
        {HKEY_CLASSES_ROOT, "Applications\\Zarn.exe\\DefaultIcon", "", icon},
    };
}

std::vector<RegistryText> perUserFileAssociationValues(const std::string& programFolder) {
    constexpr const char* kUserClasses = "Software\\Classes\\";
    std::vector<RegistryText> values;
    for (RegistryText value : fileAssociationValues(programFolder)) {
        if (value.root == HKEY_LOCAL_MACHINE) continue;
        if (value.root == HKEY_CLASSES_ROOT) {
            value.root = HKEY_CURRENT_USER;
            value.keyPath = kUserClasses + value.keyPath;
        }
        values.push_back(std::move(value));
    }
    // A plain "open" (what `start` and many programs ask for) runs the same command; it
    // stays out of the context menu, where "UnZarn" is the verb shown.
    const std::string userClass = std::string(kUserClasses) + "Zarn";
    const std::string command = associationCommand(programFolder);
    values.push_back({HKEY_CURRENT_USER, userClass, "", kClassFriendlyName});
    values.push_back({HKEY_CURRENT_USER, userClass + "\\shell", "", kDefaultVerb});
    values.push_back({HKEY_CURRENT_USER, userClass + "\\shell\\open\\command", "", command});
    values.push_back(
        {HKEY_CURRENT_USER, userClass + "\\shell\\open", "ProgrammaticAccessOnly", ""});
    return values;
}

bool writeRegistryText(const RegistryText& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(value.root, value.keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The stored size counts the terminating zero.
    const LSTATUS status =
        RegSetValueExA(key, value.valueName.empty() ? nullptr : value.valueName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.data.c_str()),
                       static_cast<DWORD>(value.data.size() + 1));
    // Closed before the status is looked at, so a failed write leaks no handle.
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string registryDesktopFolder() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return {};
    }
    std::array<char, kPathBufferSize> buffer{};
    DWORD type = 0;
    // One byte is held back so that a value stored without its terminating zero still
    // ends inside the buffer.
    auto size = static_cast<DWORD>(buffer.size() - 1);
    // size goes in as the room in the buffer and comes out as the bytes stored; a longer value
    // fails the call and ends as an empty result.
    const LSTATUS status = RegQueryValueExA(key, "Desktop", nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    // The stored size may count the terminating zero, so the text ends at the first zero or at
    // size, whichever comes first.
    return std::string(buffer.data(), strnlen(buffer.data(), size));
}

}  // namespace zarn::win32
