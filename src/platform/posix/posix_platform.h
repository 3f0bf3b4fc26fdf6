/*
 * Declares the Platform implementation through which callers reach files, memory, processes,
 * standard folders and the desktop. Opened and created files come back as unique_ptr, so the
 * caller owns them and decides when they go. Beyond the interface, an object carries two values
 * between calls: the way data may move, taken at construction, and the descriptor of the instance
 * lock, which stays with the object and not with whoever claimed it.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_file.h"

namespace zarn::posix {

// The Linux platform. Its operations live in files by concern, named as on Windows:
// posix_files.cpp (files and folders), posix_memory_process.cpp, posix_folders.cpp
// (where things are), posix_shell.cpp (shell integration), posix_terminal.cpp.
class PosixPlatform final : public Platform {
public:
    // allowed forces the way data moves between files, for tests; Best lets the
    // platform choose (transferWayFor in posix_file.cpp).
    explicit PosixPlatform(TransferWay allowed = TransferWay::Best) : allowedWay_(allowed) {}
    ~PosixPlatform() override;
    // A copy would hold the same lock descriptor number as the original, leaving two objects
    // answerable for one open file.
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;

    // ---- files and folders
    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path,
                                                       Sharing sharing) override;
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    // The optional keeps "no attributes to report" apart from attributes whose value is 0, so test
    // it before using the number.
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override;
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    void noteUnfinishedFile(const std::string& path) override;
    void noteFinishedFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    // Takes no offsets, unlike moveDataAt, whose caller names the place in both files. The scratch
    // span is borrowed from the caller and must stay valid until the call returns.
    [[nodiscard]] std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                           std::uint64_t toAt, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) override;

    // ---- memory
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;

    // ---- process
    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override;
    // Hands back nothing to join, so whatever the routine captures by reference must outlive the
    // routine, not just this call.
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] InstanceScope instanceScope() const override { return InstanceScope::WindowOnly; }
    [[nodiscard]] std::string instanceLockName() override;

    // ---- errors
    [[nodiscard]] std::string errorText(int code) override;

    // ---- where things are
    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string installedShareFolder() override;

    // ---- shell integration
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

    [[nodiscard]] char pathSeparator() const override { return '/'; }

private:
    // Under Best, with system handles on both files and no shared views, transferWayFor sends a
    // move from offset 0 to offset 8 through the buffer, since 8 is below its reach of 256 bytes.
    // From 0 to 4096 both offsets lie on a page, so copy_file_range is chosen.
    TransferWay allowedWay_;
    // The descriptor of the held single-instance lock file, or -1.
    int instanceLock_ = -1;
};

}  // namespace zarn::posix
