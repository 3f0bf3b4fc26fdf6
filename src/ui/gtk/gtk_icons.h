#pragma once

#include <string_view>

namespace zarn::ui::gtk {

// The SVG drawing of one of the program's icons (res/icons), built into the program so
// that the windows show them wherever the program was copied; empty for an unknown id.
[[nodiscard]] std::string_view iconDrawing(int iconId);

}  // namespace zarn::ui::gtk
