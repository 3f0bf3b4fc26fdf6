// A later start of the program, refused by the single-instance lock, hands its path to
// this window: double-clicking a second segment loads it here. The path comes from
// another process, so it is taken as a path typed into the file field would be, and
// never as a command or an option.

#include "engine/input_inspection.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"

namespace zarn::ui {

namespace {

// A path the file field could hold as it came: not cut short, no control characters
// (a line break would be a second line of the field), and no option.
bool loadablePath(std::string_view path) {
    if (path.size() > kMaxFieldText) return false;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return !isOptionArgument(path);
}

}  // namespace

bool MainWindow::modalOpen() const {
    return dialogsOpen_ > 0 || notices_.anyOpen();
}

// The answer is given at once, before anything is loaded: the later start is waiting for
// it, and a load may ask questions of its own. The load follows on the hand-over timer.
HandOverReply MainWindow::onHandOver(std::string_view path) {
    if (path.empty()) {
        if (!wizardOpen_) window_.bringToFront();
        return HandOverReply::Shown;
    }
    if (!loadablePath(path)) return HandOverReply::Refused;
    if (handedPath_ || context_.job.currentPhase() != JobPhase::Idle || modalOpen()) {
        // Said once in the window too, unless a question or dialog of its own is open: that
        // one is in front, waiting for its answer, and is not to be covered.
        if (!handedPath_ && !modalOpen()) {
            handedPath_ = std::string(path);
            window_.startTimer(kHandOverTimer, kHandOverTimerMilliseconds);
        } else if (!wizardOpen_) {
            window_.bringToFront();
        }
        return HandOverReply::Busy;
    }
    handedPath_ = std::string(path);
    window_.startTimer(kHandOverTimer, kHandOverTimerMilliseconds);
    return HandOverReply::Loading;
}

void MainWindow::takeHandedPath() {
    // A path that came before the window was set up waits for it.
    if (!initialised_) return;
    window_.stopTimer(kHandOverTimer);
    if (!handedPath_) return;
    std::string path = std::move(*handedPath_);
    handedPath_.reset();
    if (wizardOpen_) return;
    window_.bringToFront();
    JobRecord& job = context_.job;
    if (job.currentPhase() == JobPhase::Idle && !modalOpen()) {
        // As though the user had chosen the file in the window.
        noticedPath_.reset();
        job.inputPath = std::move(path);
        job.inputReady = false;
        loadInput();
        // A load that started a job (the check of a set with recovery files) leaves the
        // controls off.
        if (job.phase.load() < static_cast<std::uint32_t>(JobPhase::Armed)) applyEnablingRules();
        return;
    }
    if (modalOpen()) return;
    busyNoticeOpen_ = true;
    context_.notice.line2 = std::string(kBusyHandOverText);
    context_.notice.line3 = "Open this file again once the job has ended:";
    context_.notice.line4 = std::move(path);
    context_.notices.run(context_.notice);
    busyNoticeOpen_ = false;
}

}  // namespace zarn::ui
