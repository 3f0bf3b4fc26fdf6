#pragma once

#include <atomic>
#include <cstdint>

namespace zarn {

// A stop asked from outside the program (a signal, a console request) while a job runs
// goes to the job's own stop request, which its steps poll. The system's handlers call
// these from wherever the system runs them, so they touch lock-free atomics only.

// From now on, stops go to this job's request, once its phase says it is armed.
void routeStopsTo(std::atomic<bool>& stop, const std::atomic<std::uint32_t>& phase);

// Hands the stop to the routed job when one is armed and not yet asked to stop; false
// when there is none or it was asked already, and the caller ends the process itself.
[[nodiscard]] bool passStopToJob(int signalNumber);

// The first stop's signal number is kept for the exit status, whoever took it.
void noteStopSignal(int signalNumber);
[[nodiscard]] int firstStopSignal();

}  // namespace zarn
