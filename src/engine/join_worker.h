#pragma once

#include "engine/job_context.h"

namespace zarn {

class JobDisplay;

// The join branch of the worker, after the output folder has been checked: rebuilds the
// set at job.segmentBasePath, whose header is in the job record, into job.outputFolder.
void runJoin(JobContext& context, JobDisplay* display);

}  // namespace zarn
