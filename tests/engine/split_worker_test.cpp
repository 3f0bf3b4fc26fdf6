/*
 * Runs whole split jobs through the engine harness and checks what they leave behind: the segment
 * files byte for byte, the fields of the job record, the progress, the captions and the notices. A
 * test makes a source, arms the job with a segment size in KB, adjusts the job or settings, queues
 * answers or faults, and then calls run(), which does all the work on the shared fixture state.
 * Jobs that stop at a question return and are inspected directly. Failures that end the process
 * are run in a death test child and judged by exit code and stderr.
 */
#include "engine/split_worker.h"
#include "planning/segment_count.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/checksum.h"
#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/work_buffer.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::kDeathTestChildSharesTheFolder;
using testing::Operation;
using testing::patternBytes;
using testing::slice;
using testing::writeBytes;

constexpr std::uint32_t kKB = 1024;

// Adds two ways of looking at the output to the harness. The job, settings, platform, notices and
// display are shared by all runs within one test, so a test that loops over cases has to reset
// whatever an earlier run left in them.
class SplitTest : public EngineTest {
protected:
    // Useful for segment 1 of a set with headers only: later segments carry just an 8-byte mark
    // before their data, and batch file segments carry nothing, so the overlay would read source
    // data as header fields.
    SegmentHeader headerOf(const std::string& path) {
        const auto bytes = fileBytes(path);
        SegmentHeader header;
        overlaySegmentHeader(bytes, header);
        return header;
    }

    std::vector<std::string> namesInOutput() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outputFolder())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// 10 KB at 4 KB per segment gives data parts of 4, 4 and 2 KB. The file lengths are then 4096 +
// 652, 4096 + 8 and 2048 + 8 bytes, since only the first segment holds the full header.
TEST_F(SplitTest, CutsTwoAndAHalfSegmentsWithHeaders) {
    const std::uint32_t segmentBytes = 4 * kKB;
    const std::string source = makeSource("report.doc", 10 * kKB);
    const auto data = fileBytes(source);
    job.description = "about the report";
    settings.useDescription = 1;
    armSplit(source, 4);
    run();

    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(job.segmentCount, 3u);
    EXPECT_EQ(job.currentSegment, 3u);
    // A finished job gives its work buffer back; an abandoned one keeps it, as the cancel tests
    // below check.
    EXPECT_FALSE(job.workBuffer);
    EXPECT_EQ(namesInOutput(),
              (std::vector<std::string>{"repo0001.zrn", "repo0002.zrn", "repo0003.zrn"}));

    const auto first = fileBytes(segmentOf("repo", 1));
    const auto second = fileBytes(segmentOf("repo", 2));
    const auto third = fileBytes(segmentOf("repo", 3));
    EXPECT_EQ(first.size(), segmentBytes + 652);
    EXPECT_EQ(second.size(), segmentBytes + 8);
    EXPECT_EQ(third.size(), segmentBytes / 2 + 8);
    EXPECT_EQ(slice(first, 652), slice(data, 0, segmentBytes));
    EXPECT_EQ(std::string(second.begin(), second.begin() + 8), "ZARN1500");
    EXPECT_EQ(slice(second, 8), slice(data, segmentBytes, segmentBytes));
    EXPECT_EQ(std::string(third.begin(), third.begin() + 8), "ZARN1500");
    EXPECT_EQ(slice(third, 8), slice(data, 2 * segmentBytes));

    const SegmentHeader header = headerOf(segmentOf("repo", 1));
    EXPECT_TRUE(magicMatches(header.magic));
    EXPECT_EQ(header.segmentCount, 3u);
    EXPECT_EQ(header.descriptionFlag, 1u);
    EXPECT_EQ(header.description, "about the report");
    EXPECT_EQ(header.sourceName, "report.doc");
    EXPECT_EQ(header.fileSize, 10u * kKB);
    // The header is written with the checksum of the whole source, so the value must be known or
    // filled in by the time segment 1 is complete.
    EXPECT_EQ(header.checksum, job.checksum);
    EXPECT_NE(header.times.lastWrite, 0u);
    EXPECT_EQ(header.times.lastWrite, job.times.lastWrite);
    // The header keeps only the low 16 bits of the attributes, so the job's wider value is masked
    // before comparing.
    EXPECT_EQ(header.fileAttributes, job.fileAttributes & 0xFFFF);
    EXPECT_EQ(job.sourceName, "report.doc");
    EXPECT_EQ(job.segmentPrefix, "repo");
    EXPECT_EQ(platform.openFiles(), 0);
}

