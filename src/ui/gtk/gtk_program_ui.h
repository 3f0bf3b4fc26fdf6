#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "ui/program_ui.h"

// The GTK windows as the program reaches them: through the window module
// (gtk_module.h), or linked in, as the window tests do.

namespace zarn::ui::gtk {

// The program's platform as the windows use it: documents open with the desktop's
// default application for them.
[[nodiscard]] std::unique_ptr<Platform> makeDesktopPlatform(Platform& program);

inline constexpr const char* kNoDisplay =
    "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";

// Whether the environment names a display to open windows on (X11 or Wayland). Asked
// before the windows are loaded, so it needs nothing of GTK.
[[nodiscard]] inline bool displayNamed() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// Starts GTK on the calling thread, which becomes the window thread. Null when there is
// no display or GTK cannot open it; whyNot then says which, for the user.
[[nodiscard]] std::unique_ptr<ProgramUi> startProgramUi(std::string& whyNot);

}  // namespace zarn::ui::gtk
