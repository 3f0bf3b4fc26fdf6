/*
 * Splits generated files with the engine, puts the segments back together and compares the result
 * with the source byte for byte. One suite joins through the engine, using the same job object for
 * the split and then the join; the other concatenates the raw segments in the order the batch
 * script names them. Both draw on one table of sizes, of which the batch suite takes the
 * unscrambled entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;

constexpr std::size_t kKB = 1024;

struct RoundTrip {
    std::size_t size;
    std::uint32_t segmentSizeKB;
    bool scramble;
    // Empty together with scramble means the default key text is used, not that scrambling is off.
    std::string key;
    bool checksum;
};

// Lets the test framework print a failing case in words instead of as raw bytes. It stands in the
// namespace of RoundTrip so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const RoundTrip& c) {
    return out << c.size << " bytes in " << c.segmentSizeKB << " KB segments"
               << (c.scramble ? ", key \"" + c.key + "\"" : "") << (c.checksum ? ", checksum" : "");
}

const std::string kLongKey = "a key longer than thirty-two characters, surely";

// The sizes sit on both sides of segment boundaries. With 1 KB segments, 1023 and 1024 bytes give
// one segment and 1025 gives two; 12 KB in 3 KB segments gives four, and one byte more adds a
// fifth that holds just that byte.
const RoundTrip kRoundTrips[] = {
    {1, 1, false, "", true},
    {1023, 1, false, "", true},
    {1024, 1, false, "", true},
    {1025, 1, false, "", true},
    {2048, 1, false, "", true},
    {2049, 1, true, "k", true},
    {2560, 1, true, "", true},
    {12 * kKB + 1, 3, true, kLongKey, true},
    {12 * kKB, 3, true, "k", false},
    {64 * kKB - 1, 4, true, "", true},
    {5 * 1024 * kKB + 7, 512, true, "k", true},
    {5 * 1024 * kKB + 7, 512, false, "", false},
    // Sets of one segment: a reader derives the segment size from the file's length.
    {1, 512, true, "k", true},
    {1000, 512, true, "k", true},
    {100000, 512, true, kLongKey, true},
    {100000, 512, false, "", true},
    {700 * kKB, 1000, true, "", true},
};

class ProgramRoundTrip : public EngineTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ProgramRoundTrip, JoinsBackByteForByte) {
    const RoundTrip& c = GetParam();
    settings.useChecksum = c.checksum ? 1 : 0;
    const std::string source =
        makeSource("dat file.bin", c.size, static_cast<std::uint32_t>(c.size));
    armSplit(source, c.segmentSizeKB);
    job.encrypt = c.scramble;
    job.keyText = c.key;
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    const std::uint32_t count = job.segmentCount;
    // Division rounded up: 1025 bytes in 1 KB segments is (1025 + 1023) / 1024 = 2, while 1024
    // bytes stay at 1.
    EXPECT_EQ(count, (c.size + c.segmentSizeKB * kKB - 1) / (c.segmentSizeKB * kKB));

    // "datX" is the prefix made from "dat file.bin": its first four bytes, with the space turned
    // into X.
    armJoin(segmentOf("datX", 1), folder.file("rebuilt"));
    job.segmentBasePath =
        segmentBasePathOf(segmentOf("datX", count));  // any segment leads to the set
    // The join needs the same choice and key as the split, because applying the same key stream a
    // second time is what restores the bytes.
    job.encrypt = c.scramble;
    job.keyText = c.key;
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    // By now the join has pointed inputPath at the rebuilt file, whose name is the source's full
    // name and not the shortened prefix.
    EXPECT_EQ(job.inputPath, pathIn(folder.file("rebuilt"), "dat file.bin"));
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
    // Neither the split nor the join may leave a file open.
    EXPECT_EQ(platform.openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramRoundTrip, ::testing::ValuesIn(kRoundTrips));

class BatchFileRoundTrip : public EngineTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(BatchFileRoundTrip, RawSegmentsPutTogetherAreTheSource) {
    const RoundTrip& c = GetParam();
    settings.rebuildMethod = RebuildMethod::BatchFile;
    settings.useChecksum = c.checksum ? 1 : 0;
    const std::string source = makeSource("data.bin", c.size, 3);
    armSplit(source, c.segmentSizeKB);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    std::vector<std::vector<std::uint8_t>> parts;
    std::string names;
    for (std::uint32_t n = 1; n <= job.segmentCount; ++n) {
        parts.push_back(fileBytes(segmentOf("data", n)));
        if (n > 1) names += '+';
        names += segmentFileName("data", n);
    }
    // Equality here also shows that segments made for the batch file carry no header: any extra
    // byte would end up in the rebuilt file.
    EXPECT_EQ(testing::concatenated(parts), fileBytes(source));
    const auto script = fileBytes(pathIn(outputFolder(), "UnZarn.bat"));
    // Compares the whole script, so a line break at its end would fail as well. The segment names
    // stand without quotes because "data" holds no character that needs them.
    EXPECT_EQ(std::string(script.begin(), script.end()), "Copy /b " + names + " \"data.bin\"");
}

// The script copies segments as they are, so only unscrambled sets rebuild that way.
std::vector<RoundTrip> unscrambled() {
    std::vector<RoundTrip> cases;
    for (const RoundTrip& c : kRoundTrips) {
        if (!c.scramble) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BatchFileRoundTrip, ::testing::ValuesIn(unscrambled()));

}  // namespace
}  // namespace zarn
