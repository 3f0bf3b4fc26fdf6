#pragma once

#include "app/program.h"
#include "platform/platform.h"

namespace zarn {

enum class AfterStartUp {
    // A second copy, or a batch job that has run: the process ends for `reason`.
    EndProcess,
    // No input is ready: the main window takes over.
    OpenMainWindow,
};

struct StartUpOutcome {
    AfterStartUp next = AfterStartUp::OpenMainWindow;
    ExitReason reason = ExitReason::Finished;
};

// The start of the program, in order: the single-instance lock, the folders, the
// settings, the file association, the defaults, the options, and the batch job when an
// input is ready.
[[nodiscard]] StartUpOutcome startUp(Program& program);

// Whether a start that opens the main window holds the single-instance lock, and, when
// another copy holds it, how that copy answered the hand-over of this start.
struct InstanceClaim {
    bool held = false;
    HandOverReply reply = HandOverReply::NoAnswer;
};

// Claims the single-instance lock for a start that opens the main window. Where every
// start takes the lock (Windows) start-up has taken it already; where only the window
// does (Linux), the window's start-up calls this first. On refusal the start is handed
// to the running copy (handOverSecondStart); one it did not answer says so on standard
// error, naming the lock. The process then ends (exitReasonAfterHandOver).
[[nodiscard]] InstanceClaim claimInstanceForWindow(Program& program);

// What a start does that found another copy holding the lock. A command line of one path
// alone, as a file manager passes it, hands that path to the running copy's window, and
// one of nothing asks that window to come to the front; any other (options, a batch job)
// is answered as before, and the running copy is not asked. Says on standard error what
// became of the start and returns the running copy's reply (NoAnswer when it was not
// asked or did not answer).
[[nodiscard]] HandOverReply handOverSecondStart(Program& program);

// How the process of such a start ends: Finished once the window has taken the path,
// else AlreadyRunning, as a second copy always has.
[[nodiscard]] ExitReason exitReasonAfterHandOver(HandOverReply reply);

// The segment size and output folder in place before the options are read.
inline constexpr std::uint32_t kDefaultSegmentSizeKB = 512;

}  // namespace zarn
