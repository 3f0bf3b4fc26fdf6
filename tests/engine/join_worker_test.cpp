/*
 * Makes real sets by running a split in a temporary folder, then runs the join on them and looks
 * at the rebuilt file, the job's result and phase, the notices and the status texts. A test
 * usually calls prepareSet, then changes the job, the settings, the segments or the platform's
 * faults, and calls run a second time for the join. Split and join share one job record, so the
 * order of these steps matters: what is set before prepareSet acts on the split too, what is set
 * after it on the join alone. The death tests at the end cover joins that end the process, and
 * read the notices from the child's error output.
 */
#include "engine/join_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/integrity_check.h"
#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_copier.h"
#include "engine/work_buffer.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::kDeathTestChildSharesTheFolder;
using testing::Operation;
using testing::patternBytes;
using testing::ShownNotice;
using testing::slice;
using testing::writeBytes;

constexpr std::uint32_t kKB = 1024;

// Keeps what the split left behind (the source's path, the segment prefix and the file times)
// because the join works on the same job record and may overwrite it.
class JoinTest : public EngineTest {
protected:
    // Splits a source named `name` of `size` bytes into segments of `segmentSizeKB`,
    // then arms the join of the set into the folder "rebuilt".
    void prepareSet(const std::string& name, std::size_t size, std::uint32_t segmentSizeKB,
                    const std::string& key = {}) {
        source = makeSource(name, size, 21);
        armSplit(source, segmentSizeKB);
        // An empty key means a plain set: scrambling is switched by whether a key was given, here
        // and in armForJoin.
        job.encrypt = !key.empty();
        job.keyText = key;
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        // Saved now because armForJoin builds the path of segment 1 from it, and a test may arm a
        // second join after the first has changed the job.
        prefix = job.segmentPrefix;
        sourceTimes = job.times;
        // Forgets the split's notices and phases, so that later counts speak of the join alone.
        // The status texts are not cleared, which is why captionsSince takes a starting point.
        notices.clear();
        platform.forgetPhases();
        armForJoin(key);
    }

    // Can be called again after a join that was cancelled, to try the same set once more. Called
    // without a key it turns unscrambling off.
    void armForJoin(const std::string& key = {}) {
        armJoin(segmentOf(prefix, 1), rebuiltFolder());
        job.encrypt = !key.empty();
        job.keyText = key;
    }

    // Gives the status texts added after the first `earlier` ones. The caller takes that count
    // after prepareSet and before run, so the split's own texts are left out.
    std::vector<std::string> captionsSince(std::size_t earlier) const {
        const auto history = display.statuses;
        return {history.begin() + static_cast<std::ptrdiff_t>(earlier), history.end()};
    }

    std::string rebuiltFolder() const { return folder.file("rebuilt"); }
    // Reads the job's name at the time of the call, so it follows a name that the test or the join
    // has changed since the split.
    std::string rebuiltPath() const { return pathIn(rebuiltFolder(), job.sourceName); }

    std::string source;
    std::string prefix;
    FileTimes sourceTimes;
};

