#include "platform/win32/win32_platform.h"

#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_registry.h"

namespace zarn::win32 {

namespace {

constexpr const char* kInstanceMutexName = "Zarn.exe";
constexpr const char* kTemporaryPrefix = "Zar";

void releaseVirtualMemory(std::uint8_t* block) {
    VirtualFree(block, 0, MEM_RELEASE);
}

DWORD WINAPI runRoutine(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
    (*routine)();
    return 0;
}

// The folder part of a path, for files made beside it; "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return ".";
    if (separator == 0) return path.substr(0, 1);
    return path.substr(0, separator);
}

}  // namespace

Win32Platform::~Win32Platform() {
    if (instanceMutex_ != nullptr) CloseHandle(instanceMutex_);
}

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

std::optional<std::uint64_t> Win32Platform::totalPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return status.ullTotalPhys;
}

ZeroedMemory Win32Platform::allocateZeroed(std::size_t bytes) {
    // Fresh pages come zero-filled and aligned far beyond what unbuffered transfer needs.
    void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (block == nullptr) return ZeroedMemory(nullptr, ZeroedMemoryDeleter{});
    return ZeroedMemory(static_cast<std::uint8_t*>(block),
                        ZeroedMemoryDeleter{&releaseVirtualMemory});
}

void Win32Platform::endProcess(ExitReason reason) {
    // Other threads may still run: the process ends without running destructors, but
    // what was written to the standard streams gets out.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(exitCode(reason)));
}

int Win32Platform::exitCode(ExitReason reason) const {
    return commonExitCode(reason, kLoadAddressExitCode, kLoadAddressExitCode);
}

void Win32Platform::startThread(std::function<void()> routine) {
    auto owned = std::make_unique<std::function<void()>>(std::move(routine));
    HANDLE thread = CreateThread(nullptr, 0, &runRoutine, owned.get(), 0, nullptr);
    if (thread == nullptr) {
        // Without a thread the job still runs, on the caller's thread, rather than
        // leaving a watcher waiting for an end that never comes.
        (*owned)();
        return;
    }
    static_cast<void>(owned.release());
    CloseHandle(thread);
}

void Win32Platform::sleepMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

bool Win32Platform::claimSingleInstance() {
    if (instanceMutex_ != nullptr) return true;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // A mutex that could not be made at all says nothing about another copy.
    instanceMutex_ = mutex;
    return true;
}

std::string Win32Platform::programFilePath() {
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

bool Win32Platform::isOnRemovableMedia(const std::string& path) {
    // The drive root: the first three characters, such as C:\.
    return GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_REMOVABLE;
}

std::string Win32Platform::userDataRoot() {
    std::array<char, MAX_PATH> buffer{};
    if (!SHGetSpecialFolderPathA(nullptr, buffer.data(), CSIDL_APPDATA, FALSE)) return {};
    return buffer.data();
}

std::string Win32Platform::desktopFolder() {
    return registryDesktopFolder();
}

std::string Win32Platform::installedShareFolder() {
    return {};
}

void Win32Platform::registerFileAssociation(const std::string& programFolder) {
    // Each write stands alone: one that fails (a machine-wide key without the rights to
    // it) leaves the others to be made.
    for (const RegistryText& value : fileAssociationValues(programFolder)) {
        static_cast<void>(writeRegistryText(value));
    }
}

void Win32Platform::openDocument(const std::string& path) {
    ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string processCommandLine() {
    const char* line = GetCommandLineA();
    return line != nullptr ? line : "";
}

}  // namespace zarn::win32

namespace zarn {

std::unique_ptr<Platform> makeSystemPlatform() {
    return std::make_unique<win32::Win32Platform>();
}

}  // namespace zarn
