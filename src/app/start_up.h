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

// Claims the single-instance lock for a start that opens the main window. Where every
// start takes the lock (Windows) start-up has taken it already; where only the window
// does (Linux), the window's start-up calls this first. On refusal it says so on
// standard error, naming the lock, and the process should end (AlreadyRunning).
[[nodiscard]] bool claimInstanceForWindow(Program& program);

// The segment size and output folder in place before the options are read.
inline constexpr std::uint32_t kDefaultSegmentSizeKB = 512;

}  // namespace zarn
