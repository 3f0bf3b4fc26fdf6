/*
 * Tests how the work buffer gets its size and its memory. A pure sizing rule turns segment size,
 * memory mode and physical memory into a defined size, while the block really held is bounded by
 * the transfer limit. The fixture's platform can cap or fail allocations, which drives the halving
 * of the size and, when nothing is left to try, the end of the process. A buffer once held is kept
 * until it is released, so tests that want a new size release it first.
 */
#include "engine/work_buffer.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::Operation;

constexpr auto kMaximum = MemoryMode::Maximum;
constexpr auto kPhysical = MemoryMode::Physical;
constexpr auto kHalf = MemoryMode::Half;

// The size is the segment size times 1025: 512 gives 524800. From 4194304 KB on it is 4000000000
// instead, but just below that the 32-bit product wraps, as 4190212 * 1025 = 2^32 + 4 leaves 4.
// Physical and Half then cap the result at all or half of the memory, while Maximum ignores it:
// 682240000 stands with 536870912 bytes present.
TEST(WorkBufferSize, FollowsTheSizingRule) {
    struct Case {
        std::uint32_t segmentSizeKB;
        MemoryMode memoryMode;
        std::optional<std::uint64_t> physical;
        std::uint32_t size;
    } const cases[] = {
        {512, kMaximum, std::nullopt, 524800},
        {665600, kMaximum, 536870912, 682240000},
        {665600, kHalf, 536870912, 268435456},
        {665600, kPhysical, 536870912, 536870912},
        {512, kHalf, 536870912, 524800},
        {4190211, kMaximum, std::nullopt, 4294966275u},
        {4190212, kMaximum, std::nullopt, 4},  // the product wraps from here on
        {4194303, kMaximum, std::nullopt, 4193279},
        {4194304, kMaximum, std::nullopt, 4000000000u},
        {4927999, kMaximum, std::nullopt, 4000000000u},
        {4194304, kHalf, std::uint64_t{16} << 30, 4000000000u},
        {4194304, kHalf, std::uint64_t{4} << 30, 2147483648u},
        // A system that does not say how much memory it has caps nothing.
        {665600, kHalf, std::nullopt, 682240000},
        {665600, kPhysical, std::nullopt, 682240000},
        {1, kMaximum, std::nullopt, 1025},
        {0, kMaximum, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workBufferSizeFor(c.segmentSizeKB, c.memoryMode, c.physical), c.size)
            << c.segmentSizeKB << " KB, mode " << static_cast<std::uint32_t>(c.memoryMode);
    }
}

class WorkBufferTest : public EngineTest {};

TEST_F(WorkBufferTest, AllocatesABoundedBlockWhateverTheDefinedSize) {
    // The DVD preset with memory mode Maximum: four billion bytes defined, a few MiB held.
    platform.limitAllocationSize(kTransferBufferLimit + kWorkBufferSpare);
    // The limit leaves room for just the bounded block and its spare bytes, so a request for the
    // defined size would fail.
    ensureWorkBuffer(context, 4927999);
    ASSERT_TRUE(job.workBuffer);
    EXPECT_EQ(job.workBufferSize, 4000000000u);
    EXPECT_EQ(job.workBufferBytes, kTransferBufferLimit);
    // A single call shows that the bounded amount was asked for at once, not reached by failing
    // and halving.
    EXPECT_EQ(platform.calls(Operation::Allocate), 1u);

    releaseWorkBuffer(job);
    ensureWorkBuffer(context, 512);
    EXPECT_EQ(job.workBufferSize, 524800u);
    EXPECT_EQ(job.workBufferBytes, 524800u);
}

// Without a size argument the job's segment size counts. The second call would give 2 * 1025 =
// 2050 but finds a buffer and leaves it; that size appears only after the release.
TEST_F(WorkBufferTest, KeepsAnExistingBufferWhateverItsSize) {
    job.segmentSizeKB = 512;
    ensureWorkBuffer(context);
    job.segmentSizeKB = 2;
    ensureWorkBuffer(context);
    EXPECT_EQ(job.workBufferSize, 524800u);
    EXPECT_EQ(platform.calls(Operation::Allocate), 1u);
    releaseWorkBuffer(job);
    EXPECT_FALSE(job.workBuffer);
    ensureWorkBuffer(context);
    EXPECT_EQ(job.workBufferSize, 2050u);
}

