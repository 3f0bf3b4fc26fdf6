// What the platforms of both systems do alike: they are made the same way, and files are
// opened and created through the system file (system_file.h), whose functions each
// system implements.
#include "platform/system_platform.h"

#include "platform/system_file.h"

namespace zarn {

std::unique_ptr<Platform> makeSystemPlatform() {
    return std::make_unique<SystemPlatform>();
}

std::unique_ptr<File> SystemPlatform::openForReading(const std::string& path, Sharing sharing) {
    return openExisting(
        path, sharing == Sharing::OthersMayRead ? OpenKind::ReadShared : OpenKind::ReadExclusive);
}

std::unique_ptr<File> SystemPlatform::openForUpdate(const std::string& path) {
    return openExisting(path, OpenKind::Update);
}

std::unique_ptr<File> SystemPlatform::createFile(const std::string& path, CreateAccess access,
                                                 std::uint32_t attributes) {
    return createReplacing(path, access, attributes);
}

std::unique_ptr<File> SystemPlatform::createNewFile(const std::string& path, CreateAccess access,
                                                    std::uint32_t attributes) {
    return createNew(path, access, attributes);
}

}  // namespace zarn
