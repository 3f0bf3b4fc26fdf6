#include "planning/size_planner.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include "support/fake_ports.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zarn {
namespace {

// A window whose fields start with the given texts; writesTo counts only the writes
// the planner makes afterwards.
class FieldWindow final : public testing::FakeWindow {
public:
    void preset(int id, const std::string& text) {
        setItemText(id, text);
        ++presetWrites_[id];
    }
    [[nodiscard]] int writesTo(int id) const {
        const auto it = presetWrites_.find(id);
        return static_cast<int>(textHistory(id).size()) -
               (it == presetWrites_.end() ? 0 : it->second);
    }

private:
    std::map<int, int> presetWrites_;
};

struct Plan {
    std::uint64_t fileSize = 0;
    std::uint32_t segmentSizeKB = 0;
    std::uint32_t segmentCount = 0;

    PlanningFields fields() { return {fileSize, segmentSizeKB, segmentCount}; }
};

// Whatever the request, the plan's count of segments holds the whole file, and the
// segments it needs can be named with four-digit numbers.
void expectSoundPlan(const Plan& plan) {
    const std::uint64_t needed = segmentsNeeded(plan.fileSize, plan.segmentSizeKB);
    EXPECT_GE(plan.segmentSizeKB, 1u) << plan.fileSize;
    EXPECT_GE(plan.segmentCount, 1u) << plan.fileSize;
    EXPECT_LE(plan.segmentCount, kMaxPlannedCount) << plan.fileSize;
    EXPECT_LE(needed, plan.segmentCount) << plan.fileSize;
    EXPECT_LE(needed, kMaxSegments) << plan.fileSize;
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

TEST(CountFromSize, PlansWithoutAWindow) {
    for (const auto& c : kSizeCases) {
        Plan plan{c.fileSize, c.requestedKB, 0};
        const std::uint32_t returned = countFromSize(plan.fields(), nullptr);
        EXPECT_EQ(plan.segmentCount, c.count) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(returned, c.finalKB) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(segmentsNeeded(plan.fileSize, plan.segmentSizeKB), c.needed) << c.fileSize;
        EXPECT_GT(std::uint64_t{plan.segmentCount} * plan.segmentSizeKB * 1024, plan.fileSize);
        expectSoundPlan(plan);
    }
}

TEST(CountFromSize, ReadsTheSizeFieldAndShowsTheCount) {
    for (const auto& c : kSizeCases) {
        FieldWindow window;
        window.preset(kSizeField, std::to_string(c.requestedKB));
        Plan plan{c.fileSize, 123, 77};
        countFromSize(plan.fields(), &window);
        EXPECT_EQ(plan.segmentCount, c.count) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB) << c.fileSize << " at " << c.requestedKB;
        EXPECT_EQ(window.itemText(kCountField), std::to_string(c.count));
        // The field keeps the request (raised to 2); the evened-out size is not shown.
        EXPECT_EQ(window.itemText(kSizeField), std::to_string(std::max(c.requestedKB, 2u)));
    }
}

TEST(CountFromSize, RewritesARaisedSizeOnlyWhenItDiffersFromTheOldOne) {
    struct Case {
        const char* fieldText;
        std::uint32_t oldKB;
        int sizeWrites;
    };
    const Case cases[] = {
        {"", 900, 1}, {"abc", 900, 1}, {"1", 900, 1},   {"0", 2, 0},
        {"", 2, 0},   {"900", 900, 0}, {"900", 512, 1},
    };
    for (const auto& c : cases) {
        FieldWindow window;
        window.preset(kSizeField, c.fieldText);
        Plan plan{10'000'000, c.oldKB, 2};
        countFromSize(plan.fields(), &window);
        EXPECT_EQ(window.writesTo(kSizeField), c.sizeWrites) << "'" << c.fieldText << "'";
        const std::uint32_t requested = std::max(fieldNumber(window, kSizeField), 2u);
        EXPECT_EQ(window.itemText(kSizeField),
                  c.sizeWrites > 0 ? std::to_string(requested) : std::string(c.fieldText));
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

TEST(SizeFromCount, PlansWithoutAWindow) {
    for (const auto& c : kCountCases) {
        Plan plan{c.fileSize, 5, c.requestedCount};
        const std::uint32_t returned = sizeFromCount(plan.fields(), nullptr);
        EXPECT_EQ(plan.segmentCount, c.count) << c.fileSize << " in " << c.requestedCount;
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB) << c.fileSize << " in " << c.requestedCount;
        EXPECT_EQ(returned, c.finalKB);
        EXPECT_LE(segmentsNeeded(plan.fileSize, plan.segmentSizeKB), kMaxSegments);
    }
}

TEST(SizeFromCount, ReadsTheCountFieldAndNeverWritesTheSize) {
    for (const auto& c : kCountCases) {
        FieldWindow window;
        window.preset(kCountField, std::to_string(c.requestedCount));
        window.preset(kSizeField, "900");
        Plan plan{c.fileSize, 900, c.requestedCount};
        sizeFromCount(plan.fields(), &window);
        EXPECT_EQ(plan.segmentCount, c.count);
        EXPECT_EQ(plan.segmentSizeKB, c.finalKB);
        EXPECT_EQ(window.itemText(kCountField), std::to_string(c.count));
        EXPECT_EQ(window.writesTo(kSizeField), 0);
        // A count that was not changed is not written back.
        EXPECT_EQ(window.writesTo(kCountField), c.count == c.requestedCount ? 0 : 1);
    }
}

TEST(SizeFromCount, AnEmptyCountFieldReadsAsZero) {
    FieldWindow window;
    Plan plan{10'000'000, 900, 7};
    sizeFromCount(plan.fields(), &window);
    EXPECT_EQ(plan.segmentCount, 2u);
    EXPECT_EQ(window.itemText(kCountField), "2");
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
            Plan plan{fileSize, requested, 0};
            countFromSize(plan.fields(), nullptr);
            expectSoundPlan(plan);
        }
        for (const std::uint32_t requested : {1u, 2u, 9999u, 10000u}) {
            Plan plan{fileSize, 0, requested};
            sizeFromCount(plan.fields(), nullptr);
            expectSoundPlan(plan);
        }
    }
}

