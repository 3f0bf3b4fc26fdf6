#include "platform/win32/windows_headers.h"
// After the system header it builds on.
#include <shlobj.h>

#include <array>
#include <vector>

#include "platform/win32/win32_platform_state.h"
#include "platform/win32/win32_registry.h"

namespace zarn {

std::string SystemPlatform::programFilePath() {
    // The running program's own file. A search along the executable path for
    // "Zarn.exe" would name another program of that name, in the current folder or on
    // the path, whenever this one was started under another name.
    std::vector<char> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

bool SystemPlatform::isOnRemovableMedia(const std::string& path) {
    // The drive root: the first three characters, such as C:\.
    return GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_REMOVABLE;
}

std::string SystemPlatform::userDataRoot() {
    std::array<char, MAX_PATH> buffer{};
    if (!SHGetSpecialFolderPathA(nullptr, buffer.data(), CSIDL_APPDATA, FALSE)) return {};
    return buffer.data();
}

std::string SystemPlatform::temporaryFolder() {
    std::array<char, MAX_PATH + 1> buffer{};
    const DWORD length = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size()) return {};
    std::string folder(buffer.data(), length);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

std::string SystemPlatform::fullPathOf(const std::string& path) {
    if (path.empty()) return path;
    std::array<char, 1024> buffer{};
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) return path;
    return std::string(buffer.data(), length);
}

std::string SystemPlatform::desktopFolder() {
    return win32::registryDesktopFolder();
}

std::string SystemPlatform::installedShareFolder() {
    return {};
}

}  // namespace zarn