// 10 KB in segments of 4 KB make three segments holding 4, 4 and 2 KB.
TEST_F(JoinTest, RebuildsTheFileWithItsNameAndTimes) {
    prepareSet("report.doc", 10 * kKB, 4);
    job.inputPath = segmentOf("repo", 3);  // any segment may have been chosen
    settings.useChecksum = 0;              // its read would touch the last-access time
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    // The join leaves the path of the file it made in inputPath, which pointed to segment 3
    // before.
    EXPECT_EQ(job.inputPath, pathIn(rebuiltFolder(), "report.doc"));
    std::unique_ptr<File> rebuilt = platform.openForReading(job.inputPath, Sharing::OthersMayRead);
    ASSERT_TRUE(rebuilt);
    // Before anything reads the file and so touches its last-access time.
    EXPECT_EQ(rebuilt->times().lastWrite, sourceTimes.lastWrite);
    EXPECT_EQ(rebuilt->times().lastAccess, sourceTimes.lastAccess);
    // Closed before the count of open files below, which would otherwise include this handle.
    rebuilt.reset();
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
    // A join that runs to its end gives the buffer back; one cancelled at a missing segment still
    // has it.
    EXPECT_FALSE(job.workBuffer);
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(JoinTest, ReportsProgressAndStatusPerSegment) {
    prepareSet("report.doc", 10 * kKB, 4);
    const std::size_t earlier = display.statuses.size();
    // One segment after the other, so that every chunk sees the phase of its own segment.
    options.joinThreads = 0;
    run();
    // The phases of three segments lie 33 apart, which is 100 / 3 rounded down: 125, 158, 191.
    EXPECT_EQ(platform.phasesSeen(), (std::vector<std::uint32_t>{125, 158, 191}));
    // The checksum's text comes after the last segment because the rebuilt file is read again once
    // it is whole. With useChecksum at 0 that text does not appear.
    EXPECT_EQ(captionsSince(earlier),
              (std::vector<std::string>{"UnZarning repo0001.zrn", "UnZarning repo0002.zrn",
                                        "UnZarning repo0003.zrn", "Checking CRC"}));
}

TEST_F(JoinTest, ProgressTellsTheSegmentsAndTheDataMoved) {
    prepareSet("report.doc", 10 * kKB, 4);
    run();
    EXPECT_EQ(job.progress.segmentCount.load(), 3u);
    EXPECT_EQ(job.progress.segment.load(), 3u);
    // Counts the data alone, 4 + 4 + 2 KB. The segment files are longer than that, since each
    // begins with a header.
    EXPECT_EQ(job.progress.bytesMoved.load(), 10 * kKB);
}

TEST_F(JoinTest, StatusTextsUseTheNameAsItIs) {
    prepareSet("my file.txt", 2 * kKB, 1);
    const std::size_t earlier = display.statuses.size();
    settings.useChecksum = 0;
    run();
    // The prefix is cut after four characters whatever they are, so the space stays and becomes
    // part of the segments' names.
    EXPECT_EQ(job.segmentPrefix, "my f");
    EXPECT_EQ(captionsSince(earlier),
              (std::vector<std::string>{"UnZarning my f0001.zrn", "UnZarning my f0002.zrn"}));
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

TEST_F(JoinTest, ChecksumThatDiffersFailsTheJobButKeepsTheFile) {
    prepareSet("data.bin", 3 * kKB, 1);
    // Flips one bit of the expected checksum and leaves the segments as they are, so the rebuilt
    // bytes are right and the comparison alone fails.
    job.checksum ^= 1;
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
    // Phase 200 tells that the job has ended, not that it went well; whether it did is told by the
    // result.
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_FALSE(job.workBuffer);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

// Holds the join to an order of two stores: the result has to be in place before the phase becomes
// 200, because another thread takes that phase as the sign that the result can be read.
TEST_F(JoinTest, ObserverThatSeesTheEndAlsoSeesTheFailedChecksum) {
    prepareSet("data.bin", 3 * kKB, 1);
    job.checksum ^= 1;
    std::atomic<bool> watching{false};
    std::atomic<bool> returned{false};
    // Starts at a value that no result uses here, so an observer that never stored anything would
    // be noticed.
    std::atomic<std::uint32_t> resultAtEnd{~0u};
    std::thread observer([&] {
        watching = true;
        // Needs arming to have moved the phase off the split's 200, or the loop would end at once.
        // The second condition lets the thread finish even if the phase never reaches 200, so that
        // join() below cannot hang.
        while (job.phase.load() != 200u && !returned.load()) {
        }
        resultAtEnd = job.result.load();
    });
    // Waits until the observer runs, because a short job could otherwise be over before the first
    // look at the phase.
    while (!watching.load()) {
    }
    run();
    returned = true;
    observer.join();
    // Compares the raw number held in job.result, which is what the observer read, and not the
    // enum that currentResult gives.
    EXPECT_EQ(resultAtEnd.load(), 1u);
}

TEST_F(JoinTest, DifferentWorkBufferSizeCanFailTheChecksumOfACorrectFile) {
    // Split with memory mode Maximum, joined on a machine whose memory caps the buffer.
    prepareSet("data.bin", 6 * kKB + 5, 4);
    // Half of 2000 bytes caps the buffer at 1000. The checksum's value depends on the buffer size
    // the file is read with, so the same 6149 bytes give another one than they did in the split.
    settings.memoryMode = MemoryMode::Half;
    platform.setPhysicalMemory(2000);
    run();
    EXPECT_EQ(job.workBufferSize, 1000u);
    EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

TEST_F(JoinTest, SetMadeWithoutChecksumFailsAJoinThatChecks) {
    // Has to come before prepareSet, because it is the split that leaves the checksum at 0 when
    // the setting is off.
    settings.useChecksum = 0;
    prepareSet("data.bin", 3 * kKB, 1);
    EXPECT_EQ(job.checksum, 0u);
    settings.useChecksum = 1;
    // A stored 0 is compared like any other checksum and is not taken as "none", so the join fails
    // unless its own setting is off too.
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
}

// A wrong key is not noticed as such: the join unscrambles with what it was given, writes the file
// and fails on the checksum afterwards.
TEST_F(JoinTest, ScrambledSetNeedsTheSameKey) {
    struct Case {
        std::string joinKey;
        bool encrypt;
        ResultCode result;
    } const cases[] = {
        {"secret", true, ResultCode::Finished},
        {"other", true, ResultCode::ChecksumFailed},
        {"", false, ResultCode::ChecksumFailed},
    };
    for (const auto& c : cases) {
        // A rebuilt file left by the round before would bring up the overwrite question.
        std::filesystem::remove_all(rebuiltFolder());
        // A last chunk that reaches back over the scrambled bytes, so the checksum sees them.
        prepareSet("data.bin", 4 * kKB + 3, 4, "secret");
        armForJoin();
        // Replaces what arming set, so that the set made with "secret" meets another key or none.
        job.encrypt = c.encrypt;
        job.keyText = c.joinKey;
        run();
        EXPECT_EQ(job.currentResult(), c.result) << c.joinKey;
        // Tests both directions: the bytes must match when the job finished and must differ when
        // it did not.
        EXPECT_EQ(fileBytes(rebuiltPath()) == fileBytes(source), c.result == ResultCode::Finished);
    }
}

TEST_F(JoinTest, ScrambledJoinWritesNoTemporaryCopyAndLeavesTheSetAlone) {
    prepareSet("data.bin", 9 * kKB, 4, "k");
    std::vector<std::vector<std::uint8_t>> before;
    for (std::uint32_t n = 1; n <= 3; ++n)
        before.push_back(fileBytes(segmentOf("data", n)));
    // The list of opened paths still holds those of the split, so its length now marks where the
    // join's begin.
    const auto openedBefore = platform.openedPaths().size();
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
    const auto opened = platform.openedPaths();
    const std::vector<std::string> joinOpened(
        opened.begin() + static_cast<std::ptrdiff_t>(openedBefore), opened.end());
    // The rebuilt file under its partial name, each segment once, and the rebuilt file
    // again for its checksum.
    EXPECT_EQ(joinOpened, (std::vector<std::string>{pathIn(rebuiltFolder(), ".data.bin.partial"),
                                                    segmentOf("data", 1), segmentOf("data", 2),
                                                    segmentOf("data", 3), rebuiltPath()}));
    for (std::uint32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(fileBytes(segmentOf("data", n)), before[n - 1]);
}

TEST_F(JoinTest, ReadOnlySegmentsAreJoinedWithoutWritingToThem) {
    namespace fs = std::filesystem;
    // Once as a plain set and once scrambled, since unscrambling could be the step that wants to
    // write to a segment.
    for (const std::string key : {"", "key"}) {
        fs::remove_all(rebuiltFolder());
        fs::remove_all(outputFolder());
        prepareSet("data.bin", 5 * kKB, 2, key);
        std::vector<std::vector<std::uint8_t>> before;
        for (std::uint32_t n = 1; n <= 3; ++n) {
            before.push_back(fileBytes(segmentOf("data", n)));
            // 5 KB in segments of 2 KB give three files, and each is left with nothing but its
            // owner's right to read.
            fs::permissions(segmentOf("data", n), fs::perms::owner_read, fs::perm_options::replace);
        }
        // The folder can be searched and read but takes no new file, so a join that put a
        // temporary copy beside the segments would fail here.
        fs::permissions(outputFolder(), fs::perms::owner_read | fs::perms::owner_exec,
                        fs::perm_options::replace);
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Finished) << key;
        EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source)) << key;
        // The folder gets its write right back so that the next round's remove_all can delete the
        // segments in it.
        fs::permissions(outputFolder(), fs::perms::owner_all, fs::perm_options::replace);
        for (std::uint32_t n = 1; n <= 3; ++n) {
            EXPECT_EQ(fileBytes(segmentOf("data", n)), before[n - 1]) << key;
            fs::permissions(segmentOf("data", n), fs::perms::owner_all, fs::perm_options::replace);
        }
    }
}

// The attribute must not get in the way of the join's own work: the data has to be whole and the
// write time set although the finished file is read-only.
TEST_F(JoinTest, ReadOnlyAttributeGivesACompleteReadOnlyFile) {
    prepareSet("data.bin", 3 * kKB, 1);
    // Added after the split, so that it reaches the rebuilt file through the job and not from the
    // source on disk.
    job.fileAttributes |= kAttributeReadOnly;
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
    const auto attributes = platform.attributesOf(rebuiltPath());
    ASSERT_TRUE(attributes);
    EXPECT_NE(*attributes & kAttributeReadOnly, 0u);
    std::unique_ptr<File> rebuilt = platform.openForReading(rebuiltPath(), Sharing::OthersMayRead);
    EXPECT_EQ(rebuilt->times().lastWrite, sourceTimes.lastWrite);
}

TEST_F(JoinTest, MissingSegmentAsksToRetryAndGoesOnWhenItIsBack) {
    prepareSet("data.bin", 3 * kKB, 1);
    const std::string second = segmentOf("data", 2);
    std::filesystem::rename(second, second + ".away");
    // Runs while the question is on show, so the segment is back in its place when the join tries
    // to open it again. No answer is queued: the test relies on the default one letting the join
    // go on.
    notices.setOnShow(
        [&](const ShownNotice&) { std::filesystem::rename(second + ".away", second); });
    run();
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line1, "File Read Error");
    EXPECT_EQ(notices.last().line2, "Is Removable Media Ready?");
    EXPECT_EQ(notices.last().mode, NoticeMode::Confirm);
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

TEST_F(JoinTest, ContinueWithTheSegmentStillMissingAsksAgain) {
    prepareSet("data.bin", 3 * kKB, 1);
    const std::string second = segmentOf("data", 2);
    std::filesystem::rename(second, second + ".away");
    // Continue means "try again", not "skip": each of the first two leads to a further failed open
    // and the same question, and the Cancel ends the job after three notices.
    notices.queueAnswers({NoticeAnswer::Continue, NoticeAnswer::Continue, NoticeAnswer::Cancel});
    run();
    EXPECT_EQ(notices.count(), 3u);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

TEST_F(JoinTest, CancelAtAMissingSegmentLeavesNoPartFileAndTheOldFileAsItWas) {
    // A quiet join has nobody to answer: it ends as a failed read (JoinDeathTest).
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new");
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet("data.bin", 3 * kKB, 1);
        std::filesystem::remove(segmentOf("data", 2));
        // Made for both rounds, so that they differ in nothing but the old file.
        std::filesystem::create_directories(rebuiltFolder());
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        if (replacing) testing::writeBytes(rebuiltPath(), old);
        // Replace it, then cancel at the missing segment, which the question names.
        notices.queueAnswers({NoticeAnswer::Continue, NoticeAnswer::Cancel});
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        EXPECT_EQ(job.phase.load(), 125u);  // segment 1 of 3 was the last to move
        EXPECT_EQ(notices.last().line3, "Segment 2 of 3 cannot be opened.");
        // The segment's path and the system's reason, whatever its words.
        const std::string reason = notices.last().reason;
        // rfind with position 0 looks at the start alone, so this says that the reason begins with
        // the segment's path and a colon.
        EXPECT_EQ(reason.rfind(segmentOf("data", 2) + ": ", 0), 0u) << reason;
        // Two more than the path's length covers the ": ", so some words must follow it.
        EXPECT_GT(reason.size(), segmentOf("data", 2).size() + 2) << reason;
        EXPECT_EQ(reason.find(kNoReasonText), std::string::npos) << reason;
        if (replacing) {
            EXPECT_EQ(fileBytes(rebuiltPath()), old);
        } else {
            EXPECT_FALSE(std::filesystem::exists(rebuiltPath()));
        }
        EXPECT_FALSE(std::filesystem::exists(pathIn(rebuiltFolder(), ".data.bin.partial")));
        // The last entry being empty tells that no partial file is still on the platform's record
        // after the cancel.
        EXPECT_EQ(platform.unfinishedFiles().back(), "");
        // Unlike a join that runs to its end, an abandoned one leaves the buffer with the job.
        EXPECT_TRUE(job.workBuffer);
        EXPECT_EQ(platform.openFiles(), 0);
        notices.clear();
    }
}

// Quiet mode silences the description, but replacing a file still needs a yes. After the Cancel
// the old bytes must be untouched, and a second join of the same set may replace them.
TEST_F(JoinTest, ExistingRebuiltFileBringsUpTheOverwriteQuestionInQuietModeToo) {
    prepareSet("data.bin", 3 * kKB, 1);
    std::filesystem::create_directory(rebuiltFolder());
    writeBytes(pathIn(rebuiltFolder(), "data.bin"), {1, 2, 3});
    job.quiet = true;
    notices.queueAnswer(NoticeAnswer::Cancel);
    run();
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line1, "File already exists.");
    EXPECT_EQ(notices.last().line4, pathIn(rebuiltFolder(), "data.bin"));
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    // The question comes during the opening steps, before the first segment would have moved the
    // phase to 125.
    EXPECT_EQ(job.phase.load(), 11u);
    EXPECT_EQ(fileBytes(pathIn(rebuiltFolder(), "data.bin")), (std::vector<std::uint8_t>{1, 2, 3}));

    // The cancelled job has to be armed again before it can run; the segments on disk are still
    // those of the first split.
    armForJoin();
    notices.queueAnswer(NoticeAnswer::Continue);
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

TEST_F(JoinTest, DescriptionIsShownBeforeTheOverwriteQuestion) {
    job.description = "first line\r\nsecond line";
    prepareSet("data.bin", 3 * kKB, 1);
    std::filesystem::create_directory(rebuiltFolder());
    writeBytes(pathIn(rebuiltFolder(), "data.bin"), {1});
    // Runs without a queued answer, since the order of the two notices is what counts here and not
    // how the join ends.
    run();
    const auto shown = notices.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].mode, NoticeMode::TextView);
    EXPECT_EQ(shown[0].line1, "first line\r\nsecond line");
    EXPECT_EQ(shown[1].line1, "File already exists.");
}

