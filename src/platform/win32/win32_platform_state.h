#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/system_platform.h"
#include "platform/win32/windows_headers.h"

namespace zarn {

// What the Windows platform holds while it lives.
struct SystemPlatform::State {
    // The single-instance mutex, held while this platform lives (in the program, for the
    // life of the process).
    HANDLE instanceMutex = nullptr;
    // The files noted unfinished and not finished since; the job's threads set them,
    // endProcess reads them.
    std::mutex unfinishedMutex;
    std::vector<std::string> unfinished;
};

}  // namespace zarn
