#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_platform.h"

namespace zarn::win32 {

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

std::unique_ptr<File> Win32Platform::openForReading(const std::string& path, Sharing sharing) {
    return openExisting(
        path, sharing == Sharing::OthersMayRead ? OpenKind::ReadShared : OpenKind::ReadExclusive);
}

std::unique_ptr<File> Win32Platform::openForUpdate(const std::string& path) {
    return openExisting(path, OpenKind::Update);
}

std::unique_ptr<File> Win32Platform::createFile(const std::string& path, CreateAccess access,
                                                std::uint32_t attributes) {
    return createReplacing(path, access, attributes);
}

std::unique_ptr<File> Win32Platform::createNewFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) {
    return createNew(path, access, attributes);
}

// GetFileAttributes looks at a link itself, so one that dangles counts as a file.
bool Win32Platform::fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::optional<std::uint32_t> Win32Platform::attributesOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

std::optional<FileIdentity> Win32Platform::identityOf(const std::string& path) {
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

bool Win32Platform::createFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

// The files the program removes are its own unfinished ones, which may carry the
// read-only attribute they were made with; DeleteFile refuses those.
bool Win32Platform::removeFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    if (DeleteFileA(path.c_str()) != FALSE) return true;
    noteSystemError(static_cast<int>(GetLastError()));
    return false;
}

bool Win32Platform::moveReplacing(const std::string& from, const std::string& to) {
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

void Win32Platform::noteUnfinishedFile(const std::string& path) {
    const std::lock_guard lock(unfinishedMutex_);
    if (path.empty()) {
        unfinished_.clear();
    } else {
        unfinished_.push_back(path);
    }
}

void Win32Platform::noteFinishedFile(const std::string& path) {
    const std::lock_guard lock(unfinishedMutex_);
    const auto at = std::find(unfinished_.begin(), unfinished_.end(), path);
    if (at != unfinished_.end()) unfinished_.erase(at);
}

std::string Win32Platform::errorText(int code) {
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

bool Win32Platform::replaceFileContents(const std::string& path,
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
                  FlushFileBuffers(file->handle()) != FALSE;
    }
    if (written && MoveFileExA(temporary.data(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileA(temporary.data());
    return false;
}

}  // namespace zarn::win32
