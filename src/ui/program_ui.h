#pragma once

#include <memory>

#include "engine/job_context.h"
#include "engine/notices.h"
#include "persist/folders.h"
#include "ui/main_window.h"

namespace zarn::ui {

// The program's windows as the process entry sees them, without a system's or a
// toolkit's headers: the notice dialog for every message, the main window with its
// message loop, and the wizard. Each renderer makes one (gtk_program_ui.h,
// win32/program_ui.h).
class ProgramUi {
public:
    virtual ~ProgramUi() = default;
    [[nodiscard]] virtual Notices& notices() = 0;
    // Runs the main window until it is gone. False when it could not be made.
    [[nodiscard]] virtual bool runMainWindow(JobContext context, const Folders& folders,
                                             ArgumentReader arguments, WizardRunner* wizard) = 0;
    // The wizard, for the main window to run at start-up and from its "Wizard" button.
    [[nodiscard]] virtual std::unique_ptr<WizardRunner> makeWizard(JobContext context,
                                                                   const Folders& folders,
                                                                   ArgumentReader arguments) = 0;
};

}  // namespace zarn::ui
