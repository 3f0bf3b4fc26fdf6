#pragma once

#include <cstddef>
#include <cstdint>

namespace zarn::recovery {

// The multiply-accumulate kernels behind multiplyAdd, for its dispatch and its tests, and
// the plain XOR for the sums of a single recovery slice.
void multiplyAddSplitTable(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                           std::uint16_t factor);
// XOR of source into target: the product by 1.
void addInto(std::uint8_t* target, const std::uint8_t* source, std::size_t length);
// Handles whole blocks of 64 bytes and returns how many bytes it did; the caller finishes
// the rest. Call only where avx2Available().
std::size_t multiplyAddAvx2(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                            std::uint16_t factor);

}  // namespace zarn::recovery
