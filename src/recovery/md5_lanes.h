#pragma once

#include <cstddef>
#include <cstdint>

// The MD5 block function run on several independent messages at once, one in each 32-bit
// lane of a vector register: four in those of SSE2 (part of every x86-64 processor), eight
// in those of AVX2, and eight in the same registers with the rotate and three-input logic
// of AVX-512; the latter two each compiled in a file of its own built for its instructions
// (see CMakeLists.txt). Only these plain declarations cross between the files: anything inline
// shared with the rest (a template over a common type, a standard library function) could
// be kept by the linker in its AVX2 form and run on a processor without it.
//
// states holds the four state words of the messages word by word: states[lanes * w + l] is
// word w of lane l. Each lane hashes blockCount blocks of 64 bytes from blocks[l]; a lane
// whose result is not wanted may point at another lane's bytes. Neither pointer needs any
// alignment.
namespace zarn::recovery {

inline constexpr std::size_t kMd5Sse2Lanes = 4;
inline constexpr std::size_t kMd5Avx2Lanes = 8;
inline constexpr std::size_t kMd5Avx512Lanes = 8;
// The most messages any kernel hashes at once: a caller that hands updateEach this many
// keeps every kernel's lanes full (with SSE2 they go as two groups of four).
inline constexpr std::size_t kMd5Lanes = kMd5Avx2Lanes;

void compressMd5LanesSse2(std::uint32_t* states, const std::uint8_t* const* blocks,
                          std::size_t blockCount);

// Call only where the processor has AVX2.
void compressMd5LanesAvx2(std::uint32_t* states, const std::uint8_t* const* blocks,
                          std::size_t blockCount);

// Call only where the processor has AVX-512F and AVX-512VL.
void compressMd5LanesAvx512(std::uint32_t* states, const std::uint8_t* const* blocks,
                            std::size_t blockCount);

// Whether each was built with its instructions (a compiler for another processor, or one
// that cannot, leaves it empty).
[[nodiscard]] bool md5LanesSse2Built();
[[nodiscard]] bool md5LanesAvx2Built();
[[nodiscard]] bool md5LanesAvx512Built();

}  // namespace zarn::recovery
