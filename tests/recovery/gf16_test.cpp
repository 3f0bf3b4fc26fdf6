/*
 * Tests arithmetic in the field of 65536 elements, where addition is XOR and products are reduced
 * by 0x1100B. The single-word functions are checked first against known values and algebraic
 * rules. `gfMultiply` then serves as the reference for the block kernels behind `multiplyAdd`, so
 * when both kinds of test fail, look at `gfMultiply` first.
 */
#include "recovery/gf16.h"

#include <gtest/gtest.h>

#include <vector>

#include "recovery/gf16_kernels.h"
#include "support/temp_folder.h"

namespace zarn::recovery {
namespace {

TEST(Gf16, FirstConstantsAreThoseOfTheFormat) {
    // These are powers of 2 whose exponents share no factor with 65535 = 3 * 5 * 17 * 257:
    // exponents 1, 2, 4, 7, 8, 11, 13, 14, 16, 19 and 22. Exponent 3 is left out, so 16 follows 4
    // directly. From 2^16 on the reduction shows: 65536 becomes 0x100B, which is 4107.
    const std::vector<std::uint16_t> expected{2,    4,     16,   128,   256,  2048,
                                              8192, 16384, 4107, 32856, 17132};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(inputSliceConstant(i), expected[i]) << i;
    }
}

TEST(Gf16, MultiplicationReducesByTheGenerator) {
    // x^15 * x = x^16 = x^12 + x^3 + x + 1 under 0x1100B.
    EXPECT_EQ(gfMultiply(0x8000, 2), 0x100B);
    EXPECT_EQ(gfMultiply(0x1234, 1), 0x1234);
    EXPECT_EQ(gfMultiply(0x1234, 0), 0);
    // Zero is not in the list because it has no inverse.
    for (std::uint32_t value : {1u, 2u, 3u, 0x100Bu, 0xFFFFu, 0x8000u}) {
        const auto v = static_cast<std::uint16_t>(value);
        EXPECT_EQ(gfMultiply(v, gfInverse(v)), 1) << value;
    }
    EXPECT_EQ(gfPower(2, 16), 0x100B);
    // The field has 65535 nonzero elements, and they form a group under multiplication, so any of
    // them raised to that power gives 1.
    EXPECT_EQ(gfPower(3, 65535), 1);
}

TEST(Gf16, InvertsAndRefusesASingularMatrix) {
    std::vector<std::vector<std::uint16_t>> matrix{{2, 4}, {4, 16}};
    // `gfInvert` works in place, so a copy is kept to multiply the result with.
    const auto original = matrix;
    ASSERT_TRUE(gfInvert(matrix));
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            // Row i of the original times column j of the inverse, with XOR as the sum, must give
            // the identity matrix. The inverse exists because the determinant is 2*16 ^ 4*4 = 32 ^
            // 16 = 48, which is not zero.
            const std::uint16_t sum =
                static_cast<std::uint16_t>(gfMultiply(original[i][0], matrix[0][j]) ^
                                           gfMultiply(original[i][1], matrix[1][j]));
            EXPECT_EQ(sum, i == j ? 1 : 0);
        }
    }
    // Two equal rows make the determinant 2*4 ^ 2*4 = 0.
    std::vector<std::vector<std::uint16_t>> singular{{2, 4}, {2, 4}};
    EXPECT_FALSE(gfInvert(singular));
}

// Every kernel gives the bytes of the word-by-word definition, at every length and
// alignment a caller can give, for factors of every byte pattern.
TEST(Gf16, KernelsAgreeWithTheDefinition) {
    // Long enough for the largest case, offset 6 plus length 4096.
    const std::vector<std::uint8_t> source = testing::patternBytes(4096 + 70, 7);
    for (std::uint16_t factor : {std::uint16_t{2}, std::uint16_t{0x100B}, std::uint16_t{0xFFFF},
                                 std::uint16_t{0x8001}, std::uint16_t{0x00FF}}) {
        for (std::size_t offset : {std::size_t{0}, std::size_t{2}, std::size_t{6}}) {
            for (std::size_t length : {std::size_t{2}, std::size_t{62}, std::size_t{64},
                                       std::size_t{66}, std::size_t{4096}}) {
                // Begins with the same pattern as `target` below, because `multiplyAdd` XORs the
                // products into what is already there instead of replacing it.
                std::vector<std::uint8_t> expected = testing::patternBytes(length, 3);
                for (std::size_t at = 0; at < length; at += 2) {
                    // Words lie in memory with the low byte first: the bytes 0x34, 0x12 form
                    // 0x1234. The product is split back in the same order.
                    const auto word = static_cast<std::uint16_t>(source[offset + at] |
                                                                 source[offset + at + 1] << 8);
                    const std::uint16_t product = gfMultiply(word, factor);
                    expected[at] ^= static_cast<std::uint8_t>(product);
                    expected[at + 1] ^= static_cast<std::uint8_t>(product >> 8);
                }
                for (GfKernel kernel :
                     {GfKernel::SplitTable, GfKernel::Avx2, GfKernel::Automatic}) {
                    std::vector<std::uint8_t> target = testing::patternBytes(length, 3);
                    multiplyAdd(target, std::span(source).subspan(offset, length), factor, kernel);
                    EXPECT_EQ(target, expected)
                        << "factor " << factor << " length " << length << " offset " << offset;
                }
            }
        }
    }
}

TEST(Gf16, ReportsWhetherTheAvx2KernelRunsHere) {
    // Passes either way; the property goes into the test report, to show whether the processor had
    // AVX2 in that run.
    RecordProperty("avx2", avx2Available() ? "yes" : "no");
    SUCCEED();
}

}  // namespace
}  // namespace zarn::recovery
