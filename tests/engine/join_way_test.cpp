#include <gtest/gtest.h>

#include "engine/join_segments.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"

namespace zarn {
namespace {

// How a join moves its bytes, from the job, the processors and what the platform shares.
TEST(JoinWayTest, WritersFollowTheSetTheProcessorsAndTheFileSystem) {
    struct Case {
        const char* what;
        std::uint32_t segments;
        bool promptPerSegment;
        std::optional<unsigned> option;
        unsigned processors;
        SharedViews views;
        // Expected:
        unsigned writers;
        bool intoViews;
    } const cases[] = {
        {"disk, many processors", 100, false, std::nullopt, 15, SharedViews::none, 4, false},
        {"disk, four processors", 100, false, std::nullopt, 4, SharedViews::none, 4, false},
        {"disk, two processors", 100, false, std::nullopt, 2, SharedViews::none, 2, false},
        {"disk, one processor", 100, false, std::nullopt, 1, SharedViews::none, 0, false},
        // More writers into views only wait longer for the file's page cache.
        {"tmpfs, many processors", 100, false, std::nullopt, 15, SharedViews::smallPages, 5, true},
        {"tmpfs, four processors", 100, false, std::nullopt, 4, SharedViews::smallPages, 4, true},
        // Huge pages keep the writers apart: as many as the pool allows.
        {"huge pages, many processors", 100, false, std::nullopt, 15, SharedViews::hugePages, 8,
         true},
        // Two writers into views took as long as one copy after the other; positional
        // writers are worth it from two.
        {"tmpfs, two processors", 100, false, std::nullopt, 2, SharedViews::smallPages, 2, false},
        {"one segment", 1, false, std::nullopt, 15, SharedViews::none, 0, false},
        {"medium per segment", 100, true, std::nullopt, 15, SharedViews::smallPages, 0, false},
        {"set by the options", 100, false, 3u, 1, SharedViews::smallPages, 3, true},
        {"none by the options", 100, false, 0u, 15, SharedViews::none, 0, false},
    };
    for (const Case& c : cases) {
        testing::FailingPlatform platform;
        testing::ScriptedNotices notices;
        NoticeState notice;
        JobRecord job;
        SettingsRecord settings;
        EngineOptions options;
        job.segmentCount = c.segments;
        job.promptPerSegment = c.promptPerSegment;
        options.joinThreads = c.option;
        const JobContext context{platform, notices, notice, job, settings, options};
        const JoinWay way = joinWayFor(context, c.processors, c.views);
        EXPECT_EQ(way.writers, c.writers) << c.what;
        EXPECT_EQ(way.intoViews, c.intoViews) << c.what;
    }
}

}  // namespace
}  // namespace zarn
