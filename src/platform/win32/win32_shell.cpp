#include "platform/win32/windows_headers.h"
// After the system header it builds on.
#include <shellapi.h>

#include "platform/win32/win32_platform_state.h"
#include "platform/win32/win32_registry.h"
#include "text/command_line_quoting.h"

namespace zarn {

// Only a copy that was not installed registers itself (the installer wrote an installed
// copy's association), and it does so for the current user alone.
void SystemPlatform::registerFileAssociation(const std::string& programFolder) {
    // Each write stands alone: one that fails leaves the others to be made.
    for (const win32::RegistryText& value : win32::perUserFileAssociationValues(programFolder)) {
        static_cast<void>(win32::writeRegistryText(value));
    }
}

// A folder opens in the file manager with its path as the command-line argument, quoted
// so that a path ending in a backslash ("C:\Data\") does not escape its closing quote;
// the shell's own way quotes it naively.
void SystemPlatform::openDocument(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        const std::string argument = quotedCommandLineArgument(path);
        ShellExecuteA(nullptr, "open", "explorer.exe", argument.c_str(), nullptr, SW_SHOWNORMAL);
        return;
    }
    ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace zarn
