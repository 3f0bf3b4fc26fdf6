#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine/segment_pool.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::writeBytes;

constexpr std::uint32_t kKB = 1024;
constexpr unsigned kThreads = 4;

// Failures of the system itself in the middle of a split that moves several segments at
// once. The child of each death test is a fork of the test, so the files it leaves can be
// looked at afterwards.
class ParallelSplitDeathTest : public EngineTest {
protected:
    ParallelSplitDeathTest() {
        GTEST_FLAG_SET(death_test_style, "fast");
        notices.setOnShow(&printNotice);
        settings.useChecksum = 0;
    }

    // Every notice on stderr, with the file it names and the system's reason, if any.
    static void printNotice(const testing::ShownNotice& shown) {
        std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
        if (!shown.reason.empty()) std::fprintf(stderr, "reason: %s\n", shown.reason.c_str());
    }

    std::size_t segmentFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(outputFolder())) {
            count += entry.path().extension() == ".zrn" ? 1 : 0;
        }
        return count;
    }

    // The one notice of a chunk that did not get through, naming the file that failed
    // and why, then the end of the process.
    static std::string oneWriteError(const std::string& reason) {
        return "notice: File Write Error. The disk might be full.\nreason: [^\n]*" + reason +
               "\nendProcess: TransferError";
    }
};

// The system refuses to let segment 1 grow past a size that the later ones stay below:
// its last write fails with EFBIG while later segments are on their way. One notice, the
// transfer code, and no segment is begun once the failure is known.
TEST_F(ParallelSplitDeathTest, AWriteRefusedWithEfbigEndsTheJobAndNoLaterSegmentIsBegun) {
    const std::string source = makeSource("data.bin", 40 * 4 * kKB);
    armSplit(source, 4);
    options.splitThreads = kThreads;
    // Segment 1 holds 652 + 4096 bytes, every later one 8 + 4096.
    const auto runUnderTheLimit = [this] {
        rlimit limit{};
        limit.rlim_cur = 4500;
        limit.rlim_max = 4500;
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        run();
    };
    EXPECT_EXIT(runUnderTheLimit(),
                ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                oneWriteError("data0001\\.zrn: " + platform.errorText(EFBIG)));
    // The failure ends the job, which takes back every segment it wrote, finished or
    // not, and the folder it made for them.
    EXPECT_FALSE(std::filesystem::exists(outputFolder()));
}

// A source that loses its end while it is being split gives the read error, never a set
// that claims more than it holds.
TEST_F(ParallelSplitDeathTest, ASourceThatShrinksEndsWithTheReadError) {
    for (const unsigned threads : {0u, kThreads}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        const std::string source = makeSource("data.bin", 10 * 4 * kKB);
        writeBytes(segmentOf("data", 5), {1});
        // The question about segment 5 comes while the earlier ones move: the source is
        // cut to two and a half segments then.
        notices.setOnShow([&source](const testing::ShownNotice& shown) {
            printNotice(shown);
            if (shown.line1 == kFileExistsText) std::filesystem::resize_file(source, 10 * kKB);
        });
        armSplit(source, 4);
        options.splitThreads = threads;
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                    std::string("notice: Overwrite it.\n") +
                        oneWriteError(std::string("data\\.bin: ") + std::string(kEndsEarlyText)));
        EXPECT_FALSE(std::filesystem::exists(segmentOf("data", 10)));
    }
}

// A folder at a later segment's name is no file to ask about: its create fails, with the
// system's reason, while earlier segments move; nothing after it is begun.
TEST_F(ParallelSplitDeathTest, AFolderAtALaterNameEndsWithItsCreateFailure) {
    std::filesystem::create_directory(outputFolder());
    std::filesystem::create_directory(segmentOf("data", 5));
    armSplit(makeSource("data.bin", 10 * 4 * kKB), 4);
    options.splitThreads = kThreads;
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                oneWriteError("data0005\\.zrn: " + platform.errorText(EISDIR)));
    EXPECT_TRUE(std::filesystem::is_directory(segmentOf("data", 5)));
    EXPECT_FALSE(std::filesystem::exists(segmentOf("data", 6)));
}

}  // namespace
}  // namespace zarn
