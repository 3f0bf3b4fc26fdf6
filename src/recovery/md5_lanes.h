#pragma once

#include <cstddef>
#include <cstdint>

// The MD5 block function run on eight independent messages at once, one in each 32-bit
// lane of an AVX2 register, compiled in a file of its own built for AVX2 (see
// CMakeLists.txt). Only this plain declaration crosses between the files: anything inline
// shared with the rest (a template, a standard library header) could be kept by the
// linker in its AVX2 form and run on a processor without it.
namespace zarn::recovery {

inline constexpr std::size_t kMd5Lanes = 8;

// states holds the four state words of the eight messages word by word: states[8 * w + l]
// is word w of lane l. Each lane hashes blockCount blocks of 64 bytes from blocks[l]; a
// lane whose result is not wanted may point at another lane's bytes. Call only where the
// processor has AVX2.
void compressMd5Lanes(std::uint32_t* states, const std::uint8_t* const* blocks,
                      std::size_t blockCount);

// Whether compressMd5Lanes was built with AVX2 (a compiler that cannot leaves it empty).
[[nodiscard]] bool md5LanesBuilt();

}  // namespace zarn::recovery
