/*
 * Pins the exact texts a job shows on the terminal while it runs: a percentage from a phase
 * number, a transfer rate, a duration and the progress line that joins them. Fixed readings go in
 * and whole strings are compared, so padding and rounding count too. No clock or terminal is
 * involved.
 */
#include "app/terminal_progress.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// Phases up to 100 give 0; above that it is the phase less 100, so 133 gives 33.
TEST(TerminalProgress, PercentFollowsThePhase) {
    struct Case {
        std::uint32_t phase;
        std::uint32_t percent;
    } const cases[] = {{0, 0}, {10, 0}, {11, 0}, {100, 0}, {133, 33}, {199, 99}, {200, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(percentDone(JobProgressReading{.phase = c.phase}), c.percent) << c.phase;
}

// 10 MiB in 2000 ms is 5.0 MB/s; zero bytes in zero milliseconds must still give a rate.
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

// The percentage comes from the phase, not the bytes: 10 MiB of 10 GiB is about 0.1%, yet phase
// 101 shows 1%. A part second left counts up: 922 MiB at 2116 MiB/s is 0.44 s, shown as 0:01.
TEST(TerminalProgress, TheLineShowsPercentBytesRateAndTimeLeft) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::uint32_t phase;
        std::uint64_t moved;
        std::uint64_t total;
        std::uint64_t milliseconds;
        const char* line;
    } const cases[] = {
        {"running", 178, 3174 * kMiB, 4096 * kMiB, 1500,
         " 78%  3.1 of 4.0 GiB  2.1 GB/s  0:01 left"},
        {"small", 150, 1536, 3000, 1000, " 50%  1.5 of 2.9 KiB  1.5 KB/s  0:01 left"},
        {"long", 101, 10 * kMiB, 10240 * kMiB, 10000,
         "  1%  10.0 MiB of 10.0 GiB  1.0 MB/s  2:50:30 left"},
        {"done", 200, 3 * kMiB, 3 * kMiB, 2000, "100%  3.0 of 3.0 MiB  1.5 MB/s"},
        // Before the first byte (the checksum pass) nothing tells the time left; before
        // the total is known, nothing the bytes.
        {"nothing moved", 11, 0, 4096 * kMiB, 500, "  0%  0 B of 4.0 GiB  0 B/s"},
        {"no total", 130, 5 * kMiB, 0, 500, " 30%  10.0 MB/s"},
    };
    for (const auto& c : cases) {
        ProgressReading reading;
        reading.phase = c.phase;
        reading.bytesMoved = c.moved;
        reading.bytesTotal = c.total;
        reading.elapsedMilliseconds = c.milliseconds;
        EXPECT_EQ(progressLineText(reading), c.line) << c.name;
    }
}

// 3723 is 3600 + 2 * 60 + 3; minutes are padded to two digits only after hours.
TEST(TerminalProgress, DurationsShowHoursOnlyWhenThereAreAny) {
    EXPECT_EQ(durationText(0), "0:00");
    EXPECT_EQ(durationText(59), "0:59");
    EXPECT_EQ(durationText(750), "12:30");
    EXPECT_EQ(durationText(3723), "1:02:03");
}

}  // namespace
}  // namespace zarn