TEST(HugeFiles, TooLargeForAnySizeGetTheLargestSize) {
    for (const std::uint64_t fileSize :
         {std::uint64_t{1} << 60, UINT64_MAX, std::uint64_t{9999} * 0xFFFFFFFFu * 1024 + 1}) {
        for (const std::uint32_t requested : {2u, 0xFFFFFFFFu}) {
            Plan plan{fileSize, requested, 0};
            EXPECT_EQ(countFromSize(plan.fields(), nullptr), 0xFFFFFFFFu) << fileSize;
            EXPECT_EQ(plan.segmentCount, kMaxPlannedCount) << fileSize;
        }
        Plan plan{fileSize, 0, 3};
        EXPECT_EQ(sizeFromCount(plan.fields(), nullptr), 0xFFFFFFFFu) << fileSize;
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
        Plan plan{c.fileSize, 900, 2};
        EXPECT_EQ(presetSize(plan.fields(), nullptr, c.index), c.size)
            << c.fileSize << " preset " << c.index;

        FieldWindow window;
        window.preset(kCountField, "2");
        EXPECT_EQ(presetSize(plan.fields(), &window, c.index), c.size);
        EXPECT_EQ(window.itemText(kCountField), c.countSetToOne ? "1" : "2")
            << c.fileSize << " preset " << c.index;
        EXPECT_EQ(window.writesTo(kSizeField), 0);
        // The planner fields are left to the caller.
        EXPECT_EQ(plan.segmentSizeKB, 900u);
        EXPECT_EQ(plan.segmentCount, 2u);
    }
}

TEST(PresetSize, EveryPresetPlansASoundSplit) {
    for (std::uint32_t index = 1; index < kPresetCount; ++index) {
        for (const std::uint64_t fileSize :
             {std::uint64_t{1} << 20, std::uint64_t{5'368'709'120}, std::uint64_t{1} << 45}) {
            Plan plan{fileSize, 0, 0};
            const std::uint32_t size = presetSize(plan.fields(), nullptr, index);
            if (size == 0) continue;
            plan.segmentSizeKB = size;
            countFromSize(plan.fields(), nullptr);
            expectSoundPlan(plan);
        }
    }
}

}  // namespace
}  // namespace zarn
