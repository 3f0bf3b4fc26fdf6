#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <mutex>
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

}  // namespace
}  // namespace zarn