TEST_F(JoinTest, EmptyDescriptionOrQuietModeShowsNothing) {
    // Each round has one reason to stay silent: first an empty text with quiet off, then a text
    // with quiet on.
    for (const bool quiet : {false, true}) {
        std::filesystem::remove_all(rebuiltFolder());
        job.description = quiet ? "text" : "";
        prepareSet("data.bin", 3 * kKB, 1);
        // Switched on for the join alone and off again below, so that the split in prepareSet runs
        // the same way in both rounds.
        job.quiet = quiet;
        run();
        EXPECT_EQ(notices.count(), 0u) << quiet;
        EXPECT_EQ(job.phase.load(), 200u);
        job.quiet = false;
    }
}

TEST_F(JoinTest, MediumPerSegmentAsksNothingBeforeTheSegments) {
    prepareSet("data.bin", 3 * kKB, 1);
    // Set after the split, which therefore ran without it. All the segments are in place, so the
    // join has nothing to ask for and any notice would be one too many.
    job.promptPerSegment = true;
    std::filesystem::create_directory(rebuiltFolder());
    run();
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(job.phase.load(), 200u);
}

TEST_F(JoinTest, NameFromTheHeaderCannotLeaveTheOutputFolder) {
    struct Case {
        std::string stored;
        std::string rebuiltName;
    } const cases[] = {
        {"../../escape.txt", "escape.txt"},
        {"..\\..\\escape.txt", "escape.txt"},
        {"C:evil.txt", "evil.txt"},
        {folder.file("abs.txt"), "abs.txt"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet("data.bin", 3 * kKB, 1);
        // Takes the place of a name read from a header. The segments on disk still begin with
        // "data", so the join also has to find them although the stored name now begins
        // differently.
        job.sourceName = c.stored;
        run();
        EXPECT_EQ(job.phase.load(), 200u) << c.stored;
        // The job's own name is replaced by the cleaned one, so later steps that use it cannot
        // bring the folder part back.
        EXPECT_EQ(job.sourceName, c.rebuiltName);
        EXPECT_EQ(fileBytes(pathIn(rebuiltFolder(), c.rebuiltName)), fileBytes(source)) << c.stored;
        // Where "../../escape.txt" would lead if taken as it stands: up from "rebuilt" to the
        // test's folder, and from there to its parent.
        EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder.file("abs.txt")));
    }
}

