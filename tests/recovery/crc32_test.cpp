#include "recovery/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace zarn::recovery {
namespace {

// The check value of CRC-32 (the digits 1 to 9) and zlib's own values, whichever kernel runs.
TEST(Crc32, GivesZlibsValues) {
    const std::string digits = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(digits.data());
    for (Crc32Kernel kernel : {Crc32Kernel::Zlib, Crc32Kernel::Folding})
        EXPECT_EQ(crc32Update(0, {bytes, digits.size()}, kernel), 0xcbf43926u);
}

// The folding kernel against zlib over lengths around its blocks of 16 and 64 bytes and
// long ones, at every alignment, continued from a value already under way.
TEST(Crc32, FoldingAgreesWithZlibOverLengthsAndAlignments) {
    if (!crc32FoldingAvailable()) GTEST_SKIP() << "this processor has no carry-less multiply";
    std::mt19937 random(32);
    std::vector<std::uint8_t> data(70000);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (std::size_t length : {1000u, 4096u, 4099u, 65536u, 69000u})
        lengths.push_back(length);
    for (std::size_t shift = 0; shift < 16; ++shift) {
        for (std::size_t length : lengths) {
            const std::span<const std::uint8_t> bytes(data.data() + shift, length);
            for (std::uint32_t start : {0u, 0xcbf43926u}) {
                const auto expected = static_cast<std::uint32_t>(
                    ::crc32(start, bytes.data(), static_cast<uInt>(bytes.size())));
                ASSERT_EQ(crc32Update(start, bytes, Crc32Kernel::Folding), expected)
                    << "length " << length << " at " << shift << " from " << start;
            }
        }
    }
}

}  // namespace
}  // namespace zarn::recovery