// The boundary cases of the round-up division: 3072 bytes at 1 KB give exactly 3 segments with no
// empty fourth, while 3073 give a fourth with 1 data byte after its 8-byte mark, 9 bytes in all. A
// lone segment is also the first, so it carries 652 bytes rather than 8.
TEST_F(SplitTest, ExactMultiplesGiveFullSegmentsAndOneByteMoreGivesANineByteSegment) {
    struct Case {
        std::size_t size;
        std::uint32_t count;
        std::size_t lastLength;
    } const cases[] = {
        {3 * kKB, 3, kKB + 8},
        {3 * kKB + 1, 4, 9},
        {kKB, 1, kKB + 652},
        {kKB + 1, 2, 9},
    };
    for (const auto& c : cases) {
        // Without this, segments of the previous case would bring up overwrite questions, and the
        // check that no extra segment exists could find an old one: the 4-segment case comes just
        // before the 1-segment case.
        std::filesystem::remove_all(outputFolder());
        armSplit(makeSource("abcd", c.size), 1);
        run();
        EXPECT_EQ(job.segmentCount, c.count) << c.size;
        EXPECT_EQ(fileBytes(segmentOf("abcd", c.count)).size(), c.lastLength) << c.size;
        EXPECT_FALSE(platform.fileExists(segmentOf("abcd", c.count + 1))) << c.size;
    }
}