TEST_F(JoinTest, NameThatIsNoFileNameIsRefusedBeforeAnythingIsWritten) {
    // Each of these has no file name left once the folder or drive part is taken away.
    for (const std::string stored : {"", ".", "..", "../..", "dir/", "C:"}) {
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet("data.bin", 3 * kKB, 1);
        job.sourceName = stored;
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned) << stored;
        ASSERT_EQ(notices.count(), 1u) << stored;
        EXPECT_EQ(notices.last().line2, "Unsafe file name in segment header");
        // Plain and not Confirm: another try would meet the same name, so there is nothing to ask.
        EXPECT_EQ(notices.last().mode, NoticeMode::Plain);
        // Not even the folder the job made for it.
        EXPECT_FALSE(std::filesystem::exists(rebuiltFolder())) << stored;
    }
}

TEST_F(JoinTest, RefusesToRebuildOverOneOfItsOwnSegments) {
    // A header naming segment 2 of its own set, joined into the set's folder: by the same
    // text, and by another spelling of the same folder.
    std::vector<std::string> targets = {outputFolder()};
    // With an error code the call reports a refused link instead of throwing; where links cannot
    // be made, the round with the second spelling is left out.
    std::error_code noLinks;
    std::filesystem::create_directory_symlink(folder.file("out"), folder.file("link"), noLinks);
    if (!noLinks) targets.push_back(folder.file("link"));
    for (const std::string& target : targets) {
        prepareSet("data.bin", 3 * kKB, 1);
        const auto before = fileBytes(segmentOf("data", 2));
        job.sourceName = "data0002.zrn";
        // Points the output at the folder that holds the set, so the name above becomes the path
        // of segment 2. In the round with the link, comparing the two paths as text would not show
        // that.
        job.outputFolder = target;
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned) << target;
        ASSERT_EQ(notices.count(), 1u);
        // This text also tells the refusal apart from the overwrite question, which an existing
        // target would otherwise bring up.
        EXPECT_EQ(notices.last().line2, kOverSegmentText);
        EXPECT_EQ(fileBytes(segmentOf("data", 2)), before);
    }
}

