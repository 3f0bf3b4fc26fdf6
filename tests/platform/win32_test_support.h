#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windows_headers.h"
#include "support/temp_folder.h"

namespace zarn::testing {

// A path inside the test's folder, written with the Windows separator; name is UTF-8.
inline std::string pathIn(const TempFolder& folder, const std::string& name) {
    return folder.path().string() + "\\" + name;
}

// UTF-16 of a UTF-8 text, to look at files through the system's own wide calls and so
// independently of the code the tests exercise.
inline std::wstring wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        result.data(), count);
    return result;
}

// Whether the tests run under Wine, which keeps files on a Linux file system: its
// creation times cannot be set there.
inline bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace zarn::testing
