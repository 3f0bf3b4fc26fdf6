#include "ui/window_job.h"

#include "engine/worker.h"
#include "ui/shared_controls.h"

namespace zarn::ui {

void WindowJob::start(JobContext context, JobDisplay* display, Window& window) {
    window.setRange(kProgressBar, 0, 100);
    window.setPosition(kProgressBar, 0);
    shown_.reset();
    window.showItem(kProgressBar, true);

    context.job.stopRequested = false;
    // An interrupt or a hang-up stops the job as the window's Cancel does.
    context.platform.routeStopRequests(context.job.stopRequested, context.job.phase);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    ended_ = ended;
    lastEnded_ = ended;
    context.platform.startThread([context, display, ended]() mutable {
        runJob(context, display);
        ended->store(true);
    });
    window.startTimer(kJobTimer, kJobTimerMilliseconds);
}

bool WindowJob::tick(Window& window, const JobRecord& job) {
    // Read before phase and result: once the worker is seen to have ended, everything it
    // wrote is in view.
    const bool workerEnded = !ended_ || ended_->load();
    window.setPosition(kProgressBar, shown_.update(job.readProgress()));
    // The end counts only once the worker has returned: it records a checksum failure
    // before its last writes.
    return workerEnded;
}

void WindowJob::stop(Window& window) {
    window.stopTimer(kJobTimer);
    ended_.reset();
}

}  // namespace zarn::ui
