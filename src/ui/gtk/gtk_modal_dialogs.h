#pragma once

#include <gtk/gtk.h>

#include "ui/dialog_window.h"

namespace zarn::ui::gtk {

// Modal dialogs built from their tables, each run in a main loop of its own until its
// logic ends it. A dialog asked for on the worker thread runs on the main thread while the
// worker waits for its answer, as a notice raised by a job must. The owner stays open
// under the dialog but takes no input meanwhile.
class GtkModalDialogs final : public ModalDialogs {
public:
    void runModal(const DialogTable& table, DialogHandler& handler, Window* owner) override;
};

// The GTK window that shows a Window of this renderer (a page: its sheet); null for none
// or another renderer.
[[nodiscard]] GtkWindow* topLevelOf(Window* window);

}  // namespace zarn::ui::gtk
