#include "engine/job_progress.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zarn {
namespace {

// A split of four segments: the phase shows 120, 145, 170 and 195 for them in turn, while
// each holds a quarter of the data.
TEST(JobProgressPercent, BytesMoveTheValueAcrossEachSegmentsSpan) {
    constexpr std::uint64_t kTotal = 4'700'000'000ull * 4;
    struct Case {
        std::uint32_t phase;
        std::uint64_t bytesMoved;
        std::uint32_t percent;
    } const cases[] = {
        {11, 0, 0},                 // opening steps: nothing yet
        {120, 0, 0},                // no data moved yet: the start of segment 1's span
        {120, kTotal / 8, 10},      // half of segment 1
        {120, kTotal / 4 - 1, 19},  // all but its last byte
        {145, kTotal / 4, 25},      // segment 2 begins where segment 1 ended
        {145, kTotal * 3 / 8, 35},  // half of it
        {195, kTotal * 7 / 8, 85},  // half of the last
        {195, kTotal, 95},          // every byte in: the phase again
        {199, kTotal, 99},          // the end steps move the phase alone
        {200, kTotal, 100},
    };
    for (const Case& c : cases) {
        const JobProgressReading reading{.phase = c.phase,
                                         .segment = 0,
                                         .segmentCount = 4,
                                         .bytesMoved = c.bytesMoved,
                                         .bytesTotal = kTotal};
        EXPECT_EQ(percentDone(reading), c.percent) << c.phase << " " << c.bytesMoved;
    }
}

// What the worker has not told yet, or a count that lags behind the bytes (a parallel
// split whose later segments finish first), leaves the value within the segment's span.
TEST(JobProgressPercent, WithoutTotalsOrAheadOfTheSegmentTheValueStaysInTheSpan) {
    struct Case {
        JobProgressReading reading;
        std::uint32_t percent;
    } const cases[] = {
        {{.phase = 150, .segmentCount = 1, .bytesMoved = 10, .bytesTotal = 0}, 50},
        {{.phase = 150, .segmentCount = 0, .bytesMoved = 10, .bytesTotal = 100}, 50},
        {{.phase = 120, .segmentCount = 4, .bytesMoved = 90, .bytesTotal = 100}, 20},
        {{.phase = 170, .segmentCount = 4, .bytesMoved = 10, .bytesTotal = 100}, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentDone(c.reading), c.percent) << c.reading.phase;
}

// Where one measure of a job hands over to the next (the data's bytes to the volumes'
// phase, a set's check to its join), the shown value stays put until the new measure
// passes it; a new job starts from 0 again.
TEST(JobProgressShown, NeverMovesBackWithinAJob) {
    constexpr std::uint64_t kTotal = 1'000'000;
    struct Step {
        std::uint32_t phase;
        std::uint64_t bytesMoved;
        std::uint32_t percentDone;
        std::uint32_t shown;
    } const steps[] = {
        {197, kTotal, 97, 97},  // every byte in: the phase alone
        {189, kTotal, 89, 97},  // the volumes' own count starts lower
        {195, kTotal, 95, 97}, {198, kTotal, 98, 98},
        {128, kTotal, 28, 98},  // a second part that starts lower
    };
    ShownProgress shown;
    for (const Step& step : steps) {
        JobProgressReading reading;
        reading.phase = step.phase;
        reading.segment = 4;
        reading.segmentCount = 4;
        reading.bytesMoved = step.bytesMoved;
        reading.bytesTotal = kTotal;
        EXPECT_EQ(percentDone(reading), step.percentDone) << step.phase;
        EXPECT_EQ(shown.update(reading), step.shown) << step.phase;
    }
    shown.reset();
    JobProgressReading start;
    start.phase = 120;
    EXPECT_EQ(shown.update(start), 20u);
}

}  // namespace
}  // namespace zarn
