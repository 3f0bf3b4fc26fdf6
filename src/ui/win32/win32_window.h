#pragma once

#include <string>

#include "ui/control_table.h"
#include "ui/dialog_window.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// Whether the control is there to take the keyboard focus: enabled and shown.
[[nodiscard]] bool canTakeFocus(HWND control);
// Gives the control the focus as Tab does, through its top-level dialog.
void moveFocusTo(HWND control);
// Moves the focus from the control to the next tab stop of the dialog that can take it;
// false when there is none.
bool moveFocusOn(HWND dialog, HWND from);

// The window operations on a real dialog. Calls from another thread than the window's
// reach it through the system's sent messages, which the window's thread carries out.
class Win32Window final : public DialogWindow {
public:
    // Both must exist already; nothing is created here.
    Win32Window(HWND window, const DialogTable& table) : window_(window), table_(table) {}

    [[nodiscard]] HWND handle() const { return window_; }
    [[nodiscard]] const DialogTable& table() const { return table_; }
    // Optional; the tooltip window is made by the caller and is not destroyed here.
    void setTooltipWindow(HWND tooltips) { tooltips_ = tooltips; }
    [[nodiscard]] HWND tooltipWindow() const { return tooltips_; }

    void setItemText(int id, std::string_view text) override;
    [[nodiscard]] std::string itemText(int id) const override;
    void enableItem(int id, bool enabled) override;
    void showItem(int id, bool visible) override;
    void checkItem(int id, bool checked) override;
    [[nodiscard]] bool isItemChecked(int id) const override;
    void fillList(int id, std::span<const std::string_view> entries) override;
    void selectListItem(int id, int index) override;
    [[nodiscard]] int selectedListItem(int id) const override;
    void setRange(int id, std::uint32_t low, std::uint32_t high) override;
    void setPosition(int id, std::uint32_t position) override;
    [[nodiscard]] std::uint32_t position(int id) const override;
    void setTooltip(int id, std::string_view text) override;
    void setCaption(std::string_view caption) override;
    void setTopmost(bool topmost) override;
    void startTimer(int timerId, unsigned milliseconds) override;
    void stopTimer(int timerId) override;
    void hide() override;
    void show() override;
    void bringToFront() override;
    void destroy() override;
    [[nodiscard]] bool hasFocus(int id) const override;
    void returnFocus(int fallbackId) override;
    void focusItem(int id) override;
    void endDialog() override;

private:
    // Null when the dialog has no control with this id; callers check for it.
    [[nodiscard]] HWND item(int id) const;
    [[nodiscard]] ControlKind kindOf(int id) const;

    HWND window_;
    const DialogTable& table_;
    HWND tooltips_ = nullptr;
    // The control that held the focus when it was switched off, until the focus goes
    // back; kNoId when none did.
    int parked_ = kNoId;
};

}  // namespace zarn::ui::win32
