#pragma once

#include "engine/job_context.h"

namespace zarn {

class JobDisplay;

// The split branch of the worker, after the output folder has been checked: cuts the
// source file job.inputPath into a segment set in job.outputFolder.
void runSplit(JobContext& context, JobDisplay* display);

}  // namespace zarn
