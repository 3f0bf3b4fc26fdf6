#pragma once

#include <cstdint>

namespace zarn {
class Window;
}

namespace zarn::ui {

// The recovery volumes a field asks for: its leading digits, at most kMaxRecoveryVolumes;
// 0 for a field without digits.
[[nodiscard]] std::uint32_t recoveryVolumesIn(Window& window, int id);

}  // namespace zarn::ui
