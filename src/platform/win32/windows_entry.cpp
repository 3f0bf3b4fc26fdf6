#include "platform/windows_entry.h"

#include "platform/win32/win32_platform.h"

namespace zarn {

std::string windowsCommandLine() {
    return win32::processCommandLine();
}

}  // namespace zarn
