#include "platform/win32/win32_platform.h"

namespace zarn::win32 {

Win32Platform::~Win32Platform() {
    if (instanceMutex_ != nullptr) CloseHandle(instanceMutex_);
}

std::string processCommandLine() {
    const char* line = GetCommandLineA();
    return line != nullptr ? line : "";
}

}  // namespace zarn::win32

namespace zarn {

std::unique_ptr<Platform> makeSystemPlatform() {
    return std::make_unique<win32::Win32Platform>();
}

}  // namespace zarn
