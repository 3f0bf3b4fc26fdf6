#pragma once

#include <atomic>
#include <memory>

#include "engine/job_context.h"
#include "engine/job_display.h"
#include "engine/job_progress.h"
#include "ui/window.h"

namespace zarn::ui {

// The timer a window follows its job with, and how often it looks.
inline constexpr int kJobTimer = 1;
inline constexpr unsigned kJobTimerMilliseconds = 500;

// The armed job of a window, run on a worker thread and followed on the window's job
// timer, which moves the window's progress bar (the control kProgressBar). The main window
// runs every job so; the wizard's file page the rebuild of a set it was handed.
class WindowJob {
public:
    // Shows the bar at its start, clears the stop request and starts the armed job of
    // context on a worker thread, which reports to display (kept alive by the caller until
    // the worker has returned).
    void start(JobContext context, JobDisplay* display, Window& window);
    // The job timer's tick: moves the bar. True once the worker has returned, when the
    // caller ends the job (and calls stop); a worker that returned without reporting an end
    // ends it too, or the window would stay locked for good.
    [[nodiscard]] bool tick(Window& window, const JobRecord& job);
    // The window no longer follows the job: its timer stops.
    void stop(Window& window);
    // Whether the last worker started is still running its routine.
    [[nodiscard]] bool workerRunning() const { return lastEnded_ && !lastEnded_->load(); }

private:
    // Set by the worker thread as its last act; null while the window follows no job.
    std::shared_ptr<std::atomic<bool>> ended_;
    // The last worker started, kept past the job's end so that its end can still be seen.
    std::shared_ptr<std::atomic<bool>> lastEnded_;
    ShownProgress shown_;
};

}  // namespace zarn::ui
