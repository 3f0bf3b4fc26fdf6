#pragma once

#include <string_view>

namespace zarn {

// Whether Windows refuses a file of this name, or takes it as something else than a file:
// a reserved device name (CON, CONIN$, CONOUT$, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, and COM
// and LPT with a superscript digit), with or without an extension, or a name holding a character
// Windows forbids in names (< > : " / \ | ? * and the control characters). The name is a
// file name without its folder.
[[nodiscard]] bool isForbiddenWindowsName(std::string_view name);

}  // namespace zarn