TEST_F(JoinTest, DerivedSegmentSizeOfZeroIsReadAsOne) {
    prepareSet("data.bin", 3 * kKB, 1);
    // The set was split into 1 KB segments, so reading 0 as 1 gives the true size and the file
    // still comes out right.
    job.segmentSizeKB = 0;
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.segmentSizeKB, 1u);
    EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
}

TEST_F(JoinTest, TransferLoopWithAnEmptyWorkBufferSizeStillEnds) {
    // A WorkBuffer whose defined size is 0 (a segment size of 0 KB).
    ensureWorkBuffer(context, 0);
    ASSERT_EQ(job.workBufferSize, 0u);
    const std::string from = makeSource("from", 3000);
    std::unique_ptr<File> segment = platform.openForReading(from, Sharing::OthersMayRead);
    std::unique_ptr<File> whole =
        platform.createFile(folder.file("to"), CreateAccess::Write, kAttributeNormal);
    // Without run() nothing fills in these fields, so the test gives copySegment the state that a
    // join would have at its first segment.
    job.splitMode = false;
    job.currentSegment = 1;
    job.percentPerSegment = 50;
    TransferRun transfer{.context = context, .display = &display, .segmentCount = 1};
    copySegment(transfer, {.byteCount = 3000}, *whole, segment);
    // Closes the written file before its bytes are read back and compared.
    whole.reset();
    EXPECT_EQ(fileBytes(folder.file("to")), fileBytes(from));
    EXPECT_EQ(job.phase.load(), 150u);
}

