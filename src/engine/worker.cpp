#include "engine/worker.h"

#include "engine/join_worker.h"
#include "engine/prompts.h"
#include "engine/split_worker.h"

namespace zarn {

void runJob(JobContext& context, Window* owner) {
    JobRecord& job = context.job;
    if (job.currentPhase() != JobPhase::Armed) return;
    job.setPhase(JobPhase::Running);
    job.setResult(ResultCode::Finished);
    job.currentSegment = 0;

    // With a medium per segment the folder may lie on a medium not yet inserted, so it
    // is not looked at here.
    if (!job.promptPerSegment && !context.platform.createFolder(job.outputFolder) &&
        !context.platform.attributesOf(job.outputFolder)) {
        ReportDirectoryError(context, owner);
    }
    if (job.splitMode) {
        runSplit(context, owner);
    } else {
        runJoin(context, owner);
    }
}

}  // namespace zarn
