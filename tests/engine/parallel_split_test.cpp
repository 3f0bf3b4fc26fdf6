#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::slice;
using testing::writeBytes;

constexpr std::uint32_t kKB = 1024;

class ParallelSplitTest : public EngineTest {
protected:
    // The paths of segments first to last, sorted as the notes of the threads may not be.
    std::vector<std::string> segmentsUpTo(std::uint32_t last) const {
        std::vector<std::string> paths;
        for (std::uint32_t number = 1; number <= last; ++number)
            paths.push_back(segmentOf("data", number));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // The paths noted from the first'th on, sorted.
    static std::vector<std::string> sorted(std::vector<std::string> paths, std::size_t first = 0) {
        paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(first));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

// While earlier segments are still moving on other threads, each later segment's
// question comes in segment order, and before a byte of that segment is written.
TEST_F(ParallelSplitTest, OverwriteQuestionsComeInSegmentOrderBeforeTheirSegmentIsWritten) {
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        notices.clear();
        const std::size_t unfinishedBefore = platform.unfinishedFiles().size();
        const std::size_t finishedBefore = platform.finishedFiles().size();
        const std::vector<std::uint8_t> old{9, 9, 9};
        for (const std::uint32_t number : {2u, 3u, 5u, 7u})
            writeBytes(segmentOf("data", number), old);
        std::vector<std::string> asked;
        std::vector<bool> untouched;
        notices.setOnShow([&](const testing::ShownNotice& shown) {
            asked.push_back(shown.line4);
            untouched.push_back(fileBytes(shown.line4) == old);
        });
        options.splitThreads = threads;
        const std::string source = makeSource("data.bin", 8 * 4 * kKB + 100);
        armSplit(source, 4);
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        EXPECT_EQ(asked, (std::vector<std::string>{segmentOf("data", 2), segmentOf("data", 3),
                                                   segmentOf("data", 5), segmentOf("data", 7)}));
        EXPECT_EQ(untouched, std::vector<bool>(4, true));
        const auto data = fileBytes(source);
        for (std::uint32_t number = 2; number <= 9; ++number) {
            EXPECT_EQ(slice(fileBytes(segmentOf("data", number)), 8),
                      slice(data, (number - 1) * 4 * kKB, number == 9 ? 100 : 4 * kKB))
                << number;
        }
        EXPECT_EQ(platform.openFiles(), 0);
        // Every segment was unfinished while it moved and finished once its bytes were in.
        EXPECT_EQ(sorted(platform.unfinishedFiles(), unfinishedBefore), segmentsUpTo(9));
        EXPECT_EQ(sorted(platform.finishedFiles(), finishedBefore), segmentsUpTo(9));
    }
}

// A Cancel at a later segment's question ends the job there: the segments before it,
// some of them still moving when it was asked, finish moving, none after it is made, and
// then the job takes every one of them back, leaving the file the answer kept. With a
// recovery volume the threads take the segments in groups, the last of them not yet full
// when the question comes; no recovery file is written for a set cut short.
TEST_F(ParallelSplitTest, CancelWhileEarlierSegmentsMoveTakesThemBack) {
    for (const std::uint32_t volumes : {0u, 1u}) {
        SCOPED_TRACE(std::to_string(volumes) + " volumes");
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        const std::size_t unfinishedBefore = platform.unfinishedFiles().size();
        const std::size_t finishedBefore = platform.finishedFiles().size();
        writeBytes(segmentOf("data", 6), {1});
        notices.clear();
        notices.queueAnswer(NoticeAnswer::Cancel);
        settings.recoveryVolumes = volumes;
        options.splitThreads = 4;
        const std::string source = makeSource("data.bin", 10 * 64 * kKB);
        armSplit(source, 64);
        job.progress.bytesMoved = 0;
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        for (std::uint32_t number = 1; number <= 5; ++number) {
            EXPECT_FALSE(std::filesystem::exists(segmentOf("data", number))) << number;
        }
        EXPECT_EQ(fileBytes(segmentOf("data", 6)), (std::vector<std::uint8_t>{1}));
        EXPECT_FALSE(std::filesystem::exists(segmentOf("data", 7)));
        EXPECT_FALSE(std::filesystem::exists(pathIn(outputFolder(), "data.par2")));
        EXPECT_EQ(job.progress.bytesMoved.load(), 5u * 64 * kKB);
        EXPECT_EQ(platform.openFiles(), 0);
        // The file the answer kept was never the job's to remove.
        EXPECT_EQ(sorted(platform.unfinishedFiles(), unfinishedBefore), segmentsUpTo(5));
        EXPECT_EQ(sorted(platform.finishedFiles(), finishedBefore), segmentsUpTo(5));
    }
}

// A stop asked while a large segment moves is honoured within that segment, on the
// job's thread and on a pool thread, fed to the volumes or not: the move ends a few MiB
// after the request instead of at the segment's end (before, all 16 MiB of segment 1
// moved), and the job takes back every file it made, as any stop does.
TEST_F(ParallelSplitTest, StopAskedMidSegmentEndsTheMoveBeforeTheSegmentEnds) {
    struct Case {
        const char* name;
        unsigned threads;
        std::uint32_t volumes;
    } const cases[] = {
        {"on the job's thread", 0, 0},
        {"on a pool thread", 1, 0},
        {"on a pool thread feeding the volumes", 2, 1},
    };
    constexpr std::uint32_t kSegmentKB = 16 * kKB;
    const std::string source = makeSource("data.bin", kSegmentKB * kKB + 3 * kKB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        notices.clear();
        job.stopRequested = false;
        job.progress.bytesMoved = 0;
        options.splitThreads = c.threads;
        settings.recoveryVolumes = c.volumes;
        // A few writes into segment 1's data, then the request, as Esc or SIGINT make it.
        std::uint64_t movedAtStop = 0;
        platform.runBeforeWrite(
            segmentFileName("data", 1),
            [&] {
                movedAtStop = job.progress.bytesMoved.load();
                job.stopRequested = true;
            },
            3);
        armSplit(source, kSegmentKB);
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        EXPECT_LT(job.progress.bytesMoved.load() - movedAtStop,
                  std::uint64_t{kSegmentKB} * kKB / 2);
        EXPECT_TRUE(std::filesystem::is_empty(outputFolder()));
        EXPECT_EQ(notices.count(), 0u);
        EXPECT_EQ(platform.openFiles(), 0);
    }
}

// What stands at a later segment's name is looked at before that segment is created,
// while earlier ones move: a link that leads nowhere is asked about and replaced itself,
// never followed; a link to the source refuses the job. Nothing is ever created where a
// link points.
TEST_F(ParallelSplitTest, WhatStandsAtALaterNameIsAskedAboutOrRefusedNeverFollowed) {
    struct Case {
        const char* name;
        bool toSource;
        bool asked;
        ResultCode result;
    } const cases[] = {
        {"a dangling link", false, true, ResultCode::Finished},
        {"a link to the source", true, false, ResultCode::Abandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        notices.clear();
        std::vector<std::string> asked;
        notices.setOnShow([&](const testing::ShownNotice& shown) {
            if (!shown.line4.empty()) asked.push_back(shown.line4);
        });
        options.splitThreads = 4;
        const std::string source = makeSource("data.bin", 8 * 4 * kKB);
        const auto data = fileBytes(source);
        const std::string nowhere = folder.file("nowhere.bin");
        std::error_code noLinks;
        std::filesystem::create_symlink(c.toSource ? source : nowhere, segmentOf("data", 3),
                                        noLinks);
        if (noLinks) GTEST_SKIP() << "this file system has no symbolic links";
        armSplit(source, 4);
        run();
        EXPECT_EQ(job.currentResult(), c.result);
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{segmentOf("data", 3)}
                                 : std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(nowhere));
        EXPECT_EQ(fileBytes(source), data);
        if (c.toSource) {
            EXPECT_EQ(notices.last().line2, kOverSourceText);
            EXPECT_TRUE(std::filesystem::is_symlink(segmentOf("data", 3)));
            EXPECT_FALSE(std::filesystem::exists(segmentOf("data", 4)));
        } else {
            EXPECT_FALSE(std::filesystem::is_symlink(segmentOf("data", 3)));
            EXPECT_EQ(slice(fileBytes(segmentOf("data", 3)), 8), slice(data, 8 * kKB, 4 * kKB));
        }
        EXPECT_EQ(platform.openFiles(), 0);
    }
}

}  // namespace
}  // namespace zarn
