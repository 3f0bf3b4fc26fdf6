/*
 * Returns the process's command line, or an empty string for null.
 */
#include "platform/windows_entry.h"

#include "platform/win32/windows_headers.h"

namespace zarn {

std::string windowsCommandLine() {
    const char* line = GetCommandLineA();
    return line != nullptr ? line : "";
}

}  // namespace zarn
