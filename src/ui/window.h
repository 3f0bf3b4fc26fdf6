#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarn {

// The dialog operations the window logic uses, addressed by control id. Writing to an
// id the window lacks does nothing; reading one gives an empty or zero value. Setting an
// edit field's text runs that field's command synchronously, as on Win32.
// setCaption and setItemText may be called from a worker thread; the renderer carries
// them to the window's thread.
class Window {
public:
    virtual ~Window() = default;

    virtual void setItemText(int id, std::string_view text) = 0;
    [[nodiscard]] virtual std::string itemText(int id) const = 0;
    virtual void enableItem(int id, bool enabled) = 0;
    virtual void showItem(int id, bool visible) = 0;
    virtual void checkItem(int id, bool checked) = 0;
    [[nodiscard]] virtual bool isItemChecked(int id) const = 0;
    virtual void fillList(int id, std::span<const std::string_view> entries) = 0;
    virtual void selectListItem(int id, int index) = 0;
    // The selected entry, or -1 when none is selected.
    [[nodiscard]] virtual int selectedListItem(int id) const = 0;
    // Range and position of an up-down, trackbar or progress bar.
    virtual void setRange(int id, std::uint32_t low, std::uint32_t high) = 0;
    virtual void setPosition(int id, std::uint32_t position) = 0;
    [[nodiscard]] virtual std::uint32_t position(int id) const = 0;
    virtual void setTooltip(int id, std::string_view text) = 0;
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setTopmost(bool topmost) = 0;
    virtual void startTimer(int timerId, unsigned milliseconds) = 0;
    virtual void stopTimer(int timerId) = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    // After a job or another window, when the controls are the user's again: the focus
    // goes back to the control that held it before it was switched off, or to the
    // fallback when that one is still off, and the default button follows the focus. A
    // renderer that tracks no focus does nothing.
    virtual void returnFocus(int fallbackId) { (void)fallbackId; }
    // Raises the window above the others and gives it the focus, as the system allows; a
    // renderer without a screen does nothing.
    virtual void bringToFront() {}
    // Whether the control holds the keyboard focus, so that the user may be typing into
    // it; a renderer that cannot tell says no.
    [[nodiscard]] virtual bool hasFocus(int id) const {
        (void)id;
        return false;
    }
};

// An edit field read as an unsigned decimal number: digits only, optionally surrounded
// by blanks; anything else, an empty field or a value past 32 bits reads as 0.
[[nodiscard]] std::uint32_t fieldNumber(const Window& window, int id);
void setFieldNumber(Window& window, int id, std::uint32_t value);
// The same, but a field that already shows the number is left alone: a write puts the
// caret elsewhere even when the text stays the same.
void showFieldNumber(Window& window, int id, std::uint32_t value);
// Writes the value as groupedNumberText shows it.
void setGroupedNumber(Window& window, int id, std::uint64_t value);

}  // namespace zarn
