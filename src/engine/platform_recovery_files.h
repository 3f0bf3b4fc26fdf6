#pragma once

#include "platform/file_system.h"
#include "recovery/recovery_files.h"

namespace zarn {

// The files and folders of the recovery module, over the platform's file port.
class PlatformRecoveryFiles final : public recovery::RecoveryFiles {
public:
    explicit PlatformRecoveryFiles(FileSystem& files) : files_(files) {}

    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool removeAbandonedFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override;
    [[nodiscard]] char pathSeparator() const override;

private:
    FileSystem& files_;
};

}  // namespace zarn
