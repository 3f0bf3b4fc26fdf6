#pragma once

#include "platform/system_platform.h"

namespace zarn {

// What the Linux platform holds while it lives.
struct SystemPlatform::State {
    // The way data moves between files (moveBetween in posix_file.cpp).
    TransferWay allowedWay = TransferWay::Best;
    // The descriptor of the held single-instance lock file, or -1.
    int instanceLock = -1;
    // The socket that takes later starts' hand-overs once the lock is held, or -1.
    int handOverListener = -1;
};

}  // namespace zarn
