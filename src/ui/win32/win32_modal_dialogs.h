#pragma once

#include "ui/dialog_window.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// Modal dialogs built from their tables and run with DialogBoxIndirectParamA on the
// calling thread, so that a worker thread's notice runs its own message loop while the
// window thread goes on. A dialog's owner is disabled while it is open.
class Win32ModalDialogs final : public ModalDialogs {
public:
    explicit Win32ModalDialogs(HINSTANCE instance) : instance_(instance) {}
    void runModal(const DialogTable& table, DialogHandler& handler, Window* owner) override;

private:
    HINSTANCE instance_;
};

// The system window of a Window of this renderer; null for none or another renderer.
[[nodiscard]] HWND handleOf(Window* window);

}  // namespace zarn::ui::win32
