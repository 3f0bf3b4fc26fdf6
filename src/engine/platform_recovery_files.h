#pragma once

#include "platform/platform.h"
#include "recovery/recovery_files.h"

namespace zarn {

// The files, folders and memory of the recovery module, over the platform's file and
// memory ports.
class PlatformRecoveryFiles final : public recovery::RecoveryFiles {
public:
    explicit PlatformRecoveryFiles(Platform& platform) : files_(platform), memory_(platform) {}

    [[nodiscard]] ZeroedMemory allocate(std::size_t bytes) override;

    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool removeAbandonedFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override;
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override;
    [[nodiscard]] char pathSeparator() const override;

private:
    FileSystem& files_;
    ProcessAndMemory& memory_;
};

}  // namespace zarn
