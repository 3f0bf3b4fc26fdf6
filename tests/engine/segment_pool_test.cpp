#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/segment_pool.h"
#include "support/failing_platform.h"

namespace zarn {
namespace {

// What the pool shows as segments finish, whatever order the threads finish them in.
class SegmentPoolTest : public ::testing::Test {
protected:
    std::vector<std::uint32_t> shownNumbers() {
        const std::lock_guard lock(mutex);
        return shown;
    }

    testing::FailingPlatform platform;
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::uint32_t> shown;
    SegmentPool::OnOldest record = [this](std::uint32_t number) {
        const std::lock_guard lock(mutex);
        shown.push_back(number);
    };
};

// A later segment that finishes first leaves the earlier one shown while it moves; once
// both are in, the last handed over is shown, not the last to finish.
TEST_F(SegmentPoolTest, OnceAllAreInTheLastHandedOverIsShown) {
    SegmentPool pool(platform, 2, 4096, record);
    ASSERT_EQ(pool.threadCount(), 2u);
    std::promise<void> secondDone;
    std::shared_future<void> secondIn = secondDone.get_future().share();
    ASSERT_TRUE(pool.waitForRoom(1));
    pool.handOver(1, [secondIn](std::span<std::uint8_t>) {
        secondIn.wait();
        return true;
    });
    ASSERT_TRUE(pool.waitForRoom(2));
    pool.handOver(2, [&secondDone](std::span<std::uint8_t>) {
        secondDone.set_value();
        return true;
    });
    EXPECT_TRUE(pool.finish());
    EXPECT_EQ(shownNumbers(), (std::vector<std::uint32_t>{1, 2}));
}

// Segments finishing in order show each in turn, each once.
TEST_F(SegmentPoolTest, InOrderEachSegmentIsShownOnce) {
    SegmentPool pool(platform, 1, 4096, record);
    ASSERT_EQ(pool.threadCount(), 1u);
    for (std::uint32_t number = 1; number <= 3; ++number) {
        ASSERT_TRUE(pool.waitForRoom(number));
        pool.handOver(number, [](std::span<std::uint8_t>) { return true; });
    }
    EXPECT_TRUE(pool.finish());
    EXPECT_EQ(shownNumbers(), (std::vector<std::uint32_t>{1, 2, 3}));
}

// A pool of no threads moves each task at its hand-over, on the caller's thread and
// through the buffer it was given; after a failure it moves nothing more and lets no
// later segment in.
TEST_F(SegmentPoolTest, WithoutThreadsEachTaskRunsAtItsHandOverOnTheCallersThread) {
    std::vector<std::uint8_t> memory(64);
    SegmentPool pool(platform, 0, 4096, record, memory);
    ASSERT_EQ(pool.threadCount(), 0u);
    std::vector<std::uint32_t> ran;
    for (std::uint32_t number = 1; number <= 2; ++number) {
        ASSERT_TRUE(pool.waitForRoom(number));
        pool.handOver(number, [&, number](std::span<std::uint8_t> buffer) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(buffer.data(), memory.data());
            ran.push_back(number);
            return number != 2;
        });
        EXPECT_EQ(ran.size(), number);
    }
    EXPECT_FALSE(pool.waitForRoom(3));
    pool.handOver(3, [&](std::span<std::uint8_t>) {
        ran.push_back(3);
        return true;
    });
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_FALSE(pool.finish());
    EXPECT_EQ(shownNumbers(), (std::vector<std::uint32_t>{1, 2, 3}));
}

// Of the failures noted, from whatever thread and in whatever order, the earliest in
// segment order is the one told.
TEST_F(SegmentPoolTest, TheEarliestFailureInOrderIsTheOneTold) {
    SegmentPool pool(platform, 2, 4096, record);
    EXPECT_FALSE(pool.failure());
    std::promise<void> laterNoted;
    std::shared_future<void> later = laterNoted.get_future().share();
    ASSERT_TRUE(pool.waitForRoom(4));
    pool.handOver(4, [&pool, later](std::span<std::uint8_t>) {
        later.wait();
        pool.noteFailure(4, "segment 4");
        return false;
    });
    ASSERT_TRUE(pool.waitForRoom(5));
    pool.handOver(5, [&pool, &laterNoted](std::span<std::uint8_t>) {
        pool.noteFailure(5, "segment 5");
        laterNoted.set_value();
        return false;
    });
    EXPECT_FALSE(pool.finish());
    // The job thread's own failure, after the pool's, under a later number.
    pool.noteFailure(6, "segment 6");
    EXPECT_EQ(pool.failure(), "segment 4");
}

}  // namespace
}  // namespace zarn
