#include "platform/win32/windows_headers.h"
// After the system header it builds on.
#include <shellapi.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_registry.h"

namespace zarn::win32 {

void Win32Platform::registerFileAssociation(const std::string& programFolder) {
    // Each write stands alone: one that fails (a machine-wide key without the rights to
    // it) leaves the others to be made.
    for (const RegistryText& value : fileAssociationValues(programFolder)) {
        static_cast<void>(writeRegistryText(value));
    }
}

void Win32Platform::openDocument(const std::string& path) {
    ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace zarn::win32
