#include "engine/integrity_check.h"
#include "engine/worker.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/size_fields.h"

namespace zarn::ui {

void MainWindow::startJob() {
    window_.showItem(kHelpButton, false);
    window_.setRange(kProgressBar, 0, 100);
    window_.setPosition(kProgressBar, 0);
    window_.showItem(kProgressBar, true);

    {
        // With the flag clear the rules switch off everything they govern for the job's
        // time.
        const FieldHandlersOff off(context_.job);
        applyEnablingRules();
    }

    context_.job.stopRequested = false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    workerEnded_ = ended;
    lastWorkerEnded_ = ended;
    JobContext context = context_;
    JobDisplay* display = this;
    context_.platform.startThread([context, display, ended]() mutable {
        runJob(context, display);
        ended->store(true);
    });
    window_.startTimer(kJobTimer, kJobTimerMilliseconds);
}

bool MainWindow::workerRunning() const {
    return lastWorkerEnded_ && !lastWorkerEnded_->load();
}

void MainWindow::jobTick() {
    JobRecord& job = context_.job;
    // Read before phase and result: once the worker is seen to have ended, everything it
    // wrote is in view.
    const bool workerEnded = !workerEnded_ || workerEnded_->load();
    window_.setPosition(kProgressBar, percentDone(job.readProgress()));

    // The end counts only once the worker has returned: it records a checksum failure
    // before its last writes. A worker that returned without reporting an end ends the
    // job too (without a notice), or the window would stay locked for good.
    if (workerEnded) endJob();
}

void MainWindow::endJob() {
    JobRecord& job = context_.job;
    window_.stopTimer(kJobTimer);
    workerEnded_.reset();

    const bool done = job.currentPhase() == JobPhase::Done || job.result.load() != 0;
    const ResultCode result = job.currentResult();
    // A Verify's report has said everything; it leaves the set loaded and ready to join.
    // A set rebuilt before it loads has said what was done, and is loaded now.
    const bool verified = !job.verifyPath.empty();
    const bool rebuilt = !job.repairBasePath.empty();
    if (verified || rebuilt) {
        job.verifyPath.clear();
        job.repairBasePath.clear();
    } else if (done && result == ResultCode::Finished) {
        showNotice(kFinishedText);
    } else if (result == ResultCode::ChecksumFailed) {
        // Why it failed, where the set itself can tell.
        context_.notice.line3 = std::string(checksumFailureHint(job));
        showNotice(kChecksumFailedText);
    }
    window_.setCaption(kIdleCaption);
    window_.showItem(kProgressBar, false);
    window_.showItem(kHelpButton, true);
    job.setPhase(JobPhase::Idle);
    if (verified) applyEnablingRules();
    if (rebuilt) loadRepairedInput();
}

}  // namespace zarn::ui
