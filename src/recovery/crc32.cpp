/*
 * Continues a CRC-32 over bytes, with the folding kernel for the bulk where it can run and zlib
 * for the rest. Both take and return zlib's form of the value, so one can carry on where the other
 * stopped.
 */
#include "recovery/crc32.h"

#include <zlib.h>

#include <algorithm>

#include "platform/processor_features.h"
#include "recovery/crc32_folding.h"

namespace zarn::recovery {

namespace {

std::uint32_t zlibCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        // zlib takes its length as a uInt, which a size_t can exceed, so long input goes in pieces
        // of at most 1 GiB.
        const uInt take = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes, take));
        bytes += take;
        length -= take;
    }
    return crc;
}

}  // namespace

bool crc32FoldingAvailable() {
    static const bool available = crc32FoldingBuilt() && processorHasCarrylessMultiply();
    return available;
}

std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes,
                          Crc32Kernel kernel) {
    const std::uint8_t* data = bytes.data();
    std::size_t length = bytes.size();
    if (kernel != Crc32Kernel::Zlib && length >= 64 && crc32FoldingAvailable()) {
        // zlib's value is the register inverted before and after.
        const std::size_t folded = length & ~std::size_t{15};
        // For 100 bytes, 96 are folded here and the last 4 go to zlib below.
        crc = ~foldCrc32(~crc, data, folded);
        data += folded;
        length -= folded;
    }
    return zlibCrc(crc, data, length);
}

std::uint32_t crc32UpdateZeros(std::uint32_t crc, std::uint64_t count) {
    static constexpr std::uint8_t kZeros[4096] = {};
    while (count > 0) {
        // A count of 10000 runs as 4096, 4096 and 1808.
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeros));
        crc = crc32Update(crc, {kZeros, take});
        count -= take;
    }
    return crc;
}

}  // namespace zarn::recovery
