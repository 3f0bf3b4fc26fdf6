#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zarn {

// A platform that passes every call to another and counts, for a progress display on
// another thread, the bytes a job writes and the number of the segment file it last
// opened or created. The worker itself reports only through phase and result; this
// lets the batch run show more without the worker knowing.
class MeteredPlatform final : public Platform {
public:
    explicit MeteredPlatform(Platform& inner) : inner_(inner) {}

    [[nodiscard]] std::uint64_t bytesWritten() const { return bytesWritten_.load(); }
    // 0 until a segment file has been touched.
    [[nodiscard]] std::uint32_t segmentNumber() const { return segmentNumber_.load(); }

    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path,
                                                       Sharing sharing) override;
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override;
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;
    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override;
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string installedShareFolder() override;
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;
    [[nodiscard]] char pathSeparator() const override;

private:
    [[nodiscard]] std::unique_ptr<File> meter(std::unique_ptr<File> file, const std::string& path);

    Platform& inner_;
    std::atomic<std::uint64_t> bytesWritten_{0};
    std::atomic<std::uint32_t> segmentNumber_{0};
};

// The number of the segment a path names (its four digits before ".zrn"), or 0.
[[nodiscard]] std::uint32_t segmentNumberOfPath(const std::string& path);

}  // namespace zarn
