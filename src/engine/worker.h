#pragma once

#include "engine/job_context.h"

namespace zarn {

class Window;

// The worker routine: runs the armed job (phase Armed) as a split or a join and reports
// through job.phase and job.result only. owner receives the status texts and the
// checksum, and owns the job's notices; null in a batch run.
void runJob(JobContext& context, Window* owner);

}  // namespace zarn
