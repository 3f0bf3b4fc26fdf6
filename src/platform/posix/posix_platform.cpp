#include "platform/posix/posix_platform.h"

namespace zarn {

std::unique_ptr<Platform> makeSystemPlatform() {
    return std::make_unique<posix::PosixPlatform>();
}

}  // namespace zarn
