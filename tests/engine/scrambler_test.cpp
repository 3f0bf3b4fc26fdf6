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
    EXPECT_EQ(expandedKeyText("", "Other"), "OtherOtherOtherOtherOtherOtherOther");
    // An empty setting would never grow; the built-in text stands in.
    EXPECT_EQ(expandedKeyText("", ""), expandedKeyText("", kBuiltInDefaultKeyText));
}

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
    std::vector<std::uint8_t> bytes(10, 0);
    // These ten bytes sit at data positions 30 to 39; only 30 to 34 are scrambled.
    scrambleInMemory(bytes, 30, 35, key);
    const std::vector<std::uint8_t> expected = {key[30], key[31], key[0], key[1], key[2],
                                                0,       0,       0,      0,      0};
    EXPECT_EQ(bytes, expected);
    scrambleInMemory(bytes, 30, 35, key);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 0));
    scrambleInMemory(bytes, 40, 35, key);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 0));
}

class ScrambleSegmentTest : public EngineTest {
protected:
    std::vector<std::uint8_t> scrambleFile(const std::vector<std::uint8_t>& contents,
                                           std::uint32_t dataOffset, std::uint32_t segmentSizeKB) {
        const std::string path = folder.file("segment");
        writeBytes(path, contents);
        job.dataOffset = dataOffset;
        std::unique_ptr<File> file = platform.openForUpdate(path);
        EXPECT_TRUE(file);
        EXPECT_TRUE(scrambleSegment(context, *file, segmentSizeKB));
        std::array<std::uint8_t, 1> first{};
        EXPECT_EQ(file->readInto(first), 1u);  // left at offset 0
        EXPECT_EQ(first[0], contents[0]);
        file.reset();
        return fileBytes(path);
    }
};

TEST_F(ScrambleSegmentTest, AltersOnlyTheFirstDataBytesAndUndoesItself) {
    job.keyText = expandedKeyText("key", kBuiltInDefaultKeyText);
    const KeyStream key = keyStreamOf(job.keyText);
    // A buffer of 1025 bytes, so the 3999 scrambled bytes pass in pieces.
    ensureWorkBuffer(context, 1);
    const auto plain = patternBytes(8 + 5000, 4);

    const auto scrambled = scrambleFile(plain, 8, 4000);
    ASSERT_EQ(scrambled.size(), plain.size());
    for (std::size_t at = 0; at < plain.size(); ++at) {
        const bool altered = at >= 8 && at < 8 + 3999;
        const std::uint8_t expected = altered ? plain[at] ^ key[(at - 8) % 32] : plain[at];
        ASSERT_EQ(scrambled[at], expected) << at;
    }
    EXPECT_EQ(scrambleFile(scrambled, 8, 4000), plain);
}

TEST_F(ScrambleSegmentTest, ShortLastSegmentIsScrambledOverAllItsDataAndNoFurther) {
    job.keyText = expandedKeyText("", kBuiltInDefaultKeyText);
    ensureWorkBuffer(context, 512);
    const auto plain = patternBytes(8 + 100, 6);
    const auto scrambled = scrambleFile(plain, 8, 512);
    for (std::size_t at = 0; at < 8; ++at)
        EXPECT_EQ(scrambled[at], plain[at]);
    std::size_t altered = 0;
    for (std::size_t at = 8; at < plain.size(); ++at)
        altered += scrambled[at] != plain[at];
    EXPECT_GT(altered, 90u);
    EXPECT_EQ(scrambleFile(scrambled, 8, 512), plain);
}

TEST_F(ScrambleSegmentTest, SegmentSizeOfOneKBScramblesNothing) {
    job.keyText = expandedKeyText("abc", kBuiltInDefaultKeyText);
    ensureWorkBuffer(context, 1);
    const auto plain = patternBytes(1024, 6);
    EXPECT_EQ(scrambleFile(plain, 0, 1), plain);
}

TEST_F(ScrambleSegmentTest, ReportsAWriteThatDoesNotGetThrough) {
    job.keyText = expandedKeyText("abc", kBuiltInDefaultKeyText);
    ensureWorkBuffer(context, 512);
    const std::string path = folder.file("segment");
    writeBytes(path, patternBytes(4000, 2));
    std::unique_ptr<File> file = platform.openForUpdate(path);
    ASSERT_TRUE(file);
    platform.failNext(testing::Operation::Write);
    job.dataOffset = 0;
    EXPECT_FALSE(scrambleSegment(context, *file, 512));
}

}  // namespace
}  // namespace zarn