// The expected phases start at 100 + 100 / (count + 1) and rise by 100 / count per segment,
// fractions dropped. For three segments that is 100 + 25 = 125, then 158 and 191. The phase never
// reaches 200 while segments are moving; 200 is set at the end.
TEST_F(SplitTest, ReportsProgressAndStatusPerSegment) {
    struct Case {
        std::uint32_t segments;
        std::vector<std::uint32_t> phases;
    } const cases[] = {
        {4, {120, 145, 170, 195}},
        {2, {133, 183}},
        {1, {150}},
        {3, {125, 158, 191}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(outputFolder());
        // The platform collects phases across runs, so they are dropped here to compare only those
        // of this case.
        platform.forgetPhases();
        // One segment at a time, so that every chunk sees the phase of its own segment.
        options.splitThreads = 0;
        armSplit(makeSource("data.bin", c.segments * kKB), 1);
        run();
        EXPECT_EQ(platform.phasesSeen(), c.phases) << c.segments;
        std::vector<std::string> captions = {"Checking CRC"};
        for (std::uint32_t n = 1; n <= c.segments; ++n)
            captions.push_back("Zarning File " + std::to_string(n));
        // The display keeps the captions of the earlier cases too, so only the tail of the
        // history, as long as the expected list, is compared.
        const auto history = display.statuses;
        EXPECT_EQ(std::vector<std::string>(
                      history.end() - static_cast<std::ptrdiff_t>(captions.size()), history.end()),
                  captions);
        EXPECT_EQ(job.phase.load(), 200u);
    }
}

// A 2048-byte segment does not fit a 1000-byte buffer, so its data needs at least three chunks.
// The segment boundary must still fall at 2048 bytes, not at a multiple of the buffer, and the
// phase must not move with each chunk.
TEST_F(SplitTest, WorkBufferSmallerThanASegmentStillMovesItWhole) {
    settings.memoryMode = MemoryMode::Physical;
    platform.setPhysicalMemory(1000);  // B = 1000 for segments of 2 KB
    const std::string source = makeSource("abcd", 4 * kKB);
    armSplit(source, 2);
    run();
    EXPECT_EQ(job.workBufferSize, 1000u);
    EXPECT_EQ(job.segmentCount, 2u);
    EXPECT_EQ(job.phase.load(), 200u);
    // Every phase written belongs to one of the two segments.
    for (const std::uint32_t phase : platform.phasesSeen())
        EXPECT_TRUE(phase == 133 || phase == 183) << phase;
    EXPECT_EQ(slice(fileBytes(segmentOf("abcd", 1)), 652), slice(fileBytes(source), 0, 2 * kKB));
    EXPECT_EQ(slice(fileBytes(segmentOf("abcd", 2)), 8), slice(fileBytes(source), 2 * kKB));
}

TEST_F(SplitTest, ChecksumIsShownOnTheDisplayAndStored) {
    const std::string source = makeSource("data.bin", 5 * kKB + 3);
    armSplit(source, 2);
    run();
    // The checksum depends on the size of the work buffer it is computed with, so the expected
    // value is computed with a fresh buffer for 2 KB, the segment size of the split.
    releaseWorkBuffer(job);
    ensureWorkBuffer(context, 2);
    const std::uint32_t expected = computeChecksum(context, source);
    EXPECT_EQ(job.checksum, expected);
    EXPECT_EQ(headerOf(segmentOf("data", 1)).checksum, expected);
    EXPECT_EQ(display.checksums, std::vector<std::uint32_t>{expected});
}

// Whoever verifies the set knows the segment size but not which buffer an earlier command left
// behind. The stored checksum therefore has to come from a buffer sized for the segments, here 4
// KB, even if the job still holds one for 1 KB.
TEST_F(SplitTest, StoresTheChecksumOfItsOwnWorkBufferSize) {
    // A checksum command left a buffer of another size; the split makes its own.
    const std::string source = makeSource("data.bin", 9 * kKB + 1);
    ensureWorkBuffer(context, 1);
    const std::uint32_t withSmallBuffer = computeChecksum(context, source);
    armSplit(source, 4);
    run();
    releaseWorkBuffer(job);
    ensureWorkBuffer(context, 4);
    const std::uint32_t withSplitBuffer = computeChecksum(context, source);
    // Guards the test itself: if both buffer sizes gave the same checksum, the next check could
    // not tell which one the split had used.
    EXPECT_NE(withSmallBuffer, withSplitBuffer);
    EXPECT_EQ(headerOf(segmentOf("data", 1)).checksum, withSplitBuffer);
}

TEST_F(SplitTest, WithoutChecksumStoresZeroAndShowsNone) {
    settings.useChecksum = 0;
    // A stale value from an earlier job; the split must overwrite it with zero rather than carry
    // it into the header.
    job.checksum = 777;
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    run();
    EXPECT_EQ(job.checksum, 0u);
    EXPECT_EQ(headerOf(segmentOf("data", 1)).checksum, 0u);
    EXPECT_TRUE(display.checksums.empty());
    for (const auto& caption : display.statuses)
        EXPECT_NE(caption, "Checking CRC");
}

TEST_F(SplitTest, ProgressTellsTheSegmentsAndTheDataMoved) {
    // A leftover from an earlier job, so the final 3 proves that the counter is set anew and not
    // added to.
    job.progress.segment = 42;
    armSplit(makeSource("data.bin", 5 * kKB + 3), 2);
    run();
    EXPECT_EQ(job.progress.segmentCount.load(), 3u);
    EXPECT_EQ(job.progress.segment.load(), 3u);
    // The data only, not the headers.
    EXPECT_EQ(job.progress.bytesMoved.load(), 5 * kKB + 3);
}

TEST_F(SplitTest, PlannedCountLargerThanNeededIsReplacedByTheRealOne) {
    armSplit(makeSource("data.bin", 10240), 2);
    // Set after arming so that the job starts with a planned count of 6. 10240 bytes at 2048 each
    // need 5, and both the record and the header must end up with 5, or a reader would look for a
    // sixth segment.
    job.segmentCount = 6;
    run();
    EXPECT_EQ(job.segmentCount, 5u);
    EXPECT_EQ(headerOf(segmentOf("data", 1)).segmentCount, 5u);
    EXPECT_FALSE(platform.fileExists(segmentOf("data", 6)));
}

// The space in the source name becomes X in the four-letter prefix, giving myXf, so the segment
// names need no quotes in the script; only the target name does. 2560 bytes make parts of 1024,
// 1024 and 512.
TEST_F(SplitTest, BatchFileWritesTheScriptFirstAndSegmentsWithoutHeaders) {
    settings.rebuildMethod = RebuildMethod::BatchFile;
    const std::string source = makeSource("my file.txt", 5 * kKB / 2);
    armSplit(source, 1);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    const auto script = fileBytes(pathIn(outputFolder(), "UnZarn.bat"));
    EXPECT_EQ(std::string(script.begin(), script.end()),
              "Copy /b myXf0001.zrn+myXf0002.zrn+myXf0003.zrn \"my file.txt\"");
    // The order in which paths were opened shows that the script was started before segment 1.
    const auto opened = platform.openedPaths();
    const auto scriptAt =
        std::find(opened.begin(), opened.end(), pathIn(outputFolder(), "UnZarn.bat"));
    const auto firstAt = std::find(opened.begin(), opened.end(), segmentOf("myXf", 1));
    ASSERT_NE(scriptAt, opened.end());
    EXPECT_LT(scriptAt, firstAt);
    // Raw segments: put together they are the source.
    EXPECT_EQ(
        testing::concatenated({fileBytes(segmentOf("myXf", 1)), fileBytes(segmentOf("myXf", 2)),
                               fileBytes(segmentOf("myXf", 3))}),
        fileBytes(source));
}

// The source makes data parts of 4096, 4096 and 100 bytes. In each segment only the first 3 data
// bytes are altered, and the data start moves with the rebuild method: past the 652-byte header,
// past the 8-byte mark, or at 0 when there is neither.
TEST_F(SplitTest, ScramblingAltersTheFirstDataBytesOfEverySegment) {
    struct Case {
        RebuildMethod method;
        std::uint32_t firstOffset;
        std::uint32_t laterOffset;
    } const cases[] = {
        {RebuildMethod::Program, 652, 8},
        {RebuildMethod::BatchFile, 0, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(outputFolder());
        settings.rebuildMethod = c.method;
        const std::string source = makeSource("abcd", 8 * kKB + 100);
        const auto data = fileBytes(source);
        armSplit(source, 4);
        job.encrypt = true;
        job.keyText = "abc";
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        // The run replaces the short key text in the job by its expanded form, so the key stream
        // below is made from the job's text as it stands afterwards, not from "abc".
        EXPECT_EQ(job.keyText, expandedKeyText("abc", kBuiltInDefaultKeyText));
        const KeyStream key = keyStreamOf(job.keyText);
        for (std::uint32_t number = 1; number <= 3; ++number) {
            const auto segment = fileBytes(segmentOf("abcd", number));
            const std::uint32_t offset = number == 1 ? c.firstOffset : c.laterOffset;
            const std::size_t dataStart = (number - 1) * 4 * kKB;
            const std::size_t dataLength = segment.size() - offset;
            const std::size_t scrambled = std::min<std::size_t>(3, dataLength);  // 4 KB - 1 bytes
            for (std::size_t j = 0; j < dataLength; ++j) {
                const std::uint8_t plain = data[dataStart + j];
                // XOR with the 32-byte key stream, which starts again at index 0 in every segment,
                // so one segment can be unscrambled without the others. Bytes past the scrambled
                // part must equal the source.
                const std::uint8_t expected = j < scrambled ? plain ^ key[j % 32] : plain;
                ASSERT_EQ(segment[offset + j], expected) << number << " " << j;
            }
            // The mark stays readable: scrambling begins after it, so a later segment can be
            // recognised without the key.
            if (c.method == RebuildMethod::Program && number > 1) {
                EXPECT_EQ(std::string(segment.begin(), segment.begin() + 8), "ZARN1500");
            }
        }
    }
}

TEST_F(SplitTest, AsksForEachMediumAfterTheFirst) {
    std::filesystem::create_directory(outputFolder());
    job.promptPerSegment = true;
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    // Three segments bring two questions, because the first medium is taken to be in place
    // already. No answer is queued, so the harness lets the job go on by default.
    ASSERT_EQ(notices.count(), 2u);
    for (const auto& shown : notices.shown()) {
        EXPECT_EQ(shown.line1, "");
        EXPECT_EQ(shown.line2, "Is Removable Media Ready?");
        EXPECT_EQ(shown.mode, NoticeMode::Confirm);
    }
}

// Recovery volumes are computed from every finished segment, and with a medium per
// segment each one has left before the next is written: a split asked for volumes says
// so before anything is written, and goes on without them only when the user says so.
TEST_F(SplitTest, AMediumPerSegmentWithVolumesAskedForSaysNoneAreMadeFirst) {
    const struct {
        const char* what;
        std::uint32_t volumes;
        NoticeAnswer answer;
        std::size_t notices;  // the volume question, if asked, then a medium's per later segment
        bool split;
        // Whether the output folder was there before the job; one the job made goes with
        // a job that does not finish.
        bool folderBefore = true;
    } cases[] = {
        {"no volumes asked for", 0, NoticeAnswer::Continue, 2, true},
        {"split without them", 1, NoticeAnswer::Continue, 3, true},
        {"cancelled", 2, NoticeAnswer::Cancel, 1, false},
        {"cancelled into a folder it made", 2, NoticeAnswer::Cancel, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outputFolder());
        if (c.folderBefore) std::filesystem::create_directory(outputFolder());
        notices.clear();
        // The cancelled cases leave Abandoned behind; resetting it makes sure that the result
        // checked below comes from this run.
        job.setResult(ResultCode::Finished);
        job.promptPerSegment = true;
        settings.recoveryVolumes = c.volumes;
        // An answer is queued only when the volume question will be asked; otherwise it would be
        // left for the first medium question to take.
        if (c.volumes != 0) notices.queueAnswer(c.answer);
        armSplit(makeSource("data.bin", 3 * kKB), 1);
        run();
        ASSERT_EQ(notices.count(), c.notices);
        if (c.volumes != 0) {
            const auto first = notices.shown().front();
            EXPECT_EQ(first.mode, NoticeMode::Confirm);
            EXPECT_EQ(first.line1, "No recovery volumes for this set:");
            EXPECT_EQ(first.line2, "Split without them?");
            EXPECT_EQ(first.line3, "Each segment goes to its own medium.");
            EXPECT_EQ(first.line4, "Split to a folder to have them.");
        }
        // A split that goes ahead asks about volumes first and media later, so its last notice is
        // a medium question. A cancelled one shows nothing after the volume question.
        EXPECT_EQ(notices.last().line2,
                  c.split ? "Is Removable Media Ready?" : "Split without them?");
        EXPECT_EQ(job.currentResult(), c.split ? ResultCode::Finished : ResultCode::Abandoned);
        EXPECT_EQ(platform.fileExists(segmentOf("data", 3)), c.split);
        EXPECT_FALSE(platform.fileExists(segmentOf("data", 1)) && !c.split);
        EXPECT_FALSE(platform.fileExists(pathIn(outputFolder(), "data.par2")));
        EXPECT_EQ(std::filesystem::exists(outputFolder()), c.split || c.folderBefore);
        EXPECT_EQ(platform.openFiles(), 0);
    }
}

TEST_F(SplitTest, MediumQuestionAbandonsBeforeSegmentTwoInQuietModeOrOnCancel) {
    // Both ways end the same, but differently: quiet mode abandons without showing a notice, so
    // the queued Cancel is not used, while the other case shows the question once and takes Cancel
    // as the answer.
    for (const bool quiet : {true, false}) {
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directory(outputFolder());
        notices.clear();
        job.promptPerSegment = true;
        job.quiet = quiet;
        notices.queueAnswer(NoticeAnswer::Cancel);
        armSplit(makeSource("data.bin", 3 * kKB), 1);
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        EXPECT_EQ(job.phase.load(), 125u);  // still at segment 1 of 3
        // The current segment is advanced before the question is asked, while the phase changes
        // only once data moves. So the record names segment 2 though the phase still belongs to
        // segment 1.
        EXPECT_EQ(job.currentSegment, 2u);
        EXPECT_EQ(notices.count(), quiet ? 0u : 1u);
        // Segment 1 was the job's and goes with it; the folder was there before.
        EXPECT_FALSE(platform.fileExists(segmentOf("data", 1)));
        EXPECT_FALSE(platform.fileExists(segmentOf("data", 2)));
        EXPECT_TRUE(std::filesystem::is_empty(outputFolder()));
        EXPECT_EQ(job.takenBack, "the segments written so far were removed");
        EXPECT_TRUE(job.workBuffer);  // left for the next job to release
        EXPECT_EQ(platform.openFiles(), 0);
    }
}

// The job stops at the question and takes back the segments it wrote; the file it was
// not allowed to replace stays as it was.
TEST_F(SplitTest, CancelAtAnOverwriteStopsThereAndTakesBackEarlierSegments) {
    std::filesystem::create_directory(outputFolder());
    // Only the third of four segments is in the way, so two segments have been written when the
    // question comes up.
    writeBytes(segmentOf("data", 3), {1, 2, 3});
    const std::string source = makeSource("data.bin", 4 * kKB);
    const auto data = fileBytes(source);
    notices.queueAnswer(NoticeAnswer::Cancel);
    job.quiet = true;  // asked in quiet mode as well
    armSplit(source, 1);
    job.encrypt = true;
    run();
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line1, "File already exists.");
    EXPECT_EQ(notices.last().line4, segmentOf("data", 3));
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(job.phase.load(), 145u);  // segment 2 of 4 was the last to move
    EXPECT_EQ(fileBytes(segmentOf("data", 3)), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(platform.fileExists(segmentOf("data", 1)));
    EXPECT_FALSE(platform.fileExists(segmentOf("data", 2)));
    EXPECT_FALSE(platform.fileExists(segmentOf("data", 4)));
    EXPECT_TRUE(job.workBuffer);
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(SplitTest, ContinueAtAnOverwriteReplacesTheFile) {
    std::filesystem::create_directory(outputFolder());
    // 5000 bytes is longer than the new segment's 1024 + 652 = 1676, so the size check below also
    // shows that no tail of the old file survives the replacement.
    writeBytes(segmentOf("data", 1), patternBytes(5000, 2));
    const std::string source = makeSource("data.bin", 2 * kKB);
    armSplit(source, 1);
    run();
    EXPECT_EQ(notices.count(), 1u);
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(fileBytes(segmentOf("data", 1)).size(), kKB + 652);
}

TEST_F(SplitTest, CancelAtTheFirstSegmentLeavesThePhaseAtRunning) {
    std::filesystem::create_directory(outputFolder());
    writeBytes(segmentOf("data", 1), {9});
    notices.queueAnswer(NoticeAnswer::Cancel);
    armSplit(makeSource("data.bin", 2 * kKB), 1);
    run();
    // Phase 11 is the running state before any segment has moved; stopping at the first file
    // leaves no segment phase behind.
    EXPECT_EQ(job.phase.load(), 11u);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(fileBytes(segmentOf("data", 1)), (std::vector<std::uint8_t>{9}));
    EXPECT_EQ(platform.openFiles(), 0);
}

// Segment names have four digits, so 9999 is the largest number. One byte over 9999 KB already
// forces 2 KB. 100 GiB divided by 9999 * 1024 is about 10486.8, rounded up to 10487. A size of 0
// counts as 1, a size that already fits is kept, and a source needing more KB than 32 bits can
// hold gives no size.
TEST_F(SplitTest, SizeNeedingMoreThan9999SegmentsGrowsToTheSmallestThatFits) {
    EXPECT_EQ(fittingSegmentSizeKB(9999 * 1024, 1), 1u);
    EXPECT_EQ(fittingSegmentSizeKB(9999 * 1024 + 1, 1), 2u);
    EXPECT_EQ(fittingSegmentSizeKB(10000 * 1024, 1), 2u);
    EXPECT_EQ(fittingSegmentSizeKB(std::uint64_t{100} << 30, 1), 10487u);
    EXPECT_EQ(fittingSegmentSizeKB(1000, 0), 1u);
    EXPECT_EQ(fittingSegmentSizeKB(5, 512), 512u);
    EXPECT_EQ(fittingSegmentSizeKB(~std::uint64_t{0}, 1), std::nullopt);

    // 10,000 segments of 1 KB would need a five-digit number: 5,000 of 2 KB instead.
    const std::string source = folder.file("big");
    writeBytes(source, {});
    // Growing the empty file fills it with zeros, which gives 10,240,000 bytes without building
    // them in memory.
    std::filesystem::resize_file(source, 10000 * kKB);
    armSplit(source, 1);
    job.segmentCount = 10000;
    settings.useChecksum = 0;
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.segmentSizeKB, 2u);
    EXPECT_EQ(job.segmentCount, 5000u);
    EXPECT_EQ(headerOf(segmentOf("bigX", 1)).segmentCount, 5000u);
    // 10,000 KB divide evenly by 2 KB, so segment 5000 is full: 2048 data bytes and the mark.
    EXPECT_EQ(fileBytes(segmentOf("bigX", 5000)).size(), 2 * kKB + 8);
    EXPECT_FALSE(platform.fileExists(pathIn(outputFolder(), "bigX10000.zrn")));
    EXPECT_FALSE(platform.fileExists(segmentOf("bigX", 5001)));
}

// A size of zero would make the count a division by zero and the cutting endless; it is raised to
// 1 KB, which cuts 3000 bytes into 1024, 1024 and 952.
TEST_F(SplitTest, SegmentSizeOfZeroDoesNotStall) {
    const std::string source = makeSource("data.bin", 3000);
    armSplit(source, 0);
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.segmentSizeKB, 1u);
    EXPECT_EQ(job.segmentCount, 3u);
}

TEST_F(SplitTest, OneSegmentSetUsesTheSizeEveryReaderDerives) {
    // 1000 bytes in a 512 KB segment: a reader finds 1652 bytes, so 1 KB.
    const std::string source = makeSource("tiny", 1000);
    armSplit(source, 512);
    run();
    EXPECT_EQ(job.segmentCount, 1u);
    // The derived size is 1652 / 1024 rounded down, 1 KB, and the buffer holds one byte more than
    // that: 1024 + 1.
    EXPECT_EQ(job.workBufferSize, 1025u);
    EXPECT_EQ(job.segmentSizeKB, 512u);  // the size asked for stays in the record
    releaseWorkBuffer(job);
    // Plays the reader: it takes the segment size from the file's length alone, makes a buffer for
    // it and must arrive at the checksum stored in the header. With a buffer for 512 KB the two
    // could differ.
    ensureWorkBuffer(context, derivedSegmentSizeKB(fileBytes(segmentOf("tiny", 1)).size()));
    EXPECT_EQ(headerOf(segmentOf("tiny", 1)).checksum, computeChecksum(context, source));
}

// The script is the first file a batch split writes, so the refusal comes before any segment
// exists and the source keeps every byte.
TEST_F(SplitTest, RefusesToWriteOverItsOwnSource) {
    // A source named like the script, split into its own folder.
    settings.rebuildMethod = RebuildMethod::BatchFile;
    std::filesystem::create_directory(outputFolder());
    const std::string source = pathIn(outputFolder(), "UnZarn.bat");
    writeBytes(source, patternBytes(3000, 5));
    armSplit(source, 1);
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line2, kOverSourceText);
    EXPECT_EQ(fileBytes(source), patternBytes(3000, 5));
    EXPECT_FALSE(platform.fileExists(segmentOf("UnZa", 1)));
}

