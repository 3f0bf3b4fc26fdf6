#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace zarn {

// The ways bytes move from one file to another: the kernel's own copy between the two
// files (copy_file_range on Linux), the kernel moving the source's pages through a pipe
// into the target (splice), the kernel reading the source straight into a shared view of
// the target (pread into its mapping), or the caller's buffer with reads and writes.
// Best lets the platform choose; the others force one way, for tests of each, and a
// forced IntoView also lets every target be shared by several moves at once. A system
// without the kernel's ways always moves through the buffer.
enum class TransferWay { Best, KernelCopy, ThroughPipe, IntoView, ThroughBuffer };

// The platform of the system this program is built for. Only one system is compiled
// into a build, so the class is declared once here and implemented by the files of
// platform/posix/ or platform/win32/, by concern: *_files.cpp (files and folders),
// *_memory_process.cpp, *_folders.cpp (where things are), *_shell.cpp (shell
// integration). What each system holds is its State (*_platform_state.h).
class SystemPlatform final : public Platform {
public:
    explicit SystemPlatform(TransferWay allowed = TransferWay::Best);
    ~SystemPlatform() override;
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    // ---- files and folders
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
    [[nodiscard]] bool removeEmptyFolder(const std::string& path) override;
    [[nodiscard]] bool removeAbandonedFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override;
    void noteUnfinishedFile(const std::string& path) override;
    void noteFinishedFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                           std::uint64_t toAt, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::unique_ptr<SharedTarget> shareTarget(File& target) override;

    // ---- memory
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;

    // ---- process
    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override;
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] InstanceScope instanceScope() const override;
    [[nodiscard]] std::string instanceLockName() override;
    [[nodiscard]] HandOverReply handOverToRunningCopy(std::string_view path) override;
    [[nodiscard]] bool receiveHandOvers(HandOverTaker take) override;
    void routeStopRequests(std::atomic<bool>& stop,
                           const std::atomic<std::uint32_t>& phase) override;
    [[nodiscard]] int stopRequestSignal() const override;

    // ---- errors
    [[nodiscard]] std::string errorText(int code) override;

    // ---- where things are
    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string temporaryFolder() override;
    [[nodiscard]] std::string fullPathOf(const std::string& path) override;
    [[nodiscard]] std::string installedShareFolder() override;

    // ---- shell integration
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

    [[nodiscard]] char pathSeparator() const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zarn
