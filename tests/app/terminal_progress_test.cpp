/*
 * Checks the arithmetic and layout of the progress line: percent from the job's phase, rate from
 * bytes and milliseconds, and the text that joins them with the segment position.
 */
#include "app/terminal_progress.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// Phases up to 100 all read as 0 percent; above that the percent is the phase less 100, so 133
// gives 33 and 200 gives 100.
TEST(TerminalProgress, PercentFollowsThePhase) {
    struct Case {
        std::uint32_t phase;
        std::uint32_t percent;
    } const cases[] = {{0, 0}, {10, 0}, {11, 0}, {100, 0}, {133, 33}, {199, 99}, {200, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(percentDone(JobProgressReading{.phase = c.phase}), c.percent) << c.phase;
}

// Zero elapsed time must give "0 B/s" instead of a division by zero. Plain bytes carry no decimal,
// larger units one: 10 MiB in 2000 ms is 5.0 MB/s.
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
    reading.bytesMoved = 2 * 1024 * 1024;
    reading.elapsedMilliseconds = 1000;
    EXPECT_EQ(progressLineText(reading), " 45%  segment 2 of 4  2.0 MB/s");

    // Before the first segment (the checksum pass) there is no segment to name.
    reading.phase = 11;
    // segmentCount is still 4, so it is segment 0 alone that drops the "segment" part.
    reading.segment = 0;
    reading.bytesMoved = 0;
    EXPECT_EQ(progressLineText(reading), "  0%  0 B/s");
}

}  // namespace
}  // namespace zarn