// The two paths differ, so comparing names would not notice the clash; the check has to recognise
// that both lead to the same file.
TEST_F(SplitTest, RefusesASegmentThatIsTheSourceUnderAnotherName) {
    // Segment 2's name links to the source: replacing it would destroy the data.
    const std::string source = makeSource("data.bin", 3 * kKB);
    std::filesystem::create_directory(outputFolder());
    std::error_code noLinks;
    std::filesystem::create_hard_link(source, segmentOf("data", 2), noLinks);
    if (noLinks) GTEST_SKIP() << "this file system has no hard links";
    armSplit(source, 1);
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(notices.last().line2, kOverSourceText);
    EXPECT_EQ(fileBytes(source).size(), 3 * kKB);
}

// A run acts only on the phase that arming sets. Each phase here overrides it, and the run must
// leave phase and result alone and not even make the output folder.
TEST_F(SplitTest, DoesNothingUnlessArmed) {
    const std::string source = makeSource("data.bin", 3 * kKB);
    armSplit(source, 1);
    for (const std::uint32_t phase : {0u, 1u, 11u, 150u, 200u}) {
        job.setPhase(phase);
        // A marker: a run that went ahead with this source would end with Finished.
        job.setResult(ResultCode::Abandoned);
        run();
        EXPECT_EQ(job.phase.load(), phase);
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    }
    EXPECT_FALSE(std::filesystem::exists(outputFolder()));
}

