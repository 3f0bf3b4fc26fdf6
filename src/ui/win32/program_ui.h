#pragma once

#include <memory>

#include "engine/job_context.h"
#include "engine/notices.h"
#include "persist/folders.h"
#include "ui/main_window.h"

namespace zarn::ui::win32 {

// The Windows program's user interface as the process entry sees it, without the
// system's headers: the notice dialog for every message, and the main window with its
// message loop.
class ProgramUi {
public:
    virtual ~ProgramUi() = default;
    [[nodiscard]] virtual Notices& notices() = 0;
    // Runs the main window until it is gone. False when it could not be made.
    [[nodiscard]] virtual bool runMainWindow(JobContext context, const Folders& folders,
                                             ArgumentReader arguments, WizardRunner* wizard) = 0;
};

// The interface of this program's module. Made once, on the main thread, before any
// notice is shown.
[[nodiscard]] std::unique_ptr<ProgramUi> makeProgramUi();

}  // namespace zarn::ui::win32
