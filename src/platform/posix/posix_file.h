#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zarn::posix {

// Large transfers go in pieces the kernel takes whole (it stops short of 2 GiB anyway).
inline constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// The attribute word Windows would give this file or folder.
[[nodiscard]] std::optional<std::uint32_t> attributesOfPath(const std::string& path);

// Whether count bytes from offset lie within the offsets a file can have.
[[nodiscard]] bool fitsFileOffset(std::uint64_t offset, std::uint64_t count);

}  // namespace zarn::posix