// A folder that cannot be made because it is already there is no error.
TEST_F(SplitTest, ExistingOutputFolderPasses) {
    std::filesystem::create_directory(outputFolder());
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    run();
    EXPECT_EQ(job.phase.load(), 200u);
}

// With a medium per segment the folder is made as always; only a failure to make it
// passes, since it may lie on a medium not yet inserted.
TEST_F(SplitTest, NewFolderWithAMediumPerSegmentIsMade) {
    job.promptPerSegment = true;
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    ASSERT_FALSE(std::filesystem::exists(outputFolder()));
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_TRUE(std::filesystem::exists(outputFolder() + "/data0001.zrn"));
}

TEST_F(SplitTest, MissingFolderWithAMediumPerSegmentShowsAtTheFirstChunk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    job.promptPerSegment = true;
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    // The parent does not exist, so making the folder fails. With a medium per segment that is let
    // through, and the job ends at the first open with the transfer code instead of the directory
    // code.
    job.outputFolder = folder.file("nowhere/deeper");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                "endProcess: TransferError");
}

class SplitDeathTest : public SplitTest {
protected:
    // The child starts the test program anew instead of continuing from a fork, which matters
    // because the job can run threads. GoogleTest restores its flags after each test, so the
    // setting does not spread.
    SplitDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Runs the job in a child process and checks both the exit code and the line that the platform
    // prints on ending. The parent's job and faults stay as they were, so a test can call this
    // repeatedly without arming again.
    void expectEnd(ExitReason reason, const char* name) {
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(reason)),
                    std::string("endProcess: ") + name);
    }
};

