#include "engine/steady_share.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zarn {
namespace {

// Counters as a watcher reads them one look after another, and the share each look shows.
TEST(SteadyShare, NeverGoesBackAndGivesTheWorkLeftTheWidthLeft) {
    struct Look {
        std::uint64_t done;
        std::uint64_t total;
        double share;
    };
    const struct {
        const char* what;
        std::vector<Look> looks;
    } cases[] = {
        {"a plan that holds", {{0, 0, 0}, {0, 200, 0}, {50, 200, 0.25}, {200, 200, 1}}},
        {"first seen with bytes done: the plan from the start", {{30, 100, 0.3}, {100, 100, 1}}},
        // At 50 of 100 the work doubles: the 150 left share the half left.
        {"work found on the way",
         {{50, 100, 0.5}, {50, 200, 0.5}, {125, 200, 0.75}, {200, 200, 1}}},
        // Seen only a look later, with bytes done in between: the bar waits, never steps back.
        {"work found between two looks", {{50, 100, 0.5}, {60, 200, 0.5}, {200, 200, 1}}},
        // An estimate made smaller: the 40 left share the 0.6 left.
        {"an estimate made exact", {{40, 100, 0.4}, {40, 80, 0.4}, {60, 80, 0.7}, {80, 80, 1}}},
        // A reserve given back once nothing more is to do: the work is over, the bar full.
        {"a reserve given back at the end", {{100, 200, 0.5}, {100, 100, 1}}},
        // Given back on the way: the 50 left share the half left.
        {"a reserve given back on the way", {{50, 200, 0.25}, {50, 100, 0.25}, {75, 100, 0.625}}},
        {"bytes counted past the total", {{0, 100, 0}, {150, 100, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyShare share;
        for (const Look& look : c.looks) {
            EXPECT_DOUBLE_EQ(share.update(look.done, look.total), look.share)
                << look.done << " of " << look.total;
        }
    }
}

}  // namespace
}  // namespace zarn
