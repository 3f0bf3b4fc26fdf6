/*
 * Creates the platform's state with the allowed transfer way and closes the single-instance lock
 * when the platform goes.
 */
#include <unistd.h>

#include "platform/posix/posix_platform_state.h"

namespace zarn {

SystemPlatform::SystemPlatform(TransferWay allowed) : state_(std::make_unique<State>()) {
    state_->allowedWay = allowed;
}

SystemPlatform::~SystemPlatform() {
    // Descriptor 0 is valid, so only negatives mean no lock.
    if (state_->instanceLock >= 0) ::close(state_->instanceLock);
}

InstanceScope SystemPlatform::instanceScope() const {
    return InstanceScope::WindowOnly;
}

char SystemPlatform::pathSeparator() const {
    return '/';
}

}  // namespace zarn
