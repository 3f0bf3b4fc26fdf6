#pragma once

#include <memory>

#include "ui/program_ui.h"

namespace zarn::ui::win32 {

// The Windows program's windows. Made once, on the main thread, before any notice is
// shown.
[[nodiscard]] std::unique_ptr<ProgramUi> makeProgramUi();

}  // namespace zarn::ui::win32
