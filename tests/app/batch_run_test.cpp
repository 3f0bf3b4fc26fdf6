/*
 * Runs the batch part of the program from its options to its exit reason, and checks what is left
 * behind: segment or rebuilt files, notices, terminal text and job fields. Each run has its own
 * ProgramFixture. Most go through runFromOptions; a test that must change settings or the key
 * between reading the options and running the job repeats those steps itself. Joins first split a
 * source in an earlier fixture, into a TempFolder that outlives it. The last two tests expect the
 * process itself to end, so their job runs in a child process.
 */
#include "app/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/segment_format.h"
#include "persist/settings_file.h"
#include "program_fixture.h"

namespace zarn {
namespace {

using testing::ProgramFixture;

// The batch part of start-up: defaults, options, and the job if an input is ready.
ExitReason runFromOptions(ProgramFixture& f) {
    // Defaults go in before the options are read, so that an option can replace them: /s=2 takes
    // the place of 512, and /o that of the desktop folder. Without /o the segments land under
    // desktop.
    f.program.settings = defaultSettings();
    f.program.job.outputFolder = f.file("desktop");
    f.program.job.segmentSizeKB = 512;
    JobContext context = f.program.jobContext();
    readOptions(context, f.program.arguments);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns one. The batch still runs after a failure here.
    EXPECT_TRUE(f.program.job.inputReady);
    return runBatch(f.program);
}

// Makes a set for a join test to read. The ASSERT leaves only this helper, so the calling test
// goes on even if the split failed.
void splitInto(const std::string& source, const std::string& folder, const char* sizeKB) {
    ProgramFixture f({"/i=" + source, "/o=" + folder, std::string("/s=") + sizeKB, "/q"});
    ASSERT_EQ(runFromOptions(f), ExitReason::Finished);
}

TEST(BatchRun, AQuietJobRunsOnThisThreadAndEndsWithoutANotice) {
    ProgramFixture f({"/i=$T/a.avi", "/s=2", "/q"});
    testing::writeBytes(f.file("a.avi"), testing::patternBytes(5000, 1));

    EXPECT_EQ(runFromOptions(f), ExitReason::Finished);

    EXPECT_EQ(f.platform.threadsStarted(), 0u);
    EXPECT_EQ(f.notices.count(), 0u);
    // 5000 bytes in segments of 2048 give two full segments and a third of 904 bytes.
    EXPECT_EQ(f.program.job.segmentCount, 3u);
    EXPECT_EQ(testing::segmentFilesIn(f.temp.path() / "desktop" / "a").size(), 3u);
}

TEST(BatchRun, WithoutQuietTheWorkerRunsOnItsOwnThreadAndTheEndIsReported) {
    ProgramFixture f({"/i=$T/a.avi", "/s=2"});
    testing::writeBytes(f.file("a.avi"), testing::patternBytes(5000, 1));
    // Goes with the last check of this test: the run has to sleep while it waits for the worker,
    // or the job could not have finished.
    f.platform.holdThreadsUntilSleep();

    EXPECT_EQ(runFromOptions(f), ExitReason::Finished);

    EXPECT_EQ(f.platform.threadsStarted(), 1u);
    ASSERT_EQ(f.notices.count(), 1u);
    const auto shown = f.notices.last();
    EXPECT_EQ(shown.mode, NoticeMode::Plain);
    EXPECT_EQ(shown.line2, "Finished");
    EXPECT_EQ(shown.autoCloseSeconds, 10u);
    EXPECT_FALSE(shown.hadOwner);
    EXPECT_GT(f.platform.millisecondsSlept(), 0u);
}

TEST(BatchRun, AJoinWhoseChecksumDiffersEndsWithCrcFailed) {
    testing::TempFolder sets;
    const auto source = testing::patternBytes(5000, 2);
    testing::writeBytes(sets.file("c.bin"), source);
    splitInto(sets.file("c.bin"), sets.path().string(), "2");
    // One data byte of the last segment changes after the checksum was stored (the
    // checksum covers only the file's last work-buffer chunk).
    const std::string third = sets.file("c.bi0003.zrn");
    // A later segment is 8 bytes of magic and then data, so offset 112 is data byte 104 of segment
    // 3, which is source byte 4096 + 104 = 4200 of 5000. Flipping all its bits makes sure the
    // value changes.
    auto bytes = testing::readBytes(third);
    ASSERT_GT(bytes.size(), 112u);
    bytes[112] ^= 0xFF;
    testing::writeBytes(third, bytes);

    // The join is started from segment 2, so the input need not be the first of its set.
    ProgramFixture f({"/i=" + sets.file("c.bi0002.zrn"), "/o=$T/out"});
    EXPECT_EQ(runFromOptions(f), ExitReason::ChecksumFailed);

    ASSERT_GE(f.notices.count(), 1u);
    EXPECT_EQ(f.notices.last().line2, "CRC Failed");
    EXPECT_EQ(f.notices.last().autoCloseSeconds, 10u);
    // A failed checksum does not remove the output: the rebuilt file is still there at its full
    // length.
    EXPECT_EQ(testing::readBytes(f.file("out/c.bin")).size(), source.size());
}

TEST(BatchRun, AnAbandonedJobEndsWithoutTheClosingNotice) {
    for (const bool quiet : {true, false}) {
        // /x fills the place of /q, so both passes have the same number of options and differ only
        // in being quiet.
        ProgramFixture f({"/i=$T/a.avi", "/s=2", quiet ? "/q" : "/x"});
        testing::writeBytes(f.file("a.avi"), testing::patternBytes(5000, 1));
        std::filesystem::create_directories(f.temp.path() / "desktop" / "a");
        // Occupies the name of the first segment. Its three bytes must still be there at the end,
        // which shows that Cancel left the old file alone.
        testing::writeBytes(f.file("desktop/a/a.av0001.zrn"), {1, 2, 3});
        f.notices.setDefaultAnswer(NoticeAnswer::Cancel);

        EXPECT_EQ(runFromOptions(f), ExitReason::Abandoned) << "quiet " << quiet;

        // The overwrite question is asked in quiet mode too, and nothing follows it.
        ASSERT_EQ(f.notices.count(), 1u);
        EXPECT_EQ(f.notices.last().line1, "File already exists.");
        EXPECT_EQ(testing::readBytes(f.file("desktop/a/a.av0001.zrn")).size(), 3u);
    }
}

TEST(BatchRun, AJoinTakesItsCountFromTheHeaderEvenForHugeSegments) {
    // Segment 1 of 70000 KB, beyond 16 bits of KB; the file is sparse, so it is quick.
    ProgramFixture f({"/i=$T/sets/hugeX0002.zrn", "/o=$T/out", "/q"});
    std::filesystem::create_directories(f.temp.path() / "sets");
    std::filesystem::create_directories(f.temp.path() / "out");
    constexpr std::uint64_t kSegmentBytes = 70000ull * 1024;
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 2;
    header.sourceName = "huge";
    header.fileSize = kSegmentBytes + 10;
    const auto encoded = encodeSegmentHeader(header);
    testing::writeBytes(f.file("sets/hugeX0001.zrn"), {encoded.begin(), encoded.end()});
    // 652 bytes of header and then 70000 KB of data, which is how the join arrives at a segment
    // size of 70000. Growing the file fills the rest with zeros without writing them.
    std::filesystem::resize_file(f.file("sets/hugeX0001.zrn"), 652 + kSegmentBytes);
    // The continuation magic and ten bytes of data, made at their full size at once.
    std::vector<std::uint8_t> second(18, 7);
    const std::string magic = "ZARN1500";
    std::copy(magic.begin(), magic.end(), second.begin());
    testing::writeBytes(f.file("sets/hugeX0002.zrn"), second);
    f.program.settings.useChecksum = 0;

    // runFromOptions would put the default settings back and undo useChecksum, so the steps are
    // done here. The setting is cleared again after the options are read, so that it is surely 0
    // when the batch runs.
    JobContext context = f.program.jobContext();
    f.program.job.outputFolder = f.file("desktop");
    readOptions(context, f.program.arguments);
    ASSERT_TRUE(f.program.job.inputReady);
    f.program.settings.useChecksum = 0;
    EXPECT_EQ(runBatch(f.program), ExitReason::Finished);

    EXPECT_EQ(f.program.job.segmentCount, 2u);
    EXPECT_EQ(f.program.job.segmentSizeKB, 70000u);
    EXPECT_EQ(std::filesystem::file_size(f.file("out/huge")), kSegmentBytes + 10);
}

TEST(BatchRun, AScrambledSetIsJoinedWithoutUnscrambling) {
    testing::TempFolder sets;
    // 4100 bytes in segments of 2 KB: the checksum's last chunk (from byte 2050 on)
    // holds the scrambled first byte of segment 3.
    const auto source = testing::patternBytes(4100, 3);
    testing::writeBytes(sets.file("s.bin"), source);
    {
        ProgramFixture maker(
            {"/i=" + sets.file("s.bin"), "/o=" + sets.path().string(), "/s=2", "/q"});
        maker.program.settings = defaultSettings();
        JobContext context = maker.program.jobContext();
        maker.program.job.segmentSizeKB = 512;
        readOptions(context, maker.program.arguments);
        // Set after the options are read and before the batch, a point that runFromOptions gives
        // no access to.
        maker.program.job.encrypt = true;
        maker.program.job.keyText = "secret";
        ASSERT_EQ(runBatch(maker.program), ExitReason::Finished);
    }

    ProgramFixture f({"/i=" + sets.file("s.bi0001.zrn"), "/o=$T/out", "/q"});
    EXPECT_EQ(runFromOptions(f), ExitReason::ChecksumFailed);

    const auto rebuilt = testing::readBytes(f.file("out/s.bin"));
    ASSERT_EQ(rebuilt.size(), source.size());
    EXPECT_NE(rebuilt, source);
    // Only the scrambled start of each segment differs: its first segmentSizeKB - 1 bytes.
    for (const std::size_t start : {0u, 2048u, 4096u}) {
        EXPECT_NE(rebuilt[start], source[start]) << start;
    }
    // With segments of 2 KB the scrambled stretch is 2 - 1 = 1 byte, so bytes 1 to 2047 of the
    // first segment must match the source.
    EXPECT_TRUE(std::equal(rebuilt.begin() + 1, rebuilt.begin() + 2048, source.begin() + 1));
}

TEST(BatchRun, AScrambledSetJoinedWithoutItsKeySaysWhy) {
    testing::TempFolder sets;
    // 90,000 bytes in segments of 6 KB: the checksum's last chunk holds no scrambled
    // byte, so only the set's whole-file record tells the wrong bytes.
    testing::writeBytes(sets.file("s.bin"), testing::patternBytes(90'000, 4));
    {
        // 14 segments of 6144 bytes hold 86,016, and the 15th takes the remaining 3,984.
        // Scrambling touches the first 5 bytes of each, so the last scrambled byte is 86,020.
        ProgramFixture maker(
            {"/i=" + sets.file("s.bin"), "/o=" + sets.path().string(), "/s=6", "/q"});
        maker.program.settings = defaultSettings();
        JobContext context = maker.program.jobContext();
        readOptions(context, maker.program.arguments);
        maker.program.job.encrypt = true;
        maker.program.job.keyText = "secret";
        ASSERT_EQ(runBatch(maker.program), ExitReason::Finished);
    }
    // The third line of the notice explains the failure only when Encrypt is off. A wrong key
    // fails the same way but gets no hint, and the right key finishes.
    struct Case {
        bool encrypt;
        const char* key;
        ExitReason reason;
        const char* line2;
        const char* line3;
    } const cases[] = {
        {false, "", ExitReason::ChecksumFailed, "CRC Failed",
         "The segments are scrambled: tick Encrypt and give the key."},
        {true, "other", ExitReason::ChecksumFailed, "CRC Failed", ""},
        {true, "secret", ExitReason::Finished, "Finished", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Without /q, since a quiet run that succeeds shows no notice and the text could not be
        // compared.
        ProgramFixture f({"/i=" + sets.file("s.bi0007.zrn"), "/o=$T/out"});
        f.program.settings = defaultSettings();
        f.program.job.outputFolder = f.file("desktop");
        JobContext context = f.program.jobContext();
        readOptions(context, f.program.arguments);
        ASSERT_TRUE(f.program.job.inputReady);
        f.program.job.encrypt = c.encrypt;
        f.program.job.keyText = c.key;
        EXPECT_EQ(runBatch(f.program), c.reason);
        ASSERT_EQ(f.notices.count(), 1u);
        EXPECT_EQ(f.notices.last().line2, c.line2);
        EXPECT_EQ(f.notices.last().line3, c.line3);
    }
}

TEST(BatchRun, ATerminalShowsProgressUnlessQuiet) {
    for (const bool quiet : {false, true}) {
        ProgramFixture f({"/i=$T/a.avi", "/s=2", quiet ? "/q" : "/x"}, /*errorIsTerminal=*/true);
        testing::writeBytes(f.file("a.avi"), testing::patternBytes(50000, 1));
        // The worker's thread is slowed by the platform's sleeps: none here, so the poll
        // loop draws at least its first line before the worker is seen to end.
        EXPECT_EQ(runFromOptions(f), ExitReason::Finished);
        const std::string shown = f.terminal.errorText();
        if (quiet) {
            EXPECT_EQ(shown, "");
        } else {
            // The carriage return takes the cursor back to redraw the same line. The final amount
            // is 50,000 / 1024 = 48.8 KiB.
            EXPECT_NE(shown.find('\r'), std::string::npos);
            EXPECT_NE(shown.find("B/s"), std::string::npos);
            // The line stays as the job left it, ended with a line end.
            EXPECT_NE(shown.find("\r100%  48.8 of 48.8 KiB  "), std::string::npos) << shown;
            EXPECT_EQ(shown.back(), '\n');
        }
    }
}

TEST(BatchRun, NoProgressWithoutATerminal) {
    ProgramFixture f({"/i=$T/a.avi", "/s=2"}, /*errorIsTerminal=*/false);
    testing::writeBytes(f.file("a.avi"), testing::patternBytes(50000, 1));
    EXPECT_EQ(runFromOptions(f), ExitReason::Finished);
    EXPECT_EQ(f.terminal.errorText(), "");
}

// Checked directly, because the runs in these tests never end in RepairFailed or MemoryError.
TEST(BatchRun, ResultsBecomeExitReasons) {
    EXPECT_EQ(exitReasonForResult(0), ExitReason::Finished);
    EXPECT_EQ(exitReasonForResult(1), ExitReason::ChecksumFailed);
    EXPECT_EQ(exitReasonForResult(6), ExitReason::RepairFailed);
    EXPECT_EQ(exitReasonForResult(5), ExitReason::MemoryError);
    EXPECT_EQ(exitReasonForResult(99), ExitReason::Abandoned);
}

TEST(BatchRunDeathTest, AnOutputFolderThatCannotBeMadeEndsTheProcessWithItsOwnCode) {
    ProgramFixture f({"/o=$T/no/such/place", "/i=$T/a.avi", "/q"});
    testing::writeBytes(f.file("a.avi"), testing::patternBytes(100, 1));
    const int code = f.platform.exitCode(ExitReason::DirectoryError);
    EXPECT_NE(code, 0);
    // gtest runs the statement in a child process and matches its exit code and its error output.
    // A run that returned normally would fail the test.
    EXPECT_EXIT((void)runFromOptions(f), ::testing::ExitedWithCode(code), "DirectoryError");
}

TEST(BatchRunDeathTest, AWriteThatFailsEndsTheProcessWithItsOwnCode) {
    ProgramFixture f({"/i=$T/a.avi", "/s=2", "/q"});
    testing::writeBytes(f.file("a.avi"), testing::patternBytes(5000, 1));
    // Segment 1 takes 652 + 2048 = 2700 bytes and fits, but the 5000 bytes of data cannot, so a
    // write fails with the job under way.
    f.platform.limitDiskBytes(3000);
    const int code = f.platform.exitCode(ExitReason::TransferError);
    EXPECT_EXIT((void)runFromOptions(f), ::testing::ExitedWithCode(code), "TransferError");
}

}  // namespace
}  // namespace zarn
