#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "ui/control_table.h"

namespace zarn::ui::gtk {

// What a key means to a dialog, as the dialog manager of Windows reads it: Escape is the
// command 2, Enter the default command (unless a push button or a text of several lines
// has the focus and takes it itself), Tab moves along the table's order, and an arrow key
// on a radio button chooses the next (Down, Right) or previous (Up, Left) one of its group.
enum class DialogKey { Other, Cancel, Default, TabForward, TabBackward, GroupNext, GroupPrevious };

// The data key that marks the check button of a radio button.
inline constexpr const char* kRadioKey = "zarn-radio";

[[nodiscard]] DialogKey classifyKey(guint key, GdkModifierType modifiers, GtkWidget* focus);

// The id of the table's default push button, or 1.
[[nodiscard]] int defaultCommand(const DialogTable& table);

// Gives the focus to the stop after (or before) the one holding it, round the end, and
// shows the focus ring.
void moveFocusAlong(const std::vector<GtkWidget*>& order, GtkWidget* focus, bool forward);

}  // namespace zarn::ui::gtk
