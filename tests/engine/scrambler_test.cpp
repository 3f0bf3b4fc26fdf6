/*
 * Checks the steps that scramble a segment. A key text is repeated until it has at least 32 bytes,
 * its first 32 bytes become the key stream, and a length derived from the segment size limits how
 * many bytes are changed. The scrambling itself combines each byte with the stream by exclusive
 * or, choosing the stream byte by position in the data, so a second pass with the same arguments
 * undoes the first.
 */
#include "engine/scrambler.h"

#include <gtest/gtest.h>

#include "engine/work_buffer.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::patternBytes;
using testing::writeBytes;

// Whole copies are appended and the result is not trimmed: "abc" stops at 11 copies, 33 bytes, and
// the 15-byte default at 3 copies, 45 bytes. A text of 32 bytes or more stays as it is.
TEST(KeyExpansion, RepeatsTheKeyToAtLeastThirtyTwoBytes) {
    struct Case {
        std::string key;
        std::string expanded;
    } const cases[] = {
        {"abc", "abcabcabcabcabcabcabcabcabcabcabc"},
        {"", "OrvaneZarnSplitOrvaneZarnSplitOrvaneZarnSplit"},
        {"0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {std::string(40, 'k'), std::string(40, 'k')},
        {"x", std::string(32, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expandedKeyText(c.key, kBuiltInDefaultKeyText), c.expanded) << c.key;
    }
    // The stream is the first 32 bytes: "abc" ten times over, then "ab".
    const KeyStream stream = keyStreamOf(expandedKeyText("abc", kBuiltInDefaultKeyText));
    EXPECT_EQ(std::string(stream.begin(), stream.end()), "abcabcabcabcabcabcabcabcabcabcab");
}

TEST(KeyExpansion, TheDefaultKeyIsASetting) {
    EXPECT_EQ(std::string(kBuiltInDefaultKeyText).size(), 15u);
    // Five bytes need seven copies, 35 bytes, to reach 32.
    EXPECT_EQ(expandedKeyText("", "Other"), "OtherOtherOtherOtherOtherOtherOther");
    // An empty setting would never grow; the built-in text stands in.
    EXPECT_EQ(expandedKeyText("", ""), expandedKeyText("", kBuiltInDefaultKeyText));
}

// The segment size in KB is used as a count of bytes: 512 KB gives 511 scrambled bytes, and 100
// bytes of data cap that at 100. Sizes of 1 and 0 both give 0, so the subtraction must not wrap
// below zero.
TEST(ScrambledLength, IsOneLessThanTheSizeInKBOrTheWholeShortSegment) {
    struct Case {
        std::uint32_t segmentSizeKB;
        std::uint64_t dataLength;
        std::uint64_t scrambled;
    } const cases[] = {
        {512, 524288, 511}, {512, 100, 100}, {512, 511, 511},
        {1, 1024, 0},       {0, 1024, 0},    {4927999, std::uint64_t{5} << 30, 4927998},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scrambledLength(c.segmentSizeKB, c.dataLength), c.scrambled);
    }
}

TEST(ScrambleInMemory, UsesTheKeyByDataPositionAndStopsAtTheLimit) {
    const KeyStream key = keyStreamOf(expandedKeyText("abc", kBuiltInDefaultKeyText));
    // Zero bytes take on the value of the key stream itself, which makes the stream position
    // visible in the result.
    std::vector<std::uint8_t> bytes(10, 0);
    // These ten bytes sit at data positions 30 to 39; only 30 to 34 are scrambled.
    scrambleInMemory(bytes, 30, 35, key);
    // The stream repeats every 32 bytes, so data positions 30 and 31 use its last two bytes and
    // position 32 starts again at key[0].
    const std::vector<std::uint8_t> expected = {key[30], key[31], key[0], key[1], key[2],
                                                0,       0,       0,      0,      0};
    EXPECT_EQ(bytes, expected);
    scrambleInMemory(bytes, 30, 35, key);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 0));
    // A buffer that begins past the limit, here 40 against 35, must be left untouched.
    scrambleInMemory(bytes, 40, 35, key);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 0));
}

}  // namespace
}  // namespace zarn
