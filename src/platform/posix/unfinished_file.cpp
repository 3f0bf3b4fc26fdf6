#include "platform/posix/unfinished_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/stop_requests.h"

namespace zarn::posix {

namespace {

// A fixed table of slots, each with its state, so a handler never reads a path half
// written and never takes a lock: a writer claims a free slot, fills it and only then
// makes it ready; the handler takes ready slots one by one. More files than slots (more
// than any split has in flight) or a path that does not fit are not kept: removing a file
// of a cut-off name would remove the wrong file.
constexpr std::size_t kPathRoom = 4096;
constexpr std::size_t kSlotCount = 32;
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2, kTaken = 3 };
char slots[kSlotCount][kPathRoom];
std::atomic<int> states[kSlotCount];
std::mutex writers;
std::once_flag handlersInstalled;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void removeAll() {
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        int ready = kReady;
        if (states[i].compare_exchange_strong(ready, kTaken)) {
            ::unlink(slots[i]);
            states[i].store(kFree);
        }
    }
}

extern "C" void onInterrupt(int signalNumber) {
    // Only atomic loads and stores here, and the unlinks of removeAll: nothing that locks.
    if (passStopToJob(signalNumber)) return;
    removeAll();
    ::_exit(128 + signalNumber);
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is handled waits; the file goes only once. No
    // SA_RESTART: a call that waits (a question's read) comes back, to see the stop.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the starter set to be ignored (nohup, a background job) stays ignored.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void addUnfinishedFile(const std::string& path) {
    std::call_once(handlersInstalled, &installHandlers);
    const std::lock_guard lock(writers);
    if (path.empty()) {
        for (std::atomic<int>& state : states) {
            int ready = kReady;
            state.compare_exchange_strong(ready, kFree);
        }
        return;
    }
    if (path.size() >= kPathRoom) return;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        int free = kFree;
        if (!states[i].compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slots[i], path.c_str(), path.size() + 1);
        states[i].store(kReady);
        return;
    }
}

void forgetUnfinishedFile(const std::string& path) {
    const std::lock_guard lock(writers);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (states[i].load() != kReady || path != slots[i]) continue;
        int ready = kReady;
        states[i].compare_exchange_strong(ready, kFree);
        return;
    }
}

void removeUnfinishedFiles() {
    const std::lock_guard lock(writers);
    removeAll();
}

void routeStopRequests(std::atomic<bool>& stop, const std::atomic<std::uint32_t>& phase) {
    routeStopsTo(stop, phase);
    std::call_once(handlersInstalled, &installHandlers);
}

int stopRequestSignal() {
    return firstStopSignal();
}

}  // namespace zarn::posix
