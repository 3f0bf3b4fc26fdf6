#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/integrity_check.h"
#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine_harness.h"
#include "platform/system_platform.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::kDeathTestChildSharesTheFolder;
using testing::ShownNotice;
using testing::writeBytes;

constexpr std::uint32_t kKB = 1024;
constexpr unsigned kThreads = 4;

// Joins whose pieces move several at once into views of the rebuilt file, which a forced
// IntoView offers on any file system.
class ParallelJoinTest : public EngineTest {
protected:
    ParallelJoinTest() : EngineTest(std::make_unique<SystemPlatform>(TransferWay::IntoView)) {
        platform.keepSystemHandles();
        options.joinThreads = kThreads;
    }

    // A set of segments of 4 KB, armed for its join into the folder "rebuilt".
    void prepareSet(std::size_t size) {
        source = makeSource("data.bin", size, 5);
        armSplit(source, 4);
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        segmentCount = job.segmentCount;
        notices.clear();
        armJoin(segmentOf("data", 1), rebuiltFolder());
    }

    // The data bytes of segments 1 to `last`.
    std::uint64_t dataUpTo(std::uint32_t last) const {
        std::uint64_t bytes = 0;
        for (std::uint32_t number = 1; number <= last; ++number) {
            bytes += std::filesystem::file_size(segmentOf("data", number)) -
                     (number == 1 ? kFirstSegmentDataOffset : kLaterSegmentDataOffset);
        }
        return bytes;
    }

    std::string rebuiltFolder() const { return folder.file("rebuilt"); }
    std::string rebuiltPath() const { return pathIn(rebuiltFolder(), "data.bin"); }
    std::string partialPath() const { return pathIn(rebuiltFolder(), ".data.bin.partial"); }

    std::string source;
    std::uint32_t segmentCount = 0;
};

// The question about a segment that is not there comes once every earlier segment is in
// and before any later one is opened, as it does one segment at a time; the join goes on
// when it is back, and a Cancel leaves nothing under either name of the rebuilt file.
TEST_F(ParallelJoinTest, AMissingSegmentIsAskedForOnceEveryEarlierOneIsIn) {
    for (const bool putBack : {true, false}) {
        SCOPED_TRACE(putBack ? "put back" : "cancelled");
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet(47 * kKB + 300);
        ASSERT_GT(segmentCount, 8u);
        const std::string seventh = segmentOf("data", 7);
        std::filesystem::rename(seventh, seventh + ".away");
        std::uint64_t movedAtTheQuestion = 0;
        std::uint32_t shownAtTheQuestion = 0;
        notices.setOnShow([&](const ShownNotice&) {
            movedAtTheQuestion = job.progress.bytesMoved.load();
            shownAtTheQuestion = job.progress.segment.load();
            if (putBack) std::filesystem::rename(seventh + ".away", seventh);
        });
        if (!putBack) notices.queueAnswers({NoticeAnswer::Cancel});
        run();
        ASSERT_EQ(notices.count(), 1u);
        EXPECT_EQ(notices.last().line1, kFileReadErrorText);
        EXPECT_EQ(movedAtTheQuestion, dataUpTo(6));
        EXPECT_EQ(shownAtTheQuestion, 6u);
        if (putBack) {
            EXPECT_EQ(job.phase.load(), 200u);
            EXPECT_EQ(job.currentResult(), ResultCode::Finished);
            EXPECT_EQ(job.progress.bytesMoved.load(), dataUpTo(segmentCount));
            EXPECT_EQ(job.progress.segment.load(), segmentCount);
            EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
        } else {
            EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
            EXPECT_EQ(job.progress.bytesMoved.load(), dataUpTo(6));
            EXPECT_FALSE(std::filesystem::exists(rebuiltPath()));
            EXPECT_FALSE(std::filesystem::exists(partialPath()));
        }
    }
}

