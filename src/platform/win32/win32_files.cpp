#include <array>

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

bool Win32Platform::fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

bool Win32Platform::removeFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != FALSE;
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
