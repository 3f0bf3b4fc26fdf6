#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zarn::recovery {

// Arithmetic in GF(2^16) with the generator 0x1100B of the PAR 2.0 format. Addition is XOR.
[[nodiscard]] std::uint16_t gfMultiply(std::uint16_t a, std::uint16_t b);
[[nodiscard]] std::uint16_t gfPower(std::uint16_t base, std::uint32_t exponent);
// The inverse of a non-zero element (0 for 0).
[[nodiscard]] std::uint16_t gfInverse(std::uint16_t value);

// The constant of input slice number index (0-based): 2^n for the index-th exponent n >= 1
// that is divisible by none of 3, 5, 17 and 257. There are 32768 of them.
inline constexpr std::size_t kMaximumInputSlices = 32768;
[[nodiscard]] std::uint16_t inputSliceConstant(std::size_t index);

// Inverts a square matrix in place by Gauss-Jordan elimination; false when it is singular.
[[nodiscard]] bool gfInvert(std::vector<std::vector<std::uint16_t>>& matrix);

// Which multiply-accumulate kernel runs.
enum class GfKernel { Automatic, SplitTable, Avx2 };

// Whether this processor can run the AVX2 kernel.
[[nodiscard]] bool avx2Available();

// target ^= factor * source, word by word on little-endian 16-bit words. Both spans have
// the same even length. Automatic takes the AVX2 kernel where the processor has it; every
// kernel gives the same bytes.
void multiplyAdd(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                 std::uint16_t factor, GfKernel kernel = GfKernel::Automatic);

}  // namespace zarn::recovery
