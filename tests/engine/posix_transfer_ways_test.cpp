#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/segment_format.h"
#include "engine_harness.h"
#include "platform/system_platform.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::slice;
using zarn::TransferWay;

constexpr std::uint32_t kKB = 1024;

// Every way the Linux platform can move a segment's bytes, forced in turn, with the
// segments moved one at a time or several at once: the sets and the rebuilt files are
// the same whichever way the bytes went. The join moves its pieces several at once where
// the way shares the rebuilt file (the views, which a forced IntoView offers on any file
// system).
class TransferWays : public EngineTest, public ::testing::WithParamInterface<TransferWay> {
protected:
    TransferWays() : EngineTest(std::make_unique<SystemPlatform>(GetParam())) {
        // The kernel's copy needs the files' own descriptors.
        platform.keepSystemHandles();
    }
};

TEST_P(TransferWays, RoundTripsOverSizesMethodsAndThreads) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint32_t segmentKB;
        RebuildMethod method;
        const char* key;
    };
    const Case cases[] = {
        {"one byte", 1, 4, RebuildMethod::Program, ""},
        {"exact segments", 3 * 4 * kKB, 4, RebuildMethod::Program, ""},
        {"a short last segment", 10 * kKB + 3, 4, RebuildMethod::Program, "key"},
        {"large segments", 700 * kKB + 7, 64, RebuildMethod::Program, ""},
        {"raw segments", 10 * kKB + 3, 4, RebuildMethod::BatchFile, ""},
        {"raw large segments", 700 * kKB + 7, 64, RebuildMethod::BatchFile, ""},
        // Over the 8 MiB that one thread of a join moves at a time.
        {"segments of several pieces", 17 * kKB * kKB + 5, 8200, RebuildMethod::Program, "key"},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {0u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            std::filesystem::remove_all(outputFolder());
            std::filesystem::remove_all(folder.file("rebuilt"));
            settings.rebuildMethod = c.method;
            options.splitThreads = threads;
            options.joinThreads = threads;
            const std::string source = makeSource("data.bin", c.size, 7);
            const auto data = fileBytes(source);
            if (c.method == RebuildMethod::Program) {
                const std::string rebuilt = splitAndJoin(source, c.segmentKB, c.key);
                EXPECT_EQ(fileBytes(rebuilt), data);
            } else {
                armSplit(source, c.segmentKB);
                run();
                ASSERT_EQ(job.phase.load(), 200u);
            }
            const std::size_t segmentBytes = c.segmentKB * kKB;
            const std::size_t first = c.method == RebuildMethod::Program ? 652 : 0;
            const std::size_t later = c.method == RebuildMethod::Program ? 8 : 0;
            const std::size_t count = (c.size + segmentBytes - 1) / segmentBytes;
            for (std::size_t number = 1; number <= count && c.key[0] == '\0'; ++number) {
                const auto segment =
                    fileBytes(segmentOf("data", static_cast<std::uint32_t>(number)));
                const std::size_t offset = number == 1 ? first : later;
                ASSERT_GE(segment.size(), offset);
                EXPECT_EQ(slice(segment, offset),
                          slice(data, (number - 1) * segmentBytes,
                                std::min(segmentBytes, c.size - (number - 1) * segmentBytes)))
                    << number;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TransferWays,
                         ::testing::Values(TransferWay::Best, TransferWay::KernelCopy,
                                           TransferWay::ThroughPipe, TransferWay::IntoView,
                                           TransferWay::ThroughBuffer),
                         [](const auto& info) {
                             switch (info.param) {
                                 case TransferWay::Best:
                                     return std::string("Best");
                                 case TransferWay::KernelCopy:
                                     return std::string("KernelCopy");
                                 case TransferWay::ThroughPipe:
                                     return std::string("ThroughPipe");
                                 case TransferWay::IntoView:
                                     return std::string("IntoView");
                                 case TransferWay::ThroughBuffer:
                                     return std::string("ThroughBuffer");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
}  // namespace zarn
