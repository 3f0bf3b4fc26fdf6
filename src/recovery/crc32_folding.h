#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 folded with the carry-less multiply, compiled in a file of its own built for
// PCLMULQDQ and SSE4.1 (see CMakeLists.txt). Only these plain declarations cross between
// the files, for the reason md5_lanes.h gives.
namespace zarn::recovery {

// The register of the CRC (zlib's value inverted) continued over length bytes, length a
// multiple of 16 and at least 64. Call only where the processor has PCLMULQDQ and SSE4.1.
[[nodiscard]] std::uint32_t foldCrc32(std::uint32_t state, const std::uint8_t* bytes,
                                      std::size_t length);

// Whether foldCrc32 was built with the carry-less multiply (a compiler that cannot leaves
// it empty).
[[nodiscard]] bool crc32FoldingBuilt();

}  // namespace zarn::recovery
