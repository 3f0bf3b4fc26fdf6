#pragma once

#include <memory>
#include <string>

#include "platform/notices.h"

namespace zarn {

// What the Windows program's entry takes from its system; provided by the Win32 build.

// The command line as the process received it, in the active code page (UTF-8, as the
// program's manifest asks).
[[nodiscard]] std::string windowsCommandLine();

// Notices shown as small modal windows of their own, above every other window. Where no
// window can be shown at all, every notice is answered Cancel at once.
[[nodiscard]] std::unique_ptr<Notices> makeWindowsNotices();

}  // namespace zarn
