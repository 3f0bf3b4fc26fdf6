#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Real keyboard and mouse input for the window tests, sent through the X server's XTEST
// extension: the server takes it for the user's own, so it reaches a window through the
// server's focus, the window manager and the toolkit's own key handling, exactly as typing
// and clicking would. It works for the GTK windows and for Zarn.exe's windows under Wine
// alike, since both draw on the X display.
//
// In a GTK test, make one RealInput on the driver thread, find the window's X id and the
// centre of a control in screen coordinates (gtk_test_helpers.h has both), then
//     RealInput input;
//     input.activate(xid);           // the window gets the keyboard focus
//     input.click(x, y);             // the control under that point is clicked
//     input.type("1234");            // key presses and releases, Shift where needed
//     input.key("ctrl+o");           // a chord: modifiers joined by '+', then an X key name
//     input.close(xid);              // what the close box does: WM_DELETE_WINDOW
// and wait for what the window does with it. The Win32 tests, which cannot link X, run
// the same operations through the zarn-real-input program (real_input_tool.cpp).
namespace zarn::testing {

class RealInput {
public:
    // Opens a connection of its own to the display named, or to $DISPLAY.
    explicit RealInput(const char* display = nullptr);
    ~RealInput();
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    // Whether the display is open and has the XTEST extension.
    [[nodiscard]] bool available() const { return display_ != nullptr && xtest_; }

    // Types the characters (printable ASCII, '\n' as Return, '\t' as Tab, '\b' as
    // BackSpace) one key after the other.
    bool type(std::string_view text);
    // Presses and releases one key with its modifiers held: "Return", "Tab", "shift+Tab",
    // "ctrl+o", "alt+n", "F1", "Escape". Modifiers: ctrl, shift, alt, super.
    bool key(std::string_view chord);
    // Moves the pointer to the point of the screen and clicks the button there.
    bool click(int x, int y, unsigned button = 1);

    // The top-level window whose title is exactly this, or 0; searched through the window
    // manager's frames down to the clients.
    [[nodiscard]] unsigned long findWindow(std::string_view title) const;
    // Raises the window and gives it the keyboard focus (through the window manager when
    // one runs), then waits for the server to report the focus there.
    bool activate(unsigned long window, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Asks the window to close, as a click on its close box does.
    bool close(unsigned long window);
    // Where the window's top-left corner is on the screen; false for no such window.
    bool origin(unsigned long window, int& x, int& y) const;
    // Waits until the server has handled every request sent so far.
    void sync();

private:
    bool sendKey(unsigned long keysym, unsigned modifiers);
    [[nodiscard]] bool focusWithin(unsigned long window) const;

    void* display_ = nullptr;
    bool xtest_ = false;
};

}  // namespace zarn::testing