// Halving is integer division: 1025 goes to 512, 256 and 128 after three failures, and 524800 to
// 65600.
TEST_F(WorkBufferTest, HalvesTheDefinedSizeAfterEachFailedAllocation) {
    struct Case {
        std::uint32_t segmentSizeKB;
        unsigned failures;
        std::uint32_t size;
    } const cases[] = {
        {512, 1, 262400},
        {512, 3, 65600},
        // Past the transfer limit a failed attempt still halves the defined size.
        {4194304, 1, 2000000000u},
        {4194304, 2, 1000000000u},
        {1, 3, 128},
    };
    for (const auto& c : cases) {
        // Each case needs a clean start: a leftover fault would add failures, and a buffer still
        // held would be kept with the previous case's size.
        platform.clearFaults();
        releaseWorkBuffer(job);
        platform.fail(Operation::Allocate, {.afterCalls = 0, .times = c.failures});
        ensureWorkBuffer(context, c.segmentSizeKB);
        ASSERT_TRUE(job.workBuffer);
        EXPECT_EQ(job.workBufferSize, c.size) << c.segmentSizeKB << " KB, " << c.failures;
        EXPECT_EQ(job.workBufferBytes, std::min<std::size_t>(c.size, kTransferBufferLimit));
    }
    // Failed attempts that end in a smaller buffer are not reported to the user.
    EXPECT_EQ(notices.count(), 0u);
}

TEST_F(WorkBufferTest, RealAllocationFailureRetriesWithSmallerBlocks) {
    // Nothing above 1000 bytes can be had: 1025 fails, 512 is taken.
    platform.limitAllocationSize(1000);
    ensureWorkBuffer(context, 1);
    ASSERT_TRUE(job.workBuffer);
    EXPECT_EQ(job.workBufferSize, 512u);
}

using WorkBufferDeathTest = WorkBufferTest;

TEST_F(WorkBufferDeathTest, NoMemoryAtAllEndsTheProcessWithTheMemoryCode) {
    // In this style GoogleTest runs the test anew in a child process instead of only forking,
    // which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform.fail(Operation::Allocate, {.afterCalls = 0, .times = testing::kEveryTime});
    job.quiet = true;  // shown in quiet mode too
    EXPECT_EXIT({ ensureWorkBuffer(context, 512); }, ::testing::ExitedWithCode(5),
                "endProcess: MemoryError");
}

TEST_F(WorkBufferDeathTest, NoMemoryShowsTheMemoryNoticeBeforeEnding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform.fail(Operation::Allocate, {.afterCalls = 0, .times = testing::kEveryTime});
    // The notice is shown in the child; it reports what it saw on stderr.
    notices.setOnShow([](const testing::ShownNotice& shown) {
        std::fprintf(stderr, "notice: %s|%d\n", shown.line2.c_str(), static_cast<int>(shown.mode));
    });
    // The pattern is a regular expression matched against the child's stderr, so the bar between
    // text and mode has to be escaped.
    EXPECT_EXIT(ensureWorkBuffer(context, 512), ::testing::ExitedWithCode(5),
                "notice: Memory Allocation Error\\|0");
}

TEST_F(WorkBufferDeathTest, HalvingStopsBelowOneHundredBytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The spare bytes count towards the limit as well, which is why even the 128-byte attempt
    // fails under a limit of 150.
    platform.limitAllocationSize(150);  // 100 + 64 would not fit either
    // 1025, 512, 256 and 128 fail; 64 is below the smallest size, so nothing is left.
    EXPECT_EXIT(ensureWorkBuffer(context, 1), ::testing::ExitedWithCode(5),
                "endProcess: MemoryError");
}

}  // namespace
}  // namespace zarn
