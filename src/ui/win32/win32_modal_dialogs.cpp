/*
 * Runs a table-described dialog modally and forwards its events to a DialogHandler. runModal
 * builds the template and a ModalRun on the stack, and DialogBase's procedure attaches that object
 * at WM_INITDIALOG.
 */
#include "ui/win32/win32_modal_dialogs.h"

#include <memory>

#include "ui/win32/win32_dialog_base.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/win32_window.h"

namespace zarn::ui::win32 {

namespace {

// One modal run: the handler of the dialog's logic and, once the dialog exists, its window.
class ModalRun final : public DialogBase {
public:
    ModalRun(const DialogTable& table, DialogHandler& handler) : table_(table), handler_(handler) {}

private:
    void onInit() override {
        // Texts are fitted before the handler sees the window. The object is already attached by
        // now, so a command raised meanwhile reaches onCommand, where the null window_ makes it a
        // no-op.
        fitTexts(handle(), table_);
        window_ = std::make_unique<Win32Window>(handle(), table_);
        handler_.onInit(*window_);
    }
    void onCommand(int id) override {
        if (window_) handler_.onCommand(*window_, id);
    }
    void onTimer(int timerId) override {
        if (window_) handler_.onTimer(*window_, timerId);
    }

    const DialogTable& table_;
    DialogHandler& handler_;
    std::unique_ptr<Win32Window> window_;
};

}  // namespace

HWND handleOf(Window* window) {
    auto* win32Window = dynamic_cast<Win32Window*>(window);
    return win32Window == nullptr ? nullptr : win32Window->handle();
}

void Win32ModalDialogs::runModal(const DialogTable& table, DialogHandler& handler, Window* owner) {
    const DialogTemplate dialogTemplate(table);
    ModalRun run(table, handler);
    // Returns only once the dialog has ended, so the locals outlive it. The cast to DialogBase*
    // matters because the procedure turns the LPARAM back into exactly that type.
    DialogBoxIndirectParamA(instance_, dialogTemplate.get(), handleOf(owner),
                            DialogBase::dialogProcedure,
                            reinterpret_cast<LPARAM>(static_cast<DialogBase*>(&run)));
}

}  // namespace zarn::ui::win32
