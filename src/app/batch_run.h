#pragma once

#include <cstdint>
#include <memory>

#include "app/program.h"
#include "platform/platform.h"

namespace zarn {

// How often the batch run looks at a job running on its worker thread, and how often
// it redraws the progress line meanwhile.
inline constexpr unsigned kBatchPollMilliseconds = 100;

// Runs the job the options left ready, without a window, and tells how the process is
// to end. With quiet on the worker runs on this thread and nothing more is shown;
// otherwise it runs on its own thread while this one shows the progress on a terminal,
// and the end is reported ("Finished" or "CRC Failed"); a Verify's end is its own report.
// A job that did not finish says in one line what it took back ("Cancelled: the segments
// written so far were removed"); one stopped by an interrupt, a hang-up or SIGTERM ends
// the process as Interrupted.
[[nodiscard]] ExitReason runBatch(Program& program);

// Runs the job armed in the record as the batch run does, and returns once it has ended:
// with quiet on on this thread, otherwise on a worker thread while this one shows the
// progress line on a terminal. No end is reported. The job works through jobPlatform, held
// for as long as the worker runs, or the program's own platform when it is null.
void runWatchedJob(Program& program, const std::shared_ptr<Platform>& jobPlatform = nullptr);

// The way the process ends after a job that left this result.
[[nodiscard]] ExitReason exitReasonForResult(std::uint32_t result);
// The way the process ends after the last job: Interrupted when a request of the system
// (an interrupt, a hang-up, SIGTERM) stopped it, else as its result says.
[[nodiscard]] ExitReason exitReasonAfterJob(const JobRecord& job, const Platform& platform);

}  // namespace zarn