// The stored size is the rebuilt file's length: a set whose segments hold other bytes is
// not the file that was split, whatever the checksum option. A segment is read no further
// than the data the set gives it (its share of the stored size), and the join stops there.
TEST_F(JoinTest, ALengthOtherThanTheStoredSizeFailsTheCheck) {
    struct Case {
        const char* name;
        std::int64_t lastSegmentChange;  // bytes cut from (negative) or added to segment 2
        std::uint64_t storedSize;        // 0: the true size
        std::uint64_t held;              // the rebuilt file's length
        const char* hint;                // null: the lengths compared
    } const cases[] = {
        {"a segment cut short", -100, 0, 4 * kKB - 100, nullptr},
        {"bytes added", 5, 0, 4 * kKB,
         "data0002.zrn holds 2053 data bytes; the set gives it 2048."},
        {"the header says nothing", 0, 1, 0,
         "data0001.zrn holds 2048 data bytes; the set gives it 0."},
        {"one byte less", 0, 4 * kKB - 1, 4 * kKB - 1,
         "data0002.zrn holds 2048 data bytes; the set gives it 2047."},
        {"one byte more", 0, 4 * kKB + 1, 4 * kKB, nullptr},
        {"a gibibyte", 0, std::uint64_t{1} << 30, 4 * kKB, nullptr},
    };
    for (const auto& c : cases) {
        // With the checksum off, the length is the one check left that can fail the join; with it
        // on, the hint must still speak of the length.
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (checksum ? ", checksum on" : ", checksum off"));
            std::filesystem::remove_all(rebuiltFolder());
            settings.useChecksum = 0;
            prepareSet("data.bin", 4 * kKB, 2);
            auto bytes = fileBytes(segmentOf("data", 2));
            // Changes the end of segment 2, which holds 2048 data bytes: 100 fewer leave 4096 -
            // 100 = 3996 in the rebuilt file, and 5 more make the 2053 that the hint names.
            if (c.lastSegmentChange < 0) {
                bytes.resize(bytes.size() - static_cast<std::size_t>(-c.lastSegmentChange));
            } else {
                bytes.resize(bytes.size() + static_cast<std::size_t>(c.lastSegmentChange), 'x');
            }
            writeBytes(segmentOf("data", 2), bytes);
            // "the header says nothing" stands for a stored size of 0.
            if (c.storedSize != 0) job.fileSize = c.storedSize == 1 ? 0 : c.storedSize;
            // Noted before the run, so that the expected hint is built from the size the join was
            // given.
            const std::uint64_t said = job.fileSize;
            settings.useChecksum = checksum ? 1 : 0;
            run();
            EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
            EXPECT_EQ(job.phase.load(), 200u);
            // The hint has two forms. A segment that holds more than its share is named with both
            // numbers; when too few bytes came in, the two total lengths are compared instead.
            EXPECT_EQ(checksumFailureHint(job),
                      c.hint != nullptr ? std::string(c.hint)
                                        : "The segments hold " + std::to_string(c.held) +
                                              " bytes; the set says " + std::to_string(said) + ".");
            // As after a failed checksum, the file stays for whoever wants to look at it.
            EXPECT_EQ(fileBytes(rebuiltPath()).size(), c.held);
        }
    }
    settings.useChecksum = 1;
}

