#include "app/terminal_progress.h"

#include <gtest/gtest.h>

#include "app/metered_platform.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

TEST(TerminalProgress, PercentFollowsThePhase) {
    struct Case {
        std::uint32_t phase;
        std::uint32_t percent;
    } const cases[] = {{0, 0}, {10, 0}, {11, 0}, {100, 0}, {133, 33}, {199, 99}, {200, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(percentDone(c.phase), c.percent) << c.phase;
}

TEST(TerminalProgress, RatesUseUnitsOf1024) {
    struct Case {
        std::uint64_t bytes;
        std::uint64_t milliseconds;
        const char* text;
    } const cases[] = {
        {0, 0, "0 B/s"},
        {512, 1000, "512 B/s"},
        {1536, 1000, "1.5 KB/s"},
        {10 * 1024 * 1024, 2000, "5.0 MB/s"},
        {3ull << 30, 1000, "3.0 GB/s"},
        {1023, 1000, "1023 B/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rateText(c.bytes, c.milliseconds), c.text);
}

TEST(TerminalProgress, TheLineShowsPercentSegmentAndRate) {
    ProgressReading reading;
    reading.phase = 145;
    reading.segment = 2;
    reading.segmentCount = 4;
    reading.bytesWritten = 2 * 1024 * 1024;
    reading.elapsedMilliseconds = 1000;
    EXPECT_EQ(progressLineText(reading), " 45%  segment 2 of 4  2.0 MB/s");

    // Before the first segment (the checksum pass) there is no segment to name.
    reading.phase = 11;
    reading.segment = 0;
    reading.bytesWritten = 0;
    EXPECT_EQ(progressLineText(reading), "  0%  0 B/s");
}

TEST(MeteredPlatform, TellsTheSegmentNumberOfAPath) {
    struct Case {
        const char* path;
        std::uint32_t number;
    } const cases[] = {
        {"/out/repo0001.zrn", 1}, {"/out/repo0042.ZRN", 42}, {"0007.zrn", 7},
        {"/out/repoabcd.zrn", 0}, {"/out/report.doc", 0},    {".zrn", 0},
        {"/out/UnZarn.bat", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentNumberOfPath(c.path), c.number) << c.path;
}

TEST(MeteredPlatform, CountsTheBytesWrittenAndTheLastSegmentTouched) {
    testing::TempFolder temp;
    testing::FailingPlatform inner;
    MeteredPlatform metered(inner);
    const std::string source = temp.file("source.bin");
    testing::writeBytes(source, testing::patternBytes(5000, 2));

    {
        auto out =
            metered.createFile(temp.file("repo0003.zrn"), CreateAccess::Write, kAttributeNormal);
        ASSERT_NE(out, nullptr);
        const std::vector<std::uint8_t> header(8, 'Z');
        EXPECT_EQ(out->writeFrom(header), 8u);
        auto in = metered.openForReading(source, Sharing::OthersMayRead);
        ASSERT_NE(in, nullptr);
        std::vector<std::uint8_t> scratch(1024);
        EXPECT_EQ(metered.moveData(*in, *out, 5000, scratch), 5000u);
    }

    EXPECT_EQ(metered.bytesWritten(), 5008u);
    EXPECT_EQ(metered.segmentNumber(), 3u);
    EXPECT_EQ(testing::readBytes(temp.file("repo0003.zrn")).size(), 5008u);
    EXPECT_EQ(inner.openFiles(), 0);
}

}  // namespace
}  // namespace zarn