TEST_F(SplitDeathTest, OutputFolderThatCannotBeMadeEndsWithTheDirectoryCode) {
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    job.outputFolder = folder.file("missing/parent");
    for (const bool quiet : {false, true}) {
        job.quiet = quiet;
        expectEnd(ExitReason::DirectoryError, "DirectoryError");
    }
    // A folder the platform fails to make and whose attributes cannot be read either.
    job.outputFolder = outputFolder();
    // Both faults are needed: if only making the folder failed, its attributes could still show
    // that it exists, and the job would go on.
    platform.fail(Operation::CreateFolder, {});
    platform.fail(Operation::Attributes,
                  {.afterCalls = 0, .times = testing::kEveryTime, .pathContains = outputFolder()});
    expectEnd(ExitReason::DirectoryError, "DirectoryError");
    EXPECT_FALSE(std::filesystem::exists(outputFolder()));
}

TEST_F(SplitDeathTest, NoMemoryEndsWithTheMemoryCode) {
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    // Failing every allocation, not just the first, rules out that a further attempt succeeds.
    platform.fail(Operation::Allocate, {.afterCalls = 0, .times = testing::kEveryTime});
    expectEnd(ExitReason::MemoryError, "MemoryError");
}

// Each case breaks one step of moving a segment, and all must give the same notice and exit code.
// In the faults, afterCalls lets that many matching calls through first. The disk limit holds all
// of segment 1, 1024 + 652 bytes, and 100 bytes more.
TEST_F(SplitDeathTest, ChunksThatDoNotGetThroughEndWithTheTransferCode) {
    struct Case {
        const char* name;
        std::function<void()> inject;
    } const cases[] = {
        {"source cannot be opened",
         [&] { platform.fail(Operation::Open, {.pathContains = "data.bin"}); }},
        {"segment cannot be created",
         [&] { platform.fail(Operation::Open, {.pathContains = "0002.zrn"}); }},
        {"disk full", [&] { platform.limitDiskBytes(kKB + 652 + 100); }},
        {"short write",
         [&] { platform.shortWriteNext(10, {.afterCalls = 1, .pathContains = "0001.zrn"}); }},
        {"failed read",
         [&] { platform.fail(Operation::ReadAt, {.afterCalls = 1, .pathContains = "data.bin"}); }},
        {"short read",
         [&] { platform.shortReadAtNext(5, {.afterCalls = 2, .pathContains = "data.bin"}); }},
        {"header write fails",
         [&] { platform.fail(Operation::Write, {.pathContains = "0001.zrn"}); }},
        {"a later segment's write fails",
         [&] { platform.fail(Operation::Write, {.afterCalls = 1, .pathContains = "0003.zrn"}); }},
    };
    // With a recovery volume the pool's threads move the segments in groups side by side,
    // hashing them on the way: a chunk that does not get through ends the job the same.
    for (const std::uint32_t volumes : {0u, 1u}) {
        for (const auto& c : cases) {
            // A fault is used up only in the child, so the parent still holds it after each case
            // and would add it to the next one.
            platform.clearFaults();
            std::filesystem::remove_all(outputFolder());
            notices.clear();
            armSplit(makeSource("data.bin", 3 * kKB), 1);
            settings.useChecksum = 0;
            settings.recoveryVolumes = volumes;
            options.splitThreads = 3;
            c.inject();
            // The child's list of notices is lost when it ends, so each notice is printed to
            // stderr, where the pattern below can check that it came before the process ended.
            notices.setOnShow([](const testing::ShownNotice& shown) {
                std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
            });
            EXPECT_EXIT(
                run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                "notice: File Write Error. The disk might be full.\nendProcess: TransferError")
                << c.name << ", " << volumes << " volumes";
        }
    }
}

