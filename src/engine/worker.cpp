#include "engine/worker.h"

#include "engine/join_worker.h"
#include "engine/prompts.h"
#include "engine/set_recovery.h"
#include "engine/split_worker.h"

namespace zarn {

void runJob(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    if (job.currentPhase() != JobPhase::Armed) return;
    job.setPhase(JobPhase::Running);
    job.setResult(ResultCode::Finished);
    job.currentSegment = 0;
    job.progress.reset();
    // A Verify writes nothing, so it makes no output folder either.
    if (!job.verifyPath.empty()) {
        runVerify(context, display);
        return;
    }
    if (!job.repairBasePath.empty()) {
        runSetRepair(context, display);
        return;
    }

    // The folder is made in every case. With a medium per segment it may lie on a medium
    // not yet inserted, so only the failure to make it is let pass then. A file of that
    // name is no folder either, whichever way the option named it.
    clearSystemError();
    if (!context.platform.createFolder(job.outputFolder) && !job.promptPerSegment) {
        const int code = lastSystemError();
        const std::optional<std::uint32_t> attributes =
            context.platform.attributesOf(job.outputFolder);
        if (!attributes || (*attributes & kAttributeDirectory) == 0) {
            noteSystemError(attributes ? 0 : code);
            reportDirectoryError(context,
                                 failureLine(context.platform, job.outputFolder, kNotAFolderText));
        }
    }
    if (job.splitMode) {
        runSplit(context, display);
    } else {
        runJoin(context, display);
    }
}

}  // namespace zarn
