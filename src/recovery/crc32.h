#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zarn::recovery {

// Which CRC-32 runs: zlib's, or the folding one with the carry-less multiply of the
// processor (PCLMULQDQ). Both give zlib's values.
enum class Crc32Kernel { Automatic, Zlib, Folding };

// The CRC-32 of the PAR 2.0 format (zlib's) continued over bytes. Automatic folds where
// the processor can, unless Zlib is asked.
[[nodiscard]] std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes,
                                        Crc32Kernel kernel = Crc32Kernel::Automatic);

// crc32Update over count zero bytes, as the padding of a short last slice.
[[nodiscard]] std::uint32_t crc32UpdateZeros(std::uint32_t crc, std::uint64_t count);

// Whether this processor can run the folding kernel.
[[nodiscard]] bool crc32FoldingAvailable();

}  // namespace zarn::recovery