TEST_F(SplitDeathTest, DataAfterTheScrambledBytesThatCannotBeWrittenEndsWithTheTransferCode) {
    armSplit(makeSource("data.bin", 3 * kKB), 2);
    settings.useChecksum = 0;
    job.encrypt = true;
    // The header and the scrambled first bytes of segment 1 go down; the rest does not.
    platform.fail(Operation::Write, {.afterCalls = 2, .pathContains = "0001.zrn"});
    // Scrambled bytes and the remaining data go out in separate writes, so the result of the
    // second must be checked as well as that of the first.
    expectEnd(ExitReason::TransferError, "TransferError");
}

TEST_F(SplitDeathTest, ScriptThatCannotBeWrittenEndsWithTheTransferCode) {
    settings.rebuildMethod = RebuildMethod::BatchFile;
    armSplit(makeSource("data.bin", 3 * kKB), 1);
    platform.shortWriteNext(5, {.pathContains = "UnZarn.bat"});
    expectEnd(ExitReason::TransferError, "TransferError");
    // A script cut short rebuilds nothing; it is not left looking like one that does.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Made before the job, so the folder is not the job's to remove and can be looked into
    // afterwards; it must be empty, without the 5 bytes of script that were written.
    std::filesystem::create_directories(outputFolder());
    platform.clearFaults();
    platform.shortWriteNext(5, {.pathContains = "UnZarn.bat"});
    expectEnd(ExitReason::TransferError, "TransferError");
    // Where the child does not work in this test's folder, an empty folder would say nothing about
    // the clean-up, so the check is left out.
    if (kDeathTestChildSharesTheFolder) {
        EXPECT_TRUE(std::filesystem::is_empty(outputFolder()));
    }
}

// A failed split takes back everything it wrote: the segment it was writing, those it
// had finished, the script and the folder it made.
TEST_F(SplitDeathTest, AFailedSplitTakesBackEverySegmentItWrote) {
    // Forked without a new start, so that the child writes into this test's own folder,
    // which is looked at afterwards; no thread runs before the job does.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const std::uint32_t method : {0u, 1u}) {
        SCOPED_TRACE(method == 0 ? "program" : "batch file");
        std::filesystem::remove_all(outputFolder());
        platform.clearFaults();
        settings.rebuildMethod = static_cast<RebuildMethod>(method);
        settings.useChecksum = 0;
        armSplit(makeSource("data.bin", 3 * kKB), 1);
        // Failing on segment 2 leaves segment 1 and, for a batch file, the script to be taken back
        // as well.
        platform.fail(Operation::Write, {.pathContains = "0002.zrn"});
        expectEnd(ExitReason::TransferError, "TransferError");
        if (!kDeathTestChildSharesTheFolder) continue;
        // The job made the folder itself, so it must go too, unlike the folder made beforehand in
        // the script test.
        EXPECT_FALSE(std::filesystem::exists(outputFolder()));
    }
}

}  // namespace
}  // namespace zarn
