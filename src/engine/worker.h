#pragma once

#include "engine/job_context.h"

namespace zarn {

class JobDisplay;

// The worker routine: runs the armed job (phase Armed) as a split, a join, a Verify of
// the set of verifyPath, or the rebuild of the set of repairBasePath, and reports through the job
// record (phase, result, progress) and the display, which shows the status texts and the checksum;
// null in a batch run. A job that does not finish (abandoned, stopped from outside, ended
// by a failure) takes back what it made, and says what in job.takenBack.
void runJob(JobContext& context, JobDisplay* display);

}  // namespace zarn