// A segment swapped for a huge file (sparse, so that it costs the test nothing) is read
// only as far as the set gives it: the join writes no more than the stored size and fails.
TEST_F(JoinTest, AHugeSegmentIsReadNoFurtherThanTheSetGivesIt) {
    // 5 KB in segments of 2 KB give shares of 2, 2 and 1 KB, so the two rounds try a full share
    // and the shorter one at the end.
    for (const std::uint32_t huge : {2u, 3u}) {
        SCOPED_TRACE(huge == 3 ? "the last segment" : "a middle segment");
        std::filesystem::remove_all(rebuiltFolder());
        prepareSet("data.bin", 5 * kKB, 2);
        ASSERT_EQ(job.segmentCount, 3u);
        const std::uint64_t hugeLength = std::uint64_t{1} << 30;
        std::filesystem::resize_file(segmentOf("data", huge), hugeLength);
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
        EXPECT_EQ(job.phase.load(), 200u);
        // An upper bound, because the test does not fix how much is written before the join stops.
        EXPECT_LE(std::filesystem::file_size(rebuiltPath()), 5 * kKB);
        // The data a segment holds is its file length less the header before the data. The share
        // it is compared with is 2048 for segment 2 and 1024 for segment 3.
        EXPECT_EQ(checksumFailureHint(job),
                  "data000" + std::to_string(huge) + ".zrn holds " +
                      std::to_string(hugeLength - kLaterSegmentDataOffset) +
                      " data bytes; the set gives it " + std::to_string(huge == 3 ? kKB : 2 * kKB) +
                      ".");
    }
}

// For joins that end the process. run() is called inside EXPECT_EXIT, so it happens in a child
// process, and the parent can see no more of it than the exit code and the error output.
class JoinDeathTest : public JoinTest {
protected:
    JoinDeathTest() {
        // Starts the test program anew for each child and runs this test up to its death
        // assertion, instead of going on from a bare fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The scripted notices live in the child's memory and are lost with it, so they are
        // printed for the patterns to match. A notice without a reason prints no reason line,
        // which the memory test relies on.
        notices.setOnShow([](const ShownNotice& shown) {
            std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
            if (!shown.reason.empty()) std::fprintf(stderr, "reason: %s\n", shown.reason.c_str());
        });
    }
    void expectTransferError() {
        // The pattern also fixes the order: the notice with its reason is shown first, and the
        // process ends after it.
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                    "notice: File Write Error. The disk might be full.\nreason: .*\nendProcess: "
                    "TransferError");
    }
};

TEST_F(JoinDeathTest, AFailedJoinNamesTheFileAndLeavesTheOldOneAsItWas) {
    // Forked without a new start, so that the child writes into this test's own folder,
    // which is looked at afterwards; no thread runs before the job does.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        std::function<void()> inject;
        // A regular expression, in which each dot matches any character. In "rebuilt.data.bin" the
        // first one stands for the path separator, whichever the platform uses.
        const char* reason;  // what the report's last line says, after the path
    } const cases[] = {
        {"disk full", [&] { platform.limitDiskBytes(kKB + 100); }, ".data.bin.partial: injected"},
        {"failed read", [&] { platform.fail(Operation::ReadAt, {.pathContains = "0002.zrn"}); },
         "data0002.zrn: injected failure"},
        {"rename refused", [&] { platform.fail(Operation::Rename, {.pathContains = "data.bin"}); },
         "rebuilt.data.bin: injected failure"},
    };
    prepareSet("data.bin", 3 * kKB, 1);
    std::filesystem::create_directories(rebuiltFolder());
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the old file anew for each case, so that a round does not depend on what the one
        // before left.
        writeBytes(rebuiltPath(), old);
        platform.clearFaults();
        // Set in the parent just before the child is forked, which takes the fault along. The disk
        // limit of 1124 bytes is below the 3072 that the rebuilt file needs.
        c.inject();
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                    std::string("reason: .*") + c.reason);
        // If the child worked in a folder of its own, the checks below would look at files that no
        // join had touched.
        if (!kDeathTestChildSharesTheFolder) continue;
        EXPECT_EQ(fileBytes(rebuiltPath()), old);
        EXPECT_FALSE(std::filesystem::exists(pathIn(rebuiltFolder(), ".data.bin.partial")));
    }
}

