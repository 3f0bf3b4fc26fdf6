#pragma once

#include <gtk/gtk.h>

#include <string>

#include "support/real_input/real_input.h"
#include "ui/gtk/gtk_window.h"

namespace zarn::ui::gtk::testing {

// The real-input driver (support/real_input) aimed at the GTK windows of the test's own
// process: every look is taken on the main thread; the input goes through the X server.

// The X window of a top-level window, or 0.
[[nodiscard]] unsigned long xidOf(GtkWindow* window);
// Gives the window the keyboard focus, as a click on its title would.
bool activate(zarn::testing::RealInput& input, GtkWindow* window);
// The centre of a widget on the screen, in the display's pixels.
bool screenCentre(zarn::testing::RealInput& input, GtkWidget* widget, int& x, int& y);
// A click with the pointer in the middle of the control.
bool clickControl(zarn::testing::RealInput& input, GtkDialogWindow& window, int id);
// Clicks into an edit field, selects its text with Ctrl+A and types over it, key by key.
bool typeInto(zarn::testing::RealInput& input, GtkDialogWindow& window, int id,
              const std::string& text);
// The id of the control that holds the window's keyboard focus, or kNoId.
[[nodiscard]] int focusedId(GtkDialogWindow& window);
// Whether GTK draws the focus indicator in the window now.
[[nodiscard]] bool focusShown(GtkWindow* window);
// Where the window stands on the screen and how large it is, in the display's pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool screenRect(zarn::testing::RealInput& input, GtkWindow* window, ScreenRect& rect);
// Moves the window, as the user drags it by its title, and waits until it stands there.
bool moveWindow(zarn::testing::RealInput& input, GtkWindow* window, int x, int y);
// The window's WM_CLASS as "name.class", read from the X server.
[[nodiscard]] std::string windowClass(GtkWindow* window);
// Waits until the window's main loop has taken every event the server sent it so far.
void settle(GtkWindow* window);

}  // namespace zarn::ui::gtk::testing
