#include "platform/posix/unfinished_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace zarn::posix {

namespace {

// Two slots: the writer fills the one not in use and then makes it the current one, so
// a handler never reads a path half written. A path that does not fit is not kept:
// removing a file of a cut-off name would remove the wrong file.
constexpr std::size_t kPathRoom = 4096;
char slots[2][kPathRoom];
std::atomic<int> current{-1};
std::mutex writers;
std::once_flag handlersInstalled;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void removeCurrent() {
    const int slot = current.exchange(-1);
    if (slot >= 0) ::unlink(slots[slot]);
}

extern "C" void onInterrupt(int signalNumber) {
    removeCurrent();
    ::_exit(128 + signalNumber);
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is handled waits; the file goes only once.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        // A signal the starter set to be ignored (nohup, a background job) stays ignored.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void setUnfinishedFile(const std::string& path) {
    std::call_once(handlersInstalled, &installHandlers);
    const std::lock_guard lock(writers);
    if (path.empty() || path.size() >= kPathRoom) {
        current.store(-1);
        return;
    }
    const int slot = current.load() == 0 ? 1 : 0;
    std::memcpy(slots[slot], path.c_str(), path.size() + 1);
    current.store(slot);
}

void removeUnfinishedFile() {
    const std::lock_guard lock(writers);
    removeCurrent();
}

}  // namespace zarn::posix
