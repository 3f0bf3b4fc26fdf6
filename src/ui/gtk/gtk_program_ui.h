#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "ui/program_ui.h"

namespace zarn::ui::gtk {

// The program's platform as the windows use it: documents open with the desktop's
// default application for them.
[[nodiscard]] std::unique_ptr<Platform> makeDesktopPlatform(Platform& program);

// Whether the environment names a display to open windows on (X11 or Wayland).
[[nodiscard]] bool displayNamed();

// Starts GTK on the calling thread, which becomes the window thread. Null when there is
// no display or GTK cannot open it; whyNot then says which, for the user.
[[nodiscard]] std::unique_ptr<ProgramUi> startProgramUi(std::string& whyNot);

}  // namespace zarn::ui::gtk
