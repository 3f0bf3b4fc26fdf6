#include "engine/worker.h"

#include "engine/join_worker.h"
#include "engine/prompts.h"
#include "engine/split_worker.h"

namespace zarn {

void runJob(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    if (job.currentPhase() != JobPhase::Armed) return;
    job.setPhase(JobPhase::Running);
    job.setResult(ResultCode::Finished);
    job.currentSegment = 0;
    job.progress.reset();

    // With a medium per segment the folder may lie on a medium not yet inserted, so it
    // is not looked at here.
    if (!job.promptPerSegment && !context.platform.createFolder(job.outputFolder) &&
        !context.platform.attributesOf(job.outputFolder)) {
        ReportDirectoryError(context);
    }
    if (job.splitMode) {
        runSplit(context, display);
    } else {
        runJoin(context, display);
    }
}

}  // namespace zarn
