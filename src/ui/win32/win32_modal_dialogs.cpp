#include "ui/win32/win32_modal_dialogs.h"

#include <memory>

#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_window.h"

namespace zarn::ui::win32 {

namespace {

struct ModalRun {
    const DialogTable& table;
    DialogHandler& handler;
    std::unique_ptr<Win32Window> window;
};

INT_PTR CALLBACK modalProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* run = reinterpret_cast<ModalRun*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        run->window = std::make_unique<Win32Window>(dialog, run->table);
        run->handler.onInit(*run->window);
        return TRUE;
    }
    auto* run = reinterpret_cast<ModalRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (run == nullptr || !run->window) return FALSE;
    switch (message) {
        case WM_COMMAND:
            run->handler.onCommand(*run->window, LOWORD(wParam));
            return TRUE;
        case WM_TIMER:
            run->handler.onTimer(*run->window, static_cast<int>(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND handleOf(Window* window) {
    auto* win32Window = dynamic_cast<Win32Window*>(window);
    return win32Window == nullptr ? nullptr : win32Window->handle();
}

void Win32ModalDialogs::runModal(const DialogTable& table, DialogHandler& handler, Window* owner) {
    const DialogTemplate dialogTemplate(table);
    ModalRun run{table, handler, nullptr};
    DialogBoxIndirectParamA(instance_, dialogTemplate.get(), handleOf(owner), modalProcedure,
                            reinterpret_cast<LPARAM>(&run));
}

}  // namespace zarn::ui::win32
