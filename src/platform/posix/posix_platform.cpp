#include "platform/posix/posix_platform.h"

#include <unistd.h>

namespace zarn::posix {

PosixPlatform::~PosixPlatform() {
    if (instanceLock_ >= 0) ::close(instanceLock_);
}

}  // namespace zarn::posix

namespace zarn {

std::unique_ptr<Platform> makeSystemPlatform() {
    return std::make_unique<posix::PosixPlatform>();
}

}  // namespace zarn
