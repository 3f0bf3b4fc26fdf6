#pragma once

#include <memory>
#include <string>

#include "engine/job_context.h"
#include "engine/notices.h"
#include "persist/folders.h"
#include "ui/main_window.h"

namespace zarn::ui::gtk {

// The Linux program's windows as the process entry sees them, without GTK's headers: the
// notice dialog for every message, the main window with its main loop, and the wizard.
class ProgramUi {
public:
    virtual ~ProgramUi() = default;
    [[nodiscard]] virtual Notices& notices() = 0;
    // Runs the main window until it is gone. False when it could not be made.
    [[nodiscard]] virtual bool runMainWindow(JobContext context, const Folders& folders,
                                             ArgumentReader arguments, WizardRunner* wizard) = 0;
    [[nodiscard]] virtual std::unique_ptr<WizardRunner> makeWizard(JobContext context,
                                                                   const Folders& folders,
                                                                   ArgumentReader arguments) = 0;
};

// The program's platform as the windows use it: documents open with the desktop's
// default application for them.
[[nodiscard]] std::unique_ptr<Platform> makeDesktopPlatform(Platform& program);

// Whether the environment names a display to open windows on (X11 or Wayland).
[[nodiscard]] bool displayNamed();

// Starts GTK on the calling thread, which becomes the window thread. Null when there is
// no display or GTK cannot open it; whyNot then says which, for the user.
[[nodiscard]] std::unique_ptr<ProgramUi> startProgramUi(std::string& whyNot);

}  // namespace zarn::ui::gtk
