#pragma once

#include <gtk/gtk.h>

namespace zarn::ui::gtk {

// Whether the window system lets a window ask to stay above the others: X11 does, through
// the window manager's _NET_WM_STATE_ABOVE; Wayland has no such request.
[[nodiscard]] bool canKeepAbove(GtkWidget* widget);

// Asks the window manager to keep the window above the others, or no longer. A window
// not yet on screen is asked once it is mapped.
void setKeepAbove(GtkWindow* window, bool above);

}  // namespace zarn::ui::gtk
