#include "engine/platform_recovery_files.h"

namespace zarn {

ZeroedMemory PlatformRecoveryFiles::allocate(std::size_t bytes) {
    return memory_.allocateZeroed(bytes);
}

std::unique_ptr<File> PlatformRecoveryFiles::openForReading(const std::string& path) {
    return files_.openForReading(path, Sharing::OthersMayRead);
}

std::unique_ptr<File> PlatformRecoveryFiles::createFile(const std::string& path) {
    return files_.createFile(path, CreateAccess::Write, kAttributeNormal);
}

bool PlatformRecoveryFiles::fileExists(const std::string& path) {
    return files_.fileExists(path);
}

bool PlatformRecoveryFiles::removeFile(const std::string& path) {
    return files_.removeFile(path);
}

bool PlatformRecoveryFiles::removeAbandonedFile(const std::string& path) {
    return files_.removeAbandonedFile(path);
}

std::vector<FolderFile> PlatformRecoveryFiles::filesIn(const std::string& folder) {
    return files_.filesIn(folder);
}

bool PlatformRecoveryFiles::moveReplacing(const std::string& from, const std::string& to) {
    return files_.moveReplacing(from, to);
}

std::optional<FileIdentity> PlatformRecoveryFiles::identityOf(const std::string& path) {
    return files_.identityOf(path);
}

char PlatformRecoveryFiles::pathSeparator() const {
    return files_.pathSeparator();
}

}  // namespace zarn