TEST_F(JoinDeathTest, AQuietJoinNamesTheMissingSegmentAndEndsAsAFailedRead) {
    prepareSet("data.bin", 3 * kKB, 1);
    std::filesystem::remove(segmentOf("data", 2));
    std::filesystem::create_directories(rebuiltFolder());
    // Turned on after the split. In quiet mode the missing segment brings no question to retry, so
    // the first failed open ends the process.
    job.quiet = true;
    // Nobody can put the segment back: the reason is the system's, in its own words.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                "notice: Segment 2 of 3 cannot be opened.\nreason: .*data0002.zrn: \\w.*\n"
                "endProcess: TransferError");
}

TEST_F(JoinDeathTest, ChunksThatDoNotGetThroughEndWithTheTransferCode) {
    struct Case {
        const char* name;
        std::function<void()> inject;
    } const cases[] = {
        {"rebuilt file cannot be created",
         [&] { platform.fail(Operation::Open, {.pathContains = "rebuilt"}); }},
        {"disk full", [&] { platform.limitDiskBytes(kKB + 100); }},
        {"short write", [&] { platform.shortWriteNext(7, {.pathContains = "rebuilt"}); }},
        {"failed read", [&] { platform.fail(Operation::ReadAt, {.pathContains = "0002.zrn"}); }},
        {"short read", [&] { platform.shortReadAtNext(3, {.pathContains = "0003.zrn"}); }},
        {"short write at the end of a segment",
         [&] { platform.shortWriteNext(7, {.afterCalls = 1, .pathContains = "rebuilt"}); }},
    };
    prepareSet("data.bin", 3 * kKB, 1);
    // One set serves every case: the joins run in child processes, so the job in this process
    // stays armed. The faults are cleared each time so that a case meets its own alone.
    for (const auto& c : cases) {
        platform.clearFaults();
        c.inject();
        SCOPED_TRACE(c.name);
        expectTransferError();
    }
}

TEST_F(JoinDeathTest, SegmentShorterThanItsHeaderEndsWithTheTransferCode) {
    prepareSet("data.bin", 3 * kKB, 1);
    // Three bytes end before the segment's data would begin, so the join cannot read what it needs
    // and must not take the segment as one without data.
    writeBytes(segmentOf("data", 2), {'Z', 'A', 'R'});
    expectTransferError();
}

TEST_F(JoinDeathTest, ScrambledDataThatCannotBeReadEndsWithTheTransferCode) {
    prepareSet("data.bin", 5 * kKB, 2, "key");
    // The scrambled set has to end the same way as the plain one when a read fails in its second
    // segment.
    platform.fail(Operation::ReadAt, {.pathContains = "0002.zrn"});
    expectTransferError();
}

TEST_F(JoinDeathTest, OutputFolderThatCannotBeMadeEndsWithTheDirectoryCode) {
    prepareSet("data.bin", 3 * kKB, 1);
    // The parent folders are missing as well, and the join does not make a whole chain of them.
    job.outputFolder = folder.file("no/such/folder");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::DirectoryError)),
                "notice: Directory creation error\nreason: .*no.such.folder: .*\nendProcess: "
                "DirectoryError");
}

TEST_F(JoinDeathTest, NoMemoryEndsWithTheMemoryCode) {
    prepareSet("data.bin", 3 * kKB, 1);
    // Fails each allocation from the first one on, so asking again or asking for less does not
    // help.
    platform.fail(Operation::Allocate, {.afterCalls = 0, .times = testing::kEveryTime});
    // The pattern has no reason line between the notice and the end of the process, so this notice
    // must come without a reason.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::MemoryError)),
                "notice: Memory Allocation Error\nendProcess: MemoryError");
}

}  // namespace
}  // namespace zarn
