#include "engine/worker.h"

#include "engine/job_ledger.h"
#include "engine/join_worker.h"
#include "engine/prompts.h"
#include "engine/set_recovery.h"
#include "engine/split_worker.h"
#include "engine/worker_steps.h"

namespace zarn {

namespace {

void runJobSteps(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    // A Verify writes nothing, so it makes no output folder either.
    if (!job.verifyPath.empty()) {
        runVerify(context, display);
        return;
    }
    if (job.repairBasePath) {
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
        // The segments it writes may replace those of a set checked earlier.
        job.checkedBasePath.reset();
        runSplit(context, display);
    } else {
        runJoin(context, display);
    }
}

}  // namespace

void runJob(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    if (job.currentPhase() != JobPhase::Armed) return;
    job.setPhase(JobPhase::Running);
    job.setResult(ResultCode::Finished);
    job.currentSegment = 0;
    job.overwriteAll = false;
    job.progress.reset();
    job.takenBack.clear();
    job.filesLeftBehind = false;

    // Every file and folder the job makes goes through the ledger's platform, so that a
    // job that does not finish, however it ends, leaves nothing of itself behind.
    JobLedger ledger;
    LedgerPlatform platform(context.platform, ledger);
    JobContext recorded{platform,    context.notices,  context.notice,
                        context.job, context.settings, context.options};
    runJobSteps(recorded, display);

    const bool finished = job.currentPhase() == JobPhase::Done && !isAbandoned(job);
    if (finished) return;
    // A stop asked from outside ends the job as a question answered Cancel would; a job
    // that failed keeps its own result.
    if (job.currentResult() == ResultCode::Finished) job.setResult(ResultCode::Abandoned);
    const TakenBack taken = ledger.takeBack(context.platform);
    // A job that had made nothing (stopped at its first question) has nothing to say.
    if (taken.filesRemoved == 0 && taken.filesLeft.empty()) return;
    job.filesLeftBehind = !taken.filesLeft.empty();
    job.takenBack =
        takenBackText(taken, job.splitMode && job.verifyPath.empty() && !job.repairBasePath);
}

}  // namespace zarn
