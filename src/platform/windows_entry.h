#pragma once

#include <string>

namespace zarn {

// What the Windows program's entry takes from its system; provided by the Win32 build.

// The command line as the process received it, in the active code page (UTF-8, as the
// program's manifest asks).
[[nodiscard]] std::string windowsCommandLine();

}  // namespace zarn
