#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

namespace zarn::win32 {

// The exit code of a second copy and of a failed transfer: the value Windows programs of
// this kind have always returned there (the classic load address of a program).
inline constexpr int kLoadAddressExitCode = 4194304;

// The Windows platform. Its operations live in files by concern, named as on Linux:
// win32_files.cpp (files and folders), win32_memory_process.cpp, win32_folders.cpp
// (where things are), win32_shell.cpp (shell integration), win32_terminal.cpp.
class Win32Platform final : public Platform {
public:
    Win32Platform() = default;
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path,
                                                       Sharing sharing) override;
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override;
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    void noteUnfinishedFile(const std::string& path) override;
    void noteFinishedFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;

    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;

    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override;
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] InstanceScope instanceScope() const override { return InstanceScope::EveryStart; }
    [[nodiscard]] std::string instanceLockName() override;

    [[nodiscard]] std::string errorText(int code) override;

    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string installedShareFolder() override;

    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

    [[nodiscard]] char pathSeparator() const override { return '\\'; }

private:
    // The single-instance mutex, held while this platform lives (in the program, for the
    // life of the process).
    HANDLE instanceMutex_ = nullptr;
    // The files noted unfinished and not finished since; the job's threads set them,
    // endProcess reads them.
    std::mutex unfinishedMutex_;
    std::vector<std::string> unfinished_;
};

// The process's command line as Windows hands it over, in the active code page.
[[nodiscard]] std::string processCommandLine();

}  // namespace zarn::win32
