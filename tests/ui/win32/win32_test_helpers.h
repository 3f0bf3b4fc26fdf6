#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ui/control_table.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// Helpers of the tests that drive the real windows under Wine.

// Polls the condition every 20 ms; false when it still does not hold after the limit.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(30));
[[nodiscard]] std::string itemText(HWND window, int id);
[[nodiscard]] std::string caption(HWND window);
// A picture of the window as it is on the screen, taken with ImageMagick on the X
// display that Wine draws on, into $ZARN_SCREENSHOT_DIR; nothing when that is not set.
void screenshot(HWND window, const std::string& name);
// The one-line texts of a dialog made from the table that do not fit their boxes at the
// font in use, as "text (needs N, has M)" lines; empty when every text fits. A line
// wider than the whole dialog scrolls by design and is not counted.
[[nodiscard]] std::string clippedTexts(HWND dialog, const DialogTable& table);
// The control that has the keyboard focus on the window's thread, or null.
[[nodiscard]] HWND focusOf(HWND window);
// Characters typed into an edit field from the end of its text, as after a click there;
// '\b' is BackSpace.
void typeAtEnd(HWND dialog, int id, const std::string& characters);

}  // namespace zarn::ui::win32
