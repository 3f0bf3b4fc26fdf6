#include <gtest/gtest.h>

#include <cstdint>

#include "platform/process_memory.h"

namespace zarn {
namespace {

// What comes back from the running copy is a number; only the replies there are mean
// anything, and a number past 32 bits is none of them however it ends.
TEST(HandOverReplyTest, OnlyAKnownNumberIsAReply) {
    struct Case {
        std::uint64_t value;
        HandOverReply reply;
    };
    const Case cases[] = {
        {1, HandOverReply::Loading},
        {2, HandOverReply::Busy},
        {3, HandOverReply::Shown},
        {4, HandOverReply::Refused},
        {0, HandOverReply::NoAnswer},
        {5, HandOverReply::NoAnswer},
        {0xFFFFFFFFu, HandOverReply::NoAnswer},
        {(std::uint64_t{1} << 32) | 1, HandOverReply::NoAnswer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handOverReplyFrom(c.value), c.reply) << c.value;
    }
}

}  // namespace
}  // namespace zarn
