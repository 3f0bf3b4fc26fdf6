#include "ui/gtk/gtk_modal_dialogs.h"

#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_window.h"

namespace zarn::ui::gtk {

namespace {

// The events of a modal dialog's widgets, for its handler; the loop ends once the
// handler has ended the dialog or the dialog has gone.
class ModalEvents final : public WindowEvents {
public:
    ModalEvents(DialogHandler& handler, GtkDialogWindow& dialog, GMainLoop* loop)
        : handler_(handler), dialog_(dialog), loop_(loop) {}

    void onCommand(int id) override {
        handler_.onCommand(dialog_, id);
        endIfDone();
    }
    void onTimer(int timerId) override {
        handler_.onTimer(dialog_, timerId);
        endIfDone();
    }
    void onDestroy() override { g_main_loop_quit(loop_); }

    void endIfDone() {
        if (dialog_.dialogEnded()) g_main_loop_quit(loop_);
    }

private:
    DialogHandler& handler_;
    GtkDialogWindow& dialog_;
    GMainLoop* loop_;
};

}  // namespace

GtkWindow* topLevelOf(Window* window) {
    auto* dialog = dynamic_cast<GtkDialogWindow*>(window);
    if (dialog == nullptr || dialog->destroyed()) return nullptr;
    if (dialog->topLevel() != nullptr) return dialog->topLevel();
    GtkRoot* root = gtk_widget_get_root(dialog->content());
    return root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

void GtkModalDialogs::runModal(const DialogTable& table, DialogHandler& handler, Window* owner) {
    runOnMainThread([&] {
        GtkWindow* ownerWindow = topLevelOf(owner);
        // An owner that is hidden (the main window while the wizard runs) cannot hold a
        // dialog above it.
        if (ownerWindow != nullptr && !gtk_widget_get_visible(GTK_WIDGET(ownerWindow))) {
            ownerWindow = nullptr;
        }
        GtkDialogWindow dialog(table, GtkDialogWindow::Kind::TopLevel, ownerWindow);
        if (ownerWindow == nullptr) gtk_window_set_modal(dialog.topLevel(), TRUE);
        dialog.setCloseSendsCancel(true);
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        ModalEvents events(handler, dialog, loop);
        dialog.setEvents(&events);
        handler.onInit(dialog);
        if (!dialog.dialogEnded() && !dialog.destroyed()) {
            gtk_window_present(dialog.topLevel());
            g_main_loop_run(loop);
        }
        dialog.setEvents(nullptr);
        g_main_loop_unref(loop);
    });
}

}  // namespace zarn::ui::gtk
