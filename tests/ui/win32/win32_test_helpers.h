#pragma once

#include <chrono>
#include <functional>
#include <string>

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

}  // namespace zarn::ui::win32
