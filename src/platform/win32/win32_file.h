#pragma once

#include <cstdint>

#include "platform/win32/windows_headers.h"

namespace zarn::win32 {

// The attributes of a stored attribute word that a newly created file can be given.
[[nodiscard]] DWORD creatableAttributes(std::uint32_t attributes);

}  // namespace zarn::win32
