#include "engine/split_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

constexpr std::uint64_t kKB = 1024;

// What a split decides from its request and the settings alone, before a file is touched.
TEST(SplitPlanTest, DecidesSizesPassesAndVolumesFromTheRequest) {
    struct Case {
        const char* what;
        std::uint64_t fileSize;
        std::uint32_t segmentSizeKB;
        bool promptPerSegment;
        RebuildMethod method;
        std::uint32_t useChecksum;
        std::uint32_t recoveryVolumes;
        std::size_t nameLength;
        // Expected:
        std::uint32_t segmentSizeKBOut;
        std::uint32_t segmentCount;
        std::uint32_t bufferSizeKB;
        SourcePass checksum;
        SourcePass record;
        bool askWithoutVolumes;
        bool volumes;
        std::uint64_t volumeSliceBytes;
    } const cases[] = {
        {"two and a half segments", 10 * kKB, 4, false, RebuildMethod::Program, 1, 0, 10, 4, 3, 4,
         SourcePass::Alongside, SourcePass::Alongside, false, true, 652 + 4 * kKB},
        // One segment: the reader derives the size from segment 1's length, 3652 bytes.
        {"one segment", 3000, 100, false, RebuildMethod::Program, 1, 0, 10, 100, 1, 3,
         SourcePass::Alongside, SourcePass::Alongside, false, true, 652 + 3000},
        {"checksum off", 10 * kKB, 4, false, RebuildMethod::Program, 0, 0, 10, 4, 3, 4,
         SourcePass::None, SourcePass::None, false, true, 652 + 4 * kKB},
        // No header to hold the checksum: it comes first, and no record is written.
        {"batch file", 10 * kKB, 4, false, RebuildMethod::BatchFile, 1, 0, 10, 4, 3, 4,
         SourcePass::First, SourcePass::None, false, true, 4 * kKB},
        // A medium per segment reads both first, asks about the volumes, makes none.
        {"medium per segment", 10 * kKB, 4, true, RebuildMethod::Program, 1, 2, 10, 4, 3, 4,
         SourcePass::First, SourcePass::First, true, false, 652 + 4 * kKB},
        {"medium per segment, no volumes asked for", 10 * kKB, 4, true, RebuildMethod::Program, 1,
         0, 10, 4, 3, 4, SourcePass::First, SourcePass::First, false, false, 652 + 4 * kKB},
        // A name too long for the record's field leaves the record out.
        {"long name", 10 * kKB, 4, false, RebuildMethod::Program, 1, 0, 256, 4, 3, 4,
         SourcePass::Alongside, SourcePass::None, false, true, 652 + 4 * kKB},
        // More than 9999 segments: the size grows to the smallest that fits.
        {"too many segments", 10000 * kKB, 1, false, RebuildMethod::Program, 0, 0, 10, 2, 5000, 2,
         SourcePass::None, SourcePass::None, false, true, 652 + 2 * kKB},
        {"empty source", 0, 4, false, RebuildMethod::Program, 0, 0, 10, 4, 0, 4, SourcePass::None,
         SourcePass::None, false, true, 652},
    };
    for (const Case& c : cases) {
        SettingsRecord settings;
        settings.rebuildMethod = c.method;
        settings.useChecksum = c.useChecksum;
        settings.recoveryVolumes = c.recoveryVolumes;
        const std::string name(c.nameLength, 'n');
        const std::optional<SplitPlan> plan =
            planSplit({c.fileSize, c.segmentSizeKB, c.promptPerSegment, name}, settings);
        ASSERT_TRUE(plan) << c.what;
        EXPECT_EQ(plan->segmentSizeKB, c.segmentSizeKBOut) << c.what;
        EXPECT_EQ(plan->segmentBytes, std::uint64_t{c.segmentSizeKBOut} * kKB) << c.what;
        EXPECT_EQ(plan->segmentCount, c.segmentCount) << c.what;
        EXPECT_EQ(plan->bufferSizeKB, c.bufferSizeKB) << c.what;
        EXPECT_EQ(plan->checksum, c.checksum) << c.what;
        EXPECT_EQ(plan->integrityRecord, c.record) << c.what;
        EXPECT_EQ(plan->askWithoutVolumes, c.askWithoutVolumes) << c.what;
        EXPECT_EQ(plan->volumes, c.volumes) << c.what;
        EXPECT_EQ(plan->volumeSliceBytes, c.volumeSliceBytes) << c.what;
        EXPECT_EQ(plan->keepsFirstOpen(),
                  c.checksum == SourcePass::Alongside || c.record == SourcePass::Alongside)
            << c.what;
    }
}

TEST(SplitPlanTest, ASourceNoSetCanHoldIsRefused) {
    const SettingsRecord settings;
    // 9999 segments of the largest 32-bit size in KB hold about 2^55 bytes.
    EXPECT_FALSE(planSplit({std::uint64_t{1} << 60, 100000, false, "big"}, settings));
}

}  // namespace
}  // namespace zarn
