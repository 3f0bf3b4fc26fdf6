#pragma once

#include <memory>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/main_window.h"

namespace zarn::ui::win32 {

// The wizard of the Windows program, for the main window to run at start-up and from its
// "Wizard" button: a real property sheet over the program's records. This header needs
// no system header, so the process entry can make the wizard it hands to the main window.
[[nodiscard]] std::unique_ptr<WizardRunner> makeWin32Wizard(JobContext context,
                                                            const Folders& folders,
                                                            ArgumentReader arguments);

}  // namespace zarn::ui::win32
