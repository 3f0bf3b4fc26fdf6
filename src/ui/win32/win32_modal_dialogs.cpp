#include "ui/win32/win32_modal_dialogs.h"

#include <algorithm>
#include <memory>

#include "ui/win32/win32_dialog_base.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/win32_window.h"

namespace zarn::ui::win32 {

namespace {

// A dialog with an owner opens over it, centred on it, rather than in the middle of the
// screen, away from a window that stands elsewhere (the wizard opens where the system
// puts it); it stays within the owner's monitor. One without a visible owner keeps its
// place in the middle of the screen.
void centreOnOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner == nullptr || IsWindowVisible(owner) == FALSE) return;
    RECT over{};
    RECT box{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowRect(owner, &over) || !GetWindowRect(dialog, &box) ||
        !GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    const RECT& work = monitor.rcWork;
    const LONG width = box.right - box.left;
    const LONG height = box.bottom - box.top;
    const LONG left = std::clamp((over.left + over.right - width) / 2, work.left,
                                 std::max(work.left, work.right - width));
    const LONG top = std::clamp((over.top + over.bottom - height) / 2, work.top,
                                std::max(work.top, work.bottom - height));
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// One modal run: the handler of the dialog's logic and, once the dialog exists, its window.
class ModalRun final : public DialogBase {
public:
    ModalRun(const DialogTable& table, DialogHandler& handler) : table_(table), handler_(handler) {}

private:
    void onInit() override {
        fitTexts(handle(), table_);
        window_ = std::make_unique<Win32Window>(handle(), table_);
        handler_.onInit(*window_);
        centreOnOwner(handle());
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
