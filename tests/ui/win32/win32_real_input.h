#pragma once

#include <string>

#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// Real keyboard and mouse input for the windows under Wine: the host's zarn-real-input
// program (tests/support/real_input) sends it through the X server that Wine draws on, so
// it comes in as the user's own typing and clicks, through Wine's keyboard focus and the
// dialog manager. The program's path is in $ZARN_REAL_INPUT; without it, nothing is sent.
//     if (!realInputAvailable()) GTEST_SKIP();
//     realActivate(window);                 // the window gets the keyboard focus
//     realClick(window, kSizeField);        // a click in the middle of the control
//     realType("65000");  realKey("ctrl+a");
//     realClose(window);                    // the close box: WM_DELETE_WINDOW
[[nodiscard]] bool realInputAvailable();
bool realType(const std::string& text);
bool realKey(const std::string& chord);
bool realClick(HWND dialog, int id);
bool realActivate(HWND window);
bool realClose(HWND window);
// Clicks into the edit field, selects its text and types over it, key by key.
bool realTypeInto(HWND dialog, int id, const std::string& text);

}  // namespace zarn::ui::win32
