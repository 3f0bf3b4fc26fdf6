#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "platform/system_file.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_platform_state.h"

namespace zarn {

namespace {

constexpr const char* kTemporaryPrefix = "Zar";

// The folder part of a path, for files made beside it; "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return ".";
    if (separator == 0) return path.substr(0, 1);
    return path.substr(0, separator);
}

}  // namespace

// GetFileAttributes looks at a link itself, so one that dangles counts as a file.
bool SystemPlatform::fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::optional<std::uint32_t> SystemPlatform::attributesOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

std::optional<FileIdentity> SystemPlatform::identityOf(const std::string& path) {
    // No access rights are needed to read a file's identity, and folders open only with
    // the backup-semantics flag.
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != FALSE;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

bool SystemPlatform::createFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

bool SystemPlatform::removeEmptyFolder(const std::string& path) {
    if (RemoveDirectoryA(path.c_str()) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

// A file the program makes is shared with nobody but those who delete it, for as long as
// it is open, and the system closes it when the process ends however it ends. A file that
// opens for reading is therefore open in no live job of the program.
bool SystemPlatform::removeAbandonedFile(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        noteSystemError(static_cast<int>(GetLastError()));
        return false;
    }
    CloseHandle(handle);
    return removeFile(path);
}

// The files the program removes are its own unfinished ones, which may carry the
// read-only attribute they were made with; DeleteFile refuses those.
bool SystemPlatform::removeFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    if (DeleteFileA(path.c_str()) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

bool SystemPlatform::moveReplacing(const std::string& from, const std::string& to) {
    // Windows refuses to replace a read-only file; Wine run by an administrator does
    // not, and both must behave alike.
    const DWORD existing = GetFileAttributesA(to.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        noteSystemError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

std::vector<FolderFile> SystemPlatform::filesIn(const std::string& folder) {
    std::vector<FolderFile> files;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        noteSystemError(static_cast<int>(GetLastError()));
        return files;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        files.push_back({found.cFileName, (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                                              found.nFileSizeLow});
    } while (FindNextFileA(search, &found) != FALSE);
    FindClose(search);
    return files;
}

void SystemPlatform::noteUnfinishedFile(const std::string& path) {
    const std::lock_guard lock(state_->unfinishedMutex);
    if (path.empty()) {
        state_->unfinished.clear();
    } else {
        state_->unfinished.push_back(path);
    }
}

void SystemPlatform::noteFinishedFile(const std::string& path) {
    const std::lock_guard lock(state_->unfinishedMutex);
    const auto at = std::find(state_->unfinished.begin(), state_->unfinished.end(), path);
    if (at != state_->unfinished.end()) state_->unfinished.erase(at);
}

std::string SystemPlatform::errorText(int code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length != 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    // The system's sentence ends in a line break, and the notice ends the line itself.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(code) : words;
}

bool SystemPlatform::replaceFileContents(const std::string& path,
                                         std::span<const std::uint8_t> bytes) {
    // The new contents go to a fresh file beside the old one, which then takes its
    // place in one step.
    std::array<char, MAX_PATH> temporary{};
    if (GetTempFileNameA(folderOf(path).c_str(), kTemporaryPrefix, 0, temporary.data()) == 0) {
        return false;
    }
    bool written = false;
    {
        auto file = createReplacing(temporary.data(), CreateAccess::Write, FILE_ATTRIBUTE_NORMAL);
        written = file != nullptr && file->writeFrom(bytes) == bytes.size() &&
                  FlushFileBuffers(reinterpret_cast<HANDLE>(file->handle())) != FALSE;
    }
    if (written && MoveFileExA(temporary.data(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileA(temporary.data());
    return false;
}

}  // namespace zarn
