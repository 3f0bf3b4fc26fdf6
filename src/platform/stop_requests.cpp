/*
 * Keeps pointers to the running job's stop flag and phase in lock-free atomics, from which a
 * signal handler learns whether the job can take a stop.
 */
#include "platform/stop_requests.h"

namespace zarn {

namespace {

std::atomic<std::atomic<bool>*> routedStop{nullptr};
std::atomic<const std::atomic<std::uint32_t>*> routedPhase{nullptr};
std::atomic<int> stopSignal{0};
// JobPhase Armed: from there on a job's own steps can answer a stop.
constexpr std::uint32_t kArmedPhase = 10;

static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "a handler reads it");
static_assert(std::atomic<bool>::is_always_lock_free, "a handler writes it");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "a handler reads it");
static_assert(std::atomic<int>::is_always_lock_free, "a handler writes it");

}  // namespace

void routeStopsTo(std::atomic<bool>& stop, const std::atomic<std::uint32_t>& phase) {
    // Stored before the flag's pointer, which passStopToJob loads first, so a handler that sees
    // the new flag also sees its phase.
    routedPhase.store(&phase);
    routedStop.store(&stop);
}

bool passStopToJob(int signalNumber) {
    std::atomic<bool>* stop = routedStop.load();
    const std::atomic<std::uint32_t>* phase = routedPhase.load();
    if (stop == nullptr || phase == nullptr || phase->load() < kArmedPhase || stop->load())
        return false;
    // Noted before the flag is set, so a job that sees the stop finds its number.
    noteStopSignal(signalNumber);
    stop->store(true);
    return true;
}

void noteStopSignal(int signalNumber) {
    int none = 0;
    // Only 0 is swapped out: after 2, a later 15 leaves 2.
    stopSignal.compare_exchange_strong(none, signalNumber);
}

int firstStopSignal() {
    return stopSignal.load();
}

}  // namespace zarn
