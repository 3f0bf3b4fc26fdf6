#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zarn::posix {

// The files a job is writing and has not finished, kept where a signal handler can reach
// them, and where SIGINT, SIGTERM and SIGHUP go. While a job runs, the first of them only
// asks the job to stop (routeStopRequests): it ends by its own steps, taking back what
// it made. With no job running, or at a second signal, the handler removes the unfinished
// files itself and ends the process with 128 + the signal's number (130, 143, 129);
// removeUnfinishedFiles does the same for an ending by error.

// Adds an unfinished file (empty: forgets them all). The first call installs the handlers.
void addUnfinishedFile(const std::string& path);
// The file has its last byte in: it is no longer removed.
void forgetUnfinishedFile(const std::string& path);
// Removes every unfinished file and forgets them.
void removeUnfinishedFiles();

// Has the signals set stop while phase is at Armed or beyond (both live as long as the
// process); installs the handlers.
void routeStopRequests(std::atomic<bool>& stop, const std::atomic<std::uint32_t>& phase);
// The signal that set stop; 0 while none did.
[[nodiscard]] int stopRequestSignal();

}  // namespace zarn::posix
