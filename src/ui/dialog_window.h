#pragma once

#include "ui/control_table.h"
#include "ui/window.h"

namespace zarn::ui {

// A dialog as its own logic sees it: the window operations plus the keyboard focus and
// the end of a modal run.
class DialogWindow : public Window {
public:
    virtual void focusItem(int id) = 0;
    // Ends a modal run of this dialog; the renderer closes it once the handler returns.
    virtual void endDialog() = 0;
};

// The logic of one modal dialog: the renderer calls it for the dialog's events.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual void onInit(DialogWindow& dialog) = 0;
    // A command from a control, a button, Enter (1) or Escape (2).
    virtual void onCommand(DialogWindow& dialog, int id) = 0;
    virtual void onTimer(DialogWindow& dialog, int timerId) = 0;
};

// What a renderer offers for modal dialogs: build the dialog from its table, run the
// handler on it until it ends, on the calling thread. owner is disabled meanwhile; null
// means no owner.
class ModalDialogs {
public:
    virtual ~ModalDialogs() = default;
    virtual void runModal(const DialogTable& table, DialogHandler& handler, Window* owner) = 0;
};

}  // namespace zarn::ui
