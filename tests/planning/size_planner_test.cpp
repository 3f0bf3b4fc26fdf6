#include "planning/size_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarn {
namespace {

// Whatever the request, the plan's count of segments holds the whole file, and the
// segments it needs can be named with four-digit numbers.
void expectSoundPlan(std::uint64_t fileSize, const SizePlan& plan) {
    const std::uint64_t needed = segmentsFor(fileSize, plan.segmentSizeKB);
    EXPECT_GE(plan.segmentSizeKB, 1u) << fileSize;
    EXPECT_GE(plan.segmentCount, 1u) << fileSize;
    EXPECT_LE(plan.segmentCount, kMaxPlannedCount) << fileSize;
    EXPECT_LE(needed, plan.segmentCount) << fileSize;
    EXPECT_LE(needed, kMaxSegments) << fileSize;
}

struct SizeCase {
    std::uint64_t fileSize;
    std::uint32_t requestedKB;
    std::uint32_t count;
    std::uint32_t finalKB;
    std::uint64_t needed;
};

const SizeCase kSizeCases[] = {
    {10'000'000, 900, 11, 888, 11},
    {5'368'709'120, 1400, 3745, 1400, 3745},
    {5'000'000'000, 1400, 3488, 1400, 3488},
    {9'300'000'000, 900, 5046, 1800, 5046},  // doubled once
    {3'000'000'000, 100001, 30, 97657, 30},  // prescaled divisor
    {500'000, 512, 1, 489, 1},
    {1'000, 900, 1, 1, 1},
    {0, 512, 1, 1, 0},
    {0, 0, 1, 1, 0},
    {20'480'000, 2, 5001, 4, 5000},            // exactly 10000 at first: doubled
    {70'314'547'226, 76127, 903, 76043, 903},  // prescaled estimate 902, exact 901
    {10'240, 2, 6, 2, 5},                      // exact multiple: one more than needed
    {10'000'000, 0, 4883, 2, 4883},            // 0 KB is raised to 2
    {10'000'000, 1, 4883, 2, 4883},
    // 9999 segments of 2 KB plus one more: the plan's 10000 segments of 2 KB would
    // name a segment 10000, so the size is raised.
    {20'479'999, 2, 10000, 3, 6667},
    {20'478'977, 2, 10000, 3, 6667},
    {4'398'046'511'104, 1400, 5991, 716904, 5991},  // 4 TiB: no extra segment
};

TEST(PlanFromSize, GivesTheCountAndTheEvenedOutSize) {
    for (const auto& c : kSizeCases) {
        const SizePlan plan = planFromSize(c.fileSize, c.requestedKB, 123);
        EXPECT_EQ(plan.segmentCount, c.count) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(segmentsFor(c.fileSize, plan.segmentSizeKB), c.needed) << c.fileSize;
        EXPECT_GT(std::uint64_t{plan.segmentCount} * plan.segmentSizeKB * 1024, c.fileSize);
        // The size field keeps the request (raised to 2); the evened-out size is not shown.
        EXPECT_EQ(plan.takenRequest, std::max(c.requestedKB, 2u));
        expectSoundPlan(c.fileSize, plan);
    }
}

TEST(PlanFromSize, ShowsARaisedSizeOnlyWhenItDiffersFromTheOldOne) {
    struct Case {
        std::uint32_t requestedKB;
        std::uint32_t oldKB;
        std::optional<std::uint32_t> shown;
    };
    const Case cases[] = {
        {0, 900, 2}, {1, 900, 2}, {0, 2, std::nullopt}, {900, 900, std::nullopt}, {900, 512, 900},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planFromSize(10'000'000, c.requestedKB, c.oldKB).takenRequest, c.shown)
            << c.requestedKB << " after " << c.oldKB;
    }
}

struct CountCase {
    std::uint64_t fileSize;
    std::uint32_t requestedCount;
    std::uint32_t count;
    std::uint32_t finalKB;
};

const CountCase kCountCases[] = {
    {602'711, 327, 327, 2},  // 295 of the 327 segments are needed
    {10'000'000, 0, 2, 4883},
    {10'000'000, 1, 1, 9766},
    {1'000, 1, 1, 1},
    {10'000'000, 10000, 10000, 1},
    {10'000'000, 10001, 10000, 1},
    {10'000'000, 0xFFFFFFFFu, 10000, 1},
    {0, 5, 5, 1},
    // 19999 KB in 10000 segments would give 2 KB, which needs 10000 segments.
    {20'478'976, 10000, 10000, 3},
    {20'479'999, 10000, 10000, 3},
    {20'477'952, 10000, 10000, 2},  // exactly 9999 segments of 2 KB: fits
    {1'000'000'000, 10000, 10000, 98},
    // Just below 4 TiB in one segment: 2^32 KB does not fit 32 bits, and the largest
    // size is 1023 bytes short, so the count shows the two segments the file needs.
    {(std::uint64_t{1} << 42) - 1, 1, 2, 0xFFFFFFFFu},
    {(std::uint64_t{1} << 42) - 1024, 1, 1, 0xFFFFFFFFu},
};

TEST(PlanFromCount, GivesTheSizeThatCutsTheFileIntoThatMany) {
    for (const auto& c : kCountCases) {
        const SizePlan plan = planFromCount(c.fileSize, c.requestedCount, c.requestedCount);
        EXPECT_EQ(plan.segmentCount, c.count) << c.fileSize << " in " << c.requestedCount;
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB) << c.fileSize << " in " << c.requestedCount;
        EXPECT_LE(segmentsFor(c.fileSize, plan.segmentSizeKB), kMaxSegments);
        // A count that was not changed is not shown again.
        EXPECT_EQ(plan.takenRequest.has_value(), c.count != c.requestedCount) << c.fileSize;
        if (plan.takenRequest) {
            EXPECT_EQ(*plan.takenRequest, c.count);
        }
    }
}

TEST(PlanFromCount, ShowsTheCountWhenItDiffersFromTheOldOne) {
    const SizePlan plan = planFromCount(10'000'000, 0, 7);
    EXPECT_EQ(plan.segmentCount, 2u);
    EXPECT_EQ(plan.takenRequest, 2u);
    EXPECT_EQ(planFromCount(10'000'000, 7, 5).takenRequest, 7u);
    EXPECT_EQ(planFromCount(10'000'000, 7, 7).takenRequest, std::nullopt);
}

// Files far beyond 4 TiB: every call must end, with a plan as sound as 32-bit sizes
// allow.
TEST(HugeFiles, PlansEndAndHoldTheFileWhereSizesAllow) {
    const std::uint64_t sizes[] = {
        std::uint64_t{1} << 42,
        std::uint64_t{1} << 50,
        std::uint64_t{1} << 54,
        std::uint64_t{1} << 55,
        // The largest file that 9999 segments of the largest size hold.
        std::uint64_t{9999} * 0xFFFFFFFFu * 1024,
    };
    for (const std::uint64_t fileSize : sizes) {
        for (const std::uint32_t requested : {2u, 1400u, 100000u, 0x80000000u, 0xFFFFFFFFu}) {
            expectSoundPlan(fileSize, planFromSize(fileSize, requested, 0));
        }
        for (const std::uint32_t requested : {1u, 2u, 9999u, 10000u}) {
            expectSoundPlan(fileSize, planFromCount(fileSize, requested, 0));
        }
    }
}

TEST(HugeFiles, TooLargeForAnySizeGetTheLargestSize) {
    for (const std::uint64_t fileSize :
         {std::uint64_t{1} << 60, UINT64_MAX, std::uint64_t{9999} * 0xFFFFFFFFu * 1024 + 1}) {
        for (const std::uint32_t requested : {2u, 0xFFFFFFFFu}) {
            const SizePlan plan = planFromSize(fileSize, requested, 0);
            EXPECT_EQ(plan.segmentSizeKB, 0xFFFFFFFFu) << fileSize;
            EXPECT_EQ(plan.segmentCount, kMaxPlannedCount) << fileSize;
        }
        EXPECT_EQ(planFromCount(fileSize, 3, 0).segmentSizeKB, 0xFFFFFFFFu) << fileSize;
    }
}

TEST(Presets, TableHoldsTheMediaInListOrder) {
    ASSERT_EQ(kPresets.size(), 19u);
    EXPECT_EQ(kPresets[0].listText, "Manual");
    EXPECT_EQ(kPresets[0].storedKB, 0u);
    EXPECT_EQ(kPresets[1].listText, "EMail");
    EXPECT_EQ(kPresets[3].listText, "Sup Flop");
    EXPECT_EQ(kPresets[3].storedKB, 122000u);  // larger than the next one: not sorted
    EXPECT_EQ(kPresets[4].storedKB, 102000u);
    EXPECT_EQ(kPresets[17].listText, "Flash 1024");
    EXPECT_EQ(kPresets[18].listText, "DVD");
}

struct PresetCase {
    std::uint64_t fileSize;
    std::uint32_t index;
    std::uint32_t size;
    bool countSetToOne;
};

TEST(PresetSize, GivesThePresetOrTheFileSizeForSmallFiles) {
    const PresetCase cases[] = {
        {2'000'000, 1, 899, false},
        {920'576, 1, 899, false},  // exactly 899 KB: still the preset
        {920'575, 1, 898, true},
        {500'000, 1, 488, true},
        {700, 1, 0, true},  // below 1 KB: no size
        {0, 2, 0, true},
        {10'000'000'000, 18, 4'927'999, false},
        {10'000'000'000, 2, 1399, false},
        {10'000'000'000, 3, 121'999, false},
        {10'000'000'000, 17, 972'799, false},
        {10'000'000'000, 0, 0, false},   // Manual
        {10'000'000'000, 19, 0, false},  // past the table
    };
    for (const auto& c : cases) {
        const PresetPlan plan = presetSize(c.fileSize, c.index);
        EXPECT_EQ(plan.segmentSizeKB, c.size) << c.fileSize << " preset " << c.index;
        EXPECT_EQ(plan.oneSegment, c.countSetToOne) << c.fileSize << " preset " << c.index;
    }
}

TEST(PresetSize, EveryPresetPlansASoundSplit) {
    for (std::uint32_t index = 1; index < kPresetCount; ++index) {
        for (const std::uint64_t fileSize :
             {std::uint64_t{1} << 20, std::uint64_t{5'368'709'120}, std::uint64_t{1} << 45}) {
            const std::uint32_t size = presetSize(fileSize, index).segmentSizeKB;
            if (size == 0) continue;
            expectSoundPlan(fileSize, planFromSize(fileSize, size, 0));
        }
    }
}

}  // namespace
}  // namespace zarn
