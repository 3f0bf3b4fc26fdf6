#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_window.h"

namespace zarn::ui::gtk::testing {

// Helpers of the tests that drive the real GTK windows on an X server. The test's own
// thread runs the main loop, as the program's main thread does; a driver thread acts as
// the user would, through these helpers, which carry every look and every act to the
// main loop.

// Starts GTK for the tests; false without a display.
[[nodiscard]] bool startTestGtk();

// Polls the condition (evaluated on the main thread) every 20 ms; false when it still
// does not hold after the limit.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(30));

// Whether the window is gone; also true once the main loop has ended with it.
[[nodiscard]] bool ended(GtkDialogWindow& window);

// An act of the user: queued for the main loop without waiting, since it may open a
// dialog whose loop runs until the driver answers it.
void act(std::function<void()> action);

// The visible top-level window of this renderer whose table is the given one, or null.
[[nodiscard]] GtkDialogWindow* findWindow(const DialogTable& table);
// The open notice whose line (850 to 853) reads the text, waited for; null if none came.
[[nodiscard]] GtkDialogWindow* waitForNotice(int line, const std::string& text);
// The open notice that shows a report in its text view, waited for; null if none came.
[[nodiscard]] GtkDialogWindow* waitForReport();
// The wizard's sheet while it is open, or null.
[[nodiscard]] GtkWindow* findSheet();
// The page the sheet shows.
[[nodiscard]] GtkDialogWindow* currentPage(GtkWindow* sheet);
// The sheet's button with this caption ("< _Back", "_Next >", "_Finish", "Cancel").
[[nodiscard]] GtkWidget* sheetButton(GtkWindow* sheet, const std::string& label);
[[nodiscard]] std::string title(GtkWindow* window);

// User acts on a control, by id: a click of a button or check box, a text typed over, a
// list entry chosen, a file dropped from a file manager.
void click(GtkDialogWindow& window, int id);
void typeText(GtkDialogWindow& window, int id, const std::string& text);
void choose(GtkDialogWindow& window, int id, int index);
void dropFile(GtkDialogWindow& window, const std::string& path);
// A key as the window's key handling receives it, with the focus on the control.
void pressKey(GtkDialogWindow& window, int focusId, guint key);

// Looks on the main thread.
[[nodiscard]] std::string textOf(GtkDialogWindow& window, int id);
[[nodiscard]] bool isEnabled(GtkDialogWindow& window, int id);
[[nodiscard]] bool isShown(GtkDialogWindow& window, int id);
[[nodiscard]] bool isChecked(GtkDialogWindow& window, int id);
[[nodiscard]] bool windowShown(GtkDialogWindow* window);
[[nodiscard]] GtkWindow* ownerOf(GtkDialogWindow& window);

// A picture of the window as GTK draws it, at the display's scale, into
// $ZARN_SCREENSHOT_DIR as NAME.png (NAME-2x.png at scale 2); nothing when that is not set.
void screenshot(GtkWindow* window, const std::string& name);

}  // namespace zarn::ui::gtk::testing
