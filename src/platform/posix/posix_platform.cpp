/*
 * Creates the state that the platform's other methods share, and on destruction gives up the
 * hand-over socket before the single-instance lock.
 */
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/posix_platform_state.h"

namespace zarn {

SystemPlatform::SystemPlatform(TransferWay allowed) : state_(std::make_unique<State>()) {
    state_->allowedWay = allowed;
}

SystemPlatform::~SystemPlatform() {
    // Shutting the listener down wakes its thread, which then ends.
    if (state_->handOverListener >= 0) {
        (void)::shutdown(state_->handOverListener, SHUT_RDWR);
        ::close(state_->handOverListener);
    }
    // Closing the descriptor drops the flock; the socket's file stays until the next holder's
    // receiveHandOvers unlinks it.
    if (state_->instanceLock >= 0) ::close(state_->instanceLock);
}

InstanceScope SystemPlatform::instanceScope() const {
    return InstanceScope::WindowOnly;
}

char SystemPlatform::pathSeparator() const {
    return '/';
}

}  // namespace zarn
