#pragma once

#include "engine/job_context.h"

namespace zarn {

class Window;

// The join branch of the worker, after the output folder has been checked: rebuilds the
// set at job.segmentBasePath, whose header is in the job record, into job.outputFolder.
void runJoin(JobContext& context, Window* owner);

}  // namespace zarn
