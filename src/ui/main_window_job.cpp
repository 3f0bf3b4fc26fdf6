#include "engine/integrity_check.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/size_fields.h"

namespace zarn::ui {

void MainWindow::startJob() {
    window_.showItem(kHelpButton, false);

    {
        // With the flag clear the rules switch off everything they govern for the job's
        // time.
        const FieldHandlersOff off(context_.job);
        applyEnablingRules();
    }

    job_.start(context_, this, window_);
}

void MainWindow::jobTick() {
    // A worker that returned without reporting an end ends the job without a notice. The
    // end waits while the window tells a later start it is busy, so that its notice does
    // not open over that one.
    if (job_.tick(window_, context_.job) && !busyNoticeOpen_) endJob();
}

void MainWindow::endJob() {
    JobRecord& job = context_.job;
    job_.stop(window_);

    const bool done = job.currentPhase() == JobPhase::Done || job.result.load() != 0;
    const ResultCode result = job.currentResult();
    // A Verify's report has said everything; it leaves the set loaded and ready to join.
    // A set rebuilt before it loads has said what was done, and is loaded now.
    const bool verified = !job.verifyPath.empty();
    const bool rebuilt = job.repairBasePath.has_value();
    // Closed during the job, or stopped by an interrupt: the window goes, and the process
    // with it, now that the job has taken back what it made.
    const bool interrupted = job.stopRequested.load() && context_.platform.stopRequestSignal() != 0;
    if (closingAfterJob_ || interrupted) {
        closingAfterJob_ = false;
        // Files that could not be taken back are named before the window goes.
        if (job.filesLeftBehind) showNotice("Stopped: " + job.takenBack);
        saveSettingsNow();
        window_.destroy();
        return;
    }
    if (verified || rebuilt) {
        job.verifyPath.clear();
        job.repairBasePath.reset();
    } else if (done && result == ResultCode::Finished) {
        showNotice(kFinishedText);
    } else if (result == ResultCode::ChecksumFailed) {
        // Why it failed, where the set itself can tell.
        context_.notice.line3 = std::string(checksumFailureHint(job));
        showNotice(kChecksumFailedText);
    } else if (!job.takenBack.empty()) {
        showNotice("Cancelled: " + job.takenBack);
    }
    window_.setCaption(kIdleCaption);
    window_.showItem(kProgressBar, false);
    window_.showItem(kHelpButton, true);
    job.setPhase(JobPhase::Idle);
    if (verified) applyEnablingRules();
    if (rebuilt) loadRepairedInput();
    window_.returnFocus(kFileField);
}

}  // namespace zarn::ui