// Segments shorter than the set says shift every later piece: each still lands right
// after the one before, and the rebuilt file holds what the segments hold. A segment that
// holds more is read as far as the set gives it, and the join stops there.
TEST_F(ParallelJoinTest, SegmentsOfOtherLengthsLandOneAfterTheOther) {
    struct Case {
        const char* name;
        std::uint32_t segment;
        std::int64_t change;
    } const cases[] = {
        {"a segment cut short", 3, -100},
        {"a segment with bytes added", 2, 77},
        {"an empty segment", 5, -4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet(40 * kKB + 1);
        std::vector<std::uint8_t> expected;
        std::string hint;
        for (std::uint32_t number = 1; number <= segmentCount && hint.empty(); ++number) {
            auto bytes = fileBytes(segmentOf("data", number));
            const std::size_t offset =
                number == 1 ? kFirstSegmentDataOffset : kLaterSegmentDataOffset;
            const std::size_t stated = bytes.size() - offset;
            if (number == c.segment) {
                bytes.resize(
                    static_cast<std::size_t>(static_cast<std::int64_t>(bytes.size()) + c.change),
                    'x');
                writeBytes(segmentOf("data", number), bytes);
            }
            if (bytes.size() - offset > stated) {
                hint = "data000" + std::to_string(number) + ".zrn holds " +
                       std::to_string(bytes.size() - offset) + " data bytes; the set gives it " +
                       std::to_string(stated) + ".";
                bytes.resize(offset + stated);
            }
            expected.insert(expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                            bytes.end());
        }
        run();
        EXPECT_EQ(job.phase.load(), 200u);
        EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
        EXPECT_EQ(checksumFailureHint(job),
                  !hint.empty() ? hint
                                : "The segments hold " + std::to_string(expected.size()) +
                                      " bytes; the set says " + std::to_string(job.fileSize) + ".");
        EXPECT_EQ(fileBytes(rebuiltPath()), expected);
    }
}

// A segment swapped for a huge sparse file is read no further than the set gives it, as
// the pieces share it out too.
TEST_F(ParallelJoinTest, AHugeSegmentIsReadNoFurtherThanTheSetGivesIt) {
    prepareSet(40 * kKB + 1);
    std::filesystem::resize_file(segmentOf("data", 4), std::uint64_t{1} << 30);
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
    EXPECT_EQ(std::filesystem::file_size(rebuiltPath()), 16 * kKB);
}

// Failures of the system itself while several pieces are in flight. The child of each
// death test is a fork of the test, so the files it leaves can be looked at afterwards.
class ParallelJoinDeathTest : public ParallelJoinTest {
protected:
    ParallelJoinDeathTest() {
        GTEST_FLAG_SET(death_test_style, "fast");
        notices.setOnShow([](const ShownNotice& shown) {
            std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
            if (!shown.reason.empty()) std::fprintf(stderr, "reason: %s\n", shown.reason.c_str());
        });
    }
};

// The first failure in segment order is the job's one notice, whichever thread met a
// failure first, and nothing is left under either name of the rebuilt file.
TEST_F(ParallelJoinDeathTest, TheFirstFailureInOrderIsTheOneNotice) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> inChild;
        std::string reason;
    } const cases[] = {
        {"a segment shorter than its header",
         [this] {
             writeBytes(segmentOf("data", 5), {'Z', 'A', 'R'});
         },
         [] {}, "data0005\\.zrn: " + std::string(kEndsEarlyText)},
        // Every piece past the limit fails, the one that reaches it first in order.
        {"a file size limit", [] {},
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{.rlim_cur = 20000, .rlim_max = 20000};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         "\\.data\\.bin\\.partial: " + platform.errorText(EFBIG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet(40 * kKB + 1);
        c.arrange();
        EXPECT_EXIT(
            {
                c.inChild();
                run();
            },
            ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
            "^notice: File Write Error. The disk might be full.\nreason: [^\n]*" + c.reason +
                "\nendProcess: TransferError\n$");
        if (!kDeathTestChildSharesTheFolder) continue;
        EXPECT_FALSE(std::filesystem::exists(rebuiltPath()));
        EXPECT_FALSE(std::filesystem::exists(partialPath()));
    }
}

}  // namespace
}  // namespace zarn
