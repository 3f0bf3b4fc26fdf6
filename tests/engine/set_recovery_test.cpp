#include "engine/set_recovery.h"
#include "engine/platform_recovery_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/input_inspection.h"
#include "engine_harness.h"
#include "recovery/volume_writer.h"
#include "support/crafted_packets.h"

namespace zarn::testing {
namespace {

class SetRecoveryTest : public EngineTest {
protected:
    // Splits a source of three and a half segments of 4 KB with recovery volumes.
    void splitWithVolumes(std::uint32_t volumes, const std::string& key = {}) {
        source = makeSource("report.pdf", 4096 * 3 + 2000, 5);
        settings.recoveryVolumes = volumes;
        armSplit(source, 4);
        job.encrypt = !key.empty();
        job.keyText = key;
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        prefix = job.segmentPrefix;
        for (std::uint32_t n = 1; n <= 4; ++n)
            segments.push_back(fileBytes(segmentOf(prefix, n)));
    }

    // Loads the set as a batch run does, which checks and repairs it first on this thread,
    // and joins it when it loads; false when it did not.
    bool joinBack(const std::string& key = {}) {
        job.setPhase(JobPhase::Idle);
        job.inputReady = false;
        job.inputPath = segmentOf(prefix, 1);
        inspectInput(context, nullptr);
        if (!job.inputReady) return false;
        job.outputFolder = folder.file("rebuilt");
        job.encrypt = !key.empty();
        job.keyText = key;
        job.setPhase(JobPhase::Armed);
        run();
        return true;
    }

    void corruptSegment(std::uint32_t number) {
        std::vector<std::uint8_t> bytes = fileBytes(segmentOf(prefix, number));
        bytes[bytes.size() / 2] ^= 0xFF;
        writeBytes(segmentOf(prefix, number), bytes);
    }

    // Replaces the set's recovery files by ones written for the files of those names
    // beside the segments: the writer takes any name, and its volumes can rebuild them.
    void volumesDescribing(const std::vector<std::string>& names, std::uint32_t volumes) {
        for (const auto& entry : std::filesystem::directory_iterator(outputFolder())) {
            if (entry.path().extension() == ".par2") std::filesystem::remove(entry.path());
        }
        recovery::VolumeRequest request;
        request.folder = outputFolder();
        request.separator = platform.pathSeparator();
        request.names = names;
        request.sliceSize = 4096 + 652;
        request.volumes = volumes;
        request.base = recoveryBaseOf(prefix);
        request.creator = "a test";
        recovery::PassProgress progress;
        PlatformRecoveryFiles files(platform);
        ASSERT_EQ(recovery::writeRecoveryFiles(files, request, progress),
                  recovery::VolumeResult::Written);
    }

    std::string nameOf(std::uint32_t number) const { return segmentFileName(prefix, number); }

    std::string source;
    std::string prefix;
    std::vector<std::vector<std::uint8_t>> segments;
};

TEST_F(SetRecoveryTest, TheSplitWritesTheRecoveryFilesBesideTheSet) {
    splitWithVolumes(2);
    EXPECT_TRUE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".par2")));
    EXPECT_TRUE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".vol00+01.par2")));
    EXPECT_TRUE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".vol01+01.par2")));
    EXPECT_TRUE(verifySet(context, notices, segmentOf(prefix, 3)));
    EXPECT_NE(notices.last().line1.find("All 4 segments intact"), std::string::npos);
}

// Each segment is hashed as soon as its thread has closed it, in whatever order they
// finish, and segment 1 only once its checksum and integrity record are in: the volumes
// describe every segment as it was finally written, on one thread or several, scrambled
// or not, with the checksum (written into segment 1 at the end) or without.
TEST_F(SetRecoveryTest, TheVolumesDescribeTheSegmentsAsFinallyWritten) {
    const struct {
        unsigned threads;
        std::string key;
        std::uint32_t checksum;
    } cases[] = {{0, "", 1}, {3, "", 1}, {3, "secret", 1}, {8, "secret", 1},
                 {0, "", 0}, {3, "", 0}, {8, "secret", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, key '" + c.key + "', checksum " +
                     std::to_string(c.checksum));
        std::filesystem::remove_all(outputFolder());
        notices.clear();
        source = makeSource("notes.txt", 4096 * 11 + 77, 3);
        settings.recoveryVolumes = 1;
        settings.useChecksum = c.checksum;
        options.splitThreads = c.threads;
        armSplit(source, 4);
        job.encrypt = !c.key.empty();
        job.keyText = c.key;
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        EXPECT_TRUE(verifySet(context, notices, segmentOf(job.segmentPrefix, 5)));
        EXPECT_NE(notices.last().line1.find("All 12 segments intact"), std::string::npos)
            << notices.last().line1;
    }
}

// Where the split's threads move the segments they hash them for the volumes on the way,
// and no segment but segment 1 (rewritten at the end) is opened again; on the job's own
// thread every segment is read back once written. Either way the recovery files are, byte
// for byte, those that writeRecoveryFiles makes of the finished set: scrambled or not, with a
// header or as a batch file's set, segments shorter than the slice and a short last one, one volume
// (summed on the way) or two (summed in a second read).
TEST_F(SetRecoveryTest, SegmentsHashedOnTheirWayGiveTheVolumesOfTheFinishedSet) {
    const struct {
        std::uint32_t volumes;
        std::string key;
        RebuildMethod method;
    } cases[] = {{1, "", RebuildMethod::Program},
                 {1, "secret", RebuildMethod::Program},
                 {2, "secret", RebuildMethod::Program},
                 {1, "", RebuildMethod::BatchFile},
                 {1, "key", RebuildMethod::BatchFile}};
    const std::vector<std::uint8_t> sourceBytes = patternBytes(5 * 1024 * 13 + 777, 11);
    for (const auto& c : cases) {
        for (const unsigned threads : {0u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(c.volumes) + " volumes, key '" + c.key + "', method " +
                         std::to_string(static_cast<int>(c.method)) + ", " +
                         std::to_string(threads) + " threads");
            std::filesystem::remove_all(outputFolder());
            notices.clear();
            source = folder.file("video.mkv");
            writeBytes(source, sourceBytes);
            settings.recoveryVolumes = c.volumes;
            settings.rebuildMethod = c.method;
            options.splitThreads = threads;
            armSplit(source, 5);
            job.encrypt = !c.key.empty();
            job.keyText = c.key;
            const std::size_t openedBefore = platform.openedPaths().size();
            run();
            ASSERT_EQ(job.phase.load(), 200u);
            ASSERT_EQ(job.segmentCount, 14u);
            const std::vector<std::string> opened = platform.openedPaths();
            recovery::VolumeRequest request;
            request.folder = outputFolder();
            request.separator = platform.pathSeparator();
            for (std::uint32_t n = 1; n <= job.segmentCount; ++n) {
                request.names.push_back(segmentFileName(job.segmentPrefix, n));
                if (threads == 0 || n == 1) continue;
                const std::string path = segmentOf(job.segmentPrefix, n);
                // Two recovery slices are summed in the file-id order known at the end,
                // in one more read.
                EXPECT_EQ(std::count(opened.begin() + static_cast<std::ptrdiff_t>(openedBefore),
                                     opened.end(), path),
                          c.volumes == 1 ? 1 : 2)
                    << "segment " << n << " was read again";
            }
            const RecoveryLayout layout =
                recoveryLayoutFor(std::filesystem::file_size(segmentOf(job.segmentPrefix, 1)));
            request.sliceSize = layout.sliceSize;
            request.volumes = c.volumes;
            request.slicesPerVolume = layout.slicesPerSegment;
            request.creator = kRecoveryCreator;
            request.base = recoveryBaseOf(job.segmentPrefix);
            const std::vector<std::string> written = recovery::recoveryFilePaths(request);
            ASSERT_EQ(written.size(), c.volumes + 1);
            std::vector<std::vector<std::uint8_t>> volumes;
            for (const std::string& path : written)
                volumes.push_back(fileBytes(path));
            request.base = "again";
            recovery::PassProgress progress;
            PlatformRecoveryFiles files(platform);
            ASSERT_EQ(recovery::writeRecoveryFiles(files, request, progress),
                      recovery::VolumeResult::Written);
            const std::vector<std::string> again = recovery::recoveryFilePaths(request);
            for (std::size_t i = 0; i < written.size(); ++i)
                EXPECT_EQ(volumes[i], fileBytes(again[i])) << written[i];
        }
    }
}

// A recovery file is written under a temporary name and named only when whole: one that
// cannot be written (a full disk) is left nowhere, not cut short under its name, and the
// failure names it with the system's reason.
TEST_F(SetRecoveryTest, ARecoveryFileThatCannotBeWrittenIsLeftNowhere) {
    splitWithVolumes(2);
    recovery::VolumeRequest request;
    request.folder = outputFolder();
    request.separator = platform.pathSeparator();
    for (std::uint32_t n = 1; n <= job.segmentCount; ++n)
        request.names.push_back(segmentFileName(prefix, n));
    const RecoveryLayout layout =
        recoveryLayoutFor(std::filesystem::file_size(segmentOf(prefix, 1)));
    request.sliceSize = layout.sliceSize;
    request.volumes = 2;
    request.slicesPerVolume = layout.slicesPerSegment;
    request.creator = kRecoveryCreator;
    request.base = "again";
    const std::vector<std::string> paths = recovery::recoveryFilePaths(request);
    ASSERT_EQ(paths.size(), 3u);

    platform.fail(Operation::Write, {.afterCalls = 1, .pathContains = "again.vol01"});
    recovery::PassProgress progress;
    recovery::VolumeFailure failure;
    PlatformRecoveryFiles files(platform);
    EXPECT_EQ(recovery::writeRecoveryFiles(files, request, progress, &failure),
              recovery::VolumeResult::WriteFailed);

    EXPECT_EQ(failure.path, paths[2]);
    EXPECT_EQ(failure.systemError, kInjectedErrorCode);
    EXPECT_FALSE(std::filesystem::exists(paths[2]));
    for (const auto& entry : std::filesystem::directory_iterator(outputFolder())) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
    // The files before it are whole.
    EXPECT_TRUE(std::filesystem::exists(paths[0]));
    EXPECT_TRUE(std::filesystem::exists(paths[1]));
}

class SetRecoveryDeathTest : public SetRecoveryTest {
protected:
    SetRecoveryDeathTest() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        notices.setOnShow([](const ShownNotice& shown) {
            std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
            if (!shown.reason.empty()) std::fprintf(stderr, "reason: %s\n", shown.reason.c_str());
        });
    }
};

// The volumes are written on a thread of their own: the report still names the file that
// failed and the reason the system gave there, not only the index file.
TEST_F(SetRecoveryDeathTest, ASplitWhoseVolumeCannotBeWrittenNamesItAndItsReason) {
    source = makeSource("report.pdf", 4096 * 3 + 2000, 5);
    settings.recoveryVolumes = 2;
    armSplit(source, 4);
    platform.fail(Operation::Write, {.pathContains = "vol01"});
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                "reason: .*vol01.01.par2: injected failure");
}

// The repair renames and lists through the platform: a damaged segment that cannot be
// moved aside stays as it was, and the job ends as a failed write, naming the segment and
// the system's reason (no longer as too few volumes, whose status it had).
TEST_F(SetRecoveryTest, ADamagedSegmentThatCannotBeMovedAsideIsLeftAsItWas) {
    splitWithVolumes(1);
    corruptSegment(3);
    const std::vector<std::uint8_t> damaged = fileBytes(segmentOf(prefix, 3));
    platform.fail(Operation::Rename, {.pathContains = ".1"});
    EXPECT_FALSE(joinBack());
    EXPECT_EQ(job.currentResult(), ResultCode::WriteFailed);
    EXPECT_EQ(fileBytes(segmentOf(prefix, 3)), damaged);
    EXPECT_FALSE(std::filesystem::exists(segmentOf(prefix, 3) + ".1"));
    EXPECT_NE(notices.last().line1.find("A rebuilt segment could not be written.\n" +
                                        segmentOf(prefix, 3) + ": injected failure\n"),
              std::string::npos)
        << notices.last().line1;
}

// A new set under the same name takes the place of the old one's recovery files, so a
// join never rebuilds the new set from the old set's volumes.
TEST_F(SetRecoveryTest, ASplitReplacesTheRecoveryFilesOfAnEarlierSet) {
    splitWithVolumes(2);
    notices.clear();
    settings.recoveryVolumes = 0;
    writeBytes(source, patternBytes(4096 * 3 + 2000, 9));
    armSplit(source, 4);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    std::size_t asked = 0;
    for (const ShownNotice& shown : notices.shown()) {
        if (shown.line4.ends_with(".par2")) ++asked;
    }
    EXPECT_EQ(asked, 3u);
    EXPECT_FALSE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".par2")));
    EXPECT_FALSE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".vol01+01.par2")));
    ASSERT_TRUE(joinBack());
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
}

// The check before a set loads reads the whole set as a job: the bar moves while it reads,
// and a stop request ends it where it stands, with nothing rebuilt and nothing loaded.
TEST_F(SetRecoveryTest, TheCheckBeforeAJoinMovesTheBarAndStopsOnRequest) {
    // Segments of 1.5 MiB, which the pass reads in several chunks: the read stands in the
    // middle of segment 3, after the look at its first 16 KiB (the search for a renamed
    // segment 2, which has its length) and its first chunk.
    source = makeSource("report.pdf", 1536 * 1024 * 3 + 2000, 5);
    settings.recoveryVolumes = 1;
    armSplit(source, 1536);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    prefix = job.segmentPrefix;
    std::filesystem::remove(segmentOf(prefix, 2));
    job.repairBasePath = segmentBasePathOf(segmentOf(prefix, 1));
    job.setPhase(JobPhase::Armed);
    platform.holdReads(segmentFileName(prefix, 3), 2);
    std::thread worker([this] { run(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool movedWhileHeld = false;
    while (!movedWhileHeld && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        movedWhileHeld = platform.readsHeld() > 0 &&
                         job.phase.load() > static_cast<std::uint32_t>(JobPhase::Progress);
    }
    job.stopRequested = true;
    platform.releaseReads();
    worker.join();
    EXPECT_TRUE(movedWhileHeld);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_FALSE(job.recoveryChecked);
    EXPECT_FALSE(job.checkedBasePath);
    EXPECT_FALSE(std::filesystem::exists(segmentOf(prefix, 2)));
    EXPECT_FALSE(std::filesystem::exists(folder.file("rebuilt")));
    EXPECT_EQ(display.statuses.back(), "Checking segments");
}

TEST_F(SetRecoveryTest, NoVolumesByDefault) {
    splitWithVolumes(0);
    EXPECT_FALSE(std::filesystem::exists(pathIn(outputFolder(), prefix + ".par2")));
    EXPECT_FALSE(verifySet(context, notices, segmentOf(prefix, 1)));
}

// Plain and scrambled sets alike: the volumes protect the segments as written, so a
// repair needs no key and gives back the very segment that was sent.
TEST_F(SetRecoveryTest, TheJoinRebuildsLostAndDamagedSegments) {
    const struct {
        const char* what;
        std::string key;
        std::uint32_t volumes;
        std::vector<std::uint32_t> deleted;
        std::vector<std::uint32_t> corrupted;
    } cases[] = {
        {"one deleted", "", 1, {2}, {}},
        {"one deleted, scrambled", "secret", 1, {4}, {}},
        {"two deleted, two volumes", "", 2, {2, 3}, {}},
        {"one corrupted, scrambled", "secret", 1, {}, {3}},
        {"one deleted, one corrupted", "", 2, {4}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(folder.file("rebuilt"));
        segments.clear();
        notices.clear();
        splitWithVolumes(c.volumes, c.key);
        for (std::uint32_t n : c.deleted)
            std::filesystem::remove(segmentOf(prefix, n));
        for (std::uint32_t n : c.corrupted)
            corruptSegment(n);
        ASSERT_TRUE(joinBack(c.key));
        EXPECT_EQ(job.phase.load(), 200u);
        EXPECT_EQ(job.currentResult(), ResultCode::Finished);
        EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
        for (std::uint32_t n = 1; n <= 4; ++n) {
            EXPECT_EQ(fileBytes(segmentOf(prefix, n)), segments[n - 1]) << n;
        }
        for (std::uint32_t n : c.corrupted) {
            EXPECT_TRUE(std::filesystem::exists(segmentOf(prefix, n) + ".1"));
        }
        bool toldWhat = false;
        for (const ShownNotice& shown : notices.shown()) {
            if (shown.line1.find("Rebuilt from the recovery volumes") != std::string::npos) {
                toldWhat = true;
            }
        }
        EXPECT_TRUE(toldWhat);
    }
}

TEST_F(SetRecoveryTest, ADamagedSegmentIsReplacedOnlyWhenTheUserSaysSo) {
    splitWithVolumes(1);
    corruptSegment(2);
    const std::vector<std::uint8_t> damaged = fileBytes(segmentOf(prefix, 2));
    notices.setDefaultAnswer(NoticeAnswer::Cancel);
    EXPECT_FALSE(joinBack());
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(fileBytes(segmentOf(prefix, 2)), damaged);
    bool asked = false;
    for (const ShownNotice& shown : notices.shown()) {
        if (shown.mode == NoticeMode::Confirm &&
            shown.line2 == "Replace it with the rebuilt segment?") {
            asked = true;
            EXPECT_EQ(shown.line3, "The damaged file is kept as " + segmentOf(prefix, 2) + ".1");
        }
    }
    EXPECT_TRUE(asked);
}

TEST_F(SetRecoveryTest, TooFewVolumesSayHowManyMoreAndEndWithTheirOwnResult) {
    splitWithVolumes(1);
    std::filesystem::remove(segmentOf(prefix, 2));
    std::filesystem::remove(segmentOf(prefix, 4));
    job.quiet = true;
    EXPECT_FALSE(joinBack());
    EXPECT_EQ(job.currentResult(), ResultCode::RepairFailed);
    EXPECT_NE(job.phase.load(), 200u);
    const std::string report = notices.last().line1;
    EXPECT_NE(report.find(segmentFileName(prefix, 2) + ": missing"), std::string::npos) << report;
    EXPECT_NE(report.find("1 more recovery slice needed"), std::string::npos) << report;
    EXPECT_FALSE(std::filesystem::exists(pathIn(folder.file("rebuilt"), "report.pdf")));
    EXPECT_FALSE(verifySet(context, notices, segmentOf(prefix, 1)));
}

TEST_F(SetRecoveryTest, ALostFirstSegmentIsRebuiltBeforeItsHeaderIsRead) {
    splitWithVolumes(1);
    std::filesystem::remove(segmentOf(prefix, 1));
    job.inputPath = segmentOf(prefix, 3);
    job.inputReady = false;
    job.setPhase(JobPhase::Idle);
    inspectInput(context, nullptr);
    ASSERT_TRUE(job.inputReady);
    EXPECT_TRUE(job.recoveryChecked);
    EXPECT_EQ(fileBytes(segmentOf(prefix, 1)), segments[0]);
    job.outputFolder = folder.file("rebuilt");
    job.setPhase(JobPhase::Armed);
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
}

// Verify reports the set its header describes, not the part of it that recovery files
// happen to describe: before, files for segments 1 and 2 of 4 gave "All 2 segments
// intact." with segment 4 missing, and too many slices "All 0 segments intact.".
TEST_F(SetRecoveryTest, VerifyComparesWhatTheRecoveryFilesCoverWithTheSetsHeader) {
    splitWithVolumes(0);
    volumesDescribing({nameOf(1), nameOf(2)}, 1);
    std::filesystem::remove(segmentOf(prefix, 4));
    EXPECT_FALSE(verifySet(context, notices, segmentOf(prefix, 1)));
    const std::string text = notices.last().line1;
    EXPECT_NE(text.find(nameOf(3) + ": not covered by the recovery files\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(nameOf(4) + ": missing, and not covered by the recovery files\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2 segments described by the recovery files intact; the set's header "
                        "counts 4."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("All "), std::string::npos) << text;

    testing::CraftedSet many(4);
    many.add({.name = nameOf(1), .length = 80000, .slices = {}});
    many.add({.name = nameOf(2), .length = 80000, .slices = {}});
    writeBytes(pathIn(outputFolder(), recoveryBaseOf(prefix) + ".par2"), many.bytes());
    EXPECT_FALSE(verifySet(context, notices, segmentOf(prefix, 1)));
    EXPECT_NE(notices.last().line1.find("were ignored: they describe 40000 slices"),
              std::string::npos)
        << notices.last().line1;
}

// A recovery set that adds a file of its own beside the segments, with the data to
// rebuild it, is ignored as a whole, with one line saying so, quiet or not: before, a
// quiet join wrote evil.sh with the attacker's bytes and ended 0.
TEST_F(SetRecoveryTest, AJoinIgnoresRecoveryFilesThatDescribeAnythingButTheSegments) {
    splitWithVolumes(0);
    const std::string evil = pathIn(outputFolder(), "evil.sh");
    writeBytes(evil, patternBytes(3000, 66));
    volumesDescribing({nameOf(1), nameOf(2), nameOf(3), nameOf(4), "evil.sh"}, 1);
    std::filesystem::remove(evil);
    armJoin(segmentOf(prefix, 1), folder.file("rebuilt"));
    job.quiet = true;
    run();
    EXPECT_EQ(job.phase.load(), 200u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
    EXPECT_FALSE(std::filesystem::exists(evil));
    const std::string text = notices.last().line1;
    EXPECT_NE(text.find("were ignored: they describe \"evil.sh\", which is not one of the "
                        "set's segments.\n"),
              std::string::npos)
        << text;
}

// Segment 1's header says what the join writes and how it checks it: with recovery files
// beside the set, the set is repaired before the header is read, so that a damaged or
// swapped segment 1 gives the right file under the right name, never a wrong one.
TEST_F(SetRecoveryTest, SegmentOnesHeaderIsReadOnlyOnceTheSetIsRepaired) {
    const struct {
        const char* what;
        std::size_t flipped;  // a byte of segment 1's header; 0 for the swap
        std::uint32_t volumes;
    } cases[] = {
        {"a byte of the name", 314 + 4, 1}, {"a byte of the size", 614, 1},
        {"a byte of the checksum", 622, 1}, {"a byte of the count", 8, 1},
        {"a byte of the magic", 2, 1},      {"segments 1 and 3 swapped", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(folder.file("rebuilt"));
        segments.clear();
        notices.clear();
        job.sourceName.clear();
        splitWithVolumes(c.volumes);
        if (c.flipped != 0) {
            std::vector<std::uint8_t> bytes = segments[0];
            bytes[c.flipped] ^= 0x04;
            writeBytes(segmentOf(prefix, 1), bytes);
        } else {
            writeBytes(segmentOf(prefix, 1), segments[2]);
            writeBytes(segmentOf(prefix, 3), segments[0]);
        }
        ASSERT_TRUE(joinBack());
        EXPECT_EQ(job.sourceName, "report.pdf");
        EXPECT_EQ(job.segmentCount, 4u);
        EXPECT_EQ(job.fileSize, 4096u * 3 + 2000);
        EXPECT_EQ(job.phase.load(), 200u);
        EXPECT_EQ(job.currentResult(), ResultCode::Finished);
        EXPECT_EQ(fileBytes(pathIn(folder.file("rebuilt"), "report.pdf")), fileBytes(source));
        EXPECT_EQ(fileBytes(segmentOf(prefix, 1)), segments[0]);
    }
}

TEST_F(SetRecoveryTest, TheRecoveryFilesAreNamedAfterThePrefix) {
    EXPECT_EQ(recoveryBaseOf("repo"), "repo");
    EXPECT_EQ(recoveryBaseOf("big."), "big");
    EXPECT_EQ(recoveryBaseOf("a..."), "a");
    EXPECT_EQ(recoveryBaseOf("...."), "....");
    const RecoveryPlace place = recoveryPlaceOf(pathIn("out", "big."), platform.pathSeparator());
    EXPECT_EQ(place.folder, "out");
    EXPECT_EQ(place.base, "big");
    const RecoveryPlace mixed = recoveryPlaceOf("C:\\sets\\out/film", '\\');
    EXPECT_EQ(mixed.folder, "C:\\sets\\out");
    EXPECT_EQ(mixed.base, "film");
}

TEST_F(SetRecoveryTest, SlicesStayUnderOneGigabyte) {
    const struct {
        std::uint64_t firstLength;
        std::uint64_t sliceSize;
        std::uint32_t slices;
    } cases[] = {
        {652 + 4096, 4748, 1},
        {1001, 1004, 1},
        {kLargestSlice, kLargestSlice, 1},
        {kLargestSlice + 1, 500000004, 2},
        {4'700'000'000ull + 652, 940000132, 5},
    };
    for (const auto& c : cases) {
        const RecoveryLayout layout = recoveryLayoutFor(c.firstLength);
        EXPECT_EQ(layout.sliceSize, c.sliceSize) << c.firstLength;
        EXPECT_EQ(layout.slicesPerSegment, c.slices) << c.firstLength;
        EXPECT_LE(layout.sliceSize, kLargestSlice);
        EXPECT_GE(layout.sliceSize * layout.slicesPerSegment, c.firstLength);
    }
}

// A segment size that fills a medium of the preset list would give volumes larger than the
// medium; those sets get more slices per segment, in files that each fit the medium.
TEST_F(SetRecoveryTest, VolumesOfASetCutForAMediumFitTheMedium) {
    constexpr std::uint64_t kFloppy = 1400 * 1024;
    constexpr std::uint64_t kFloppySegment = 1399 * 1024 + 652;
    const struct {
        const char* what;
        std::uint64_t firstLength;
        std::size_t segments;
        std::uint32_t volumes;
        std::uint32_t slicesPerSegment;  // expected
        std::uint32_t slicesPerFile;     // expected; 0 for one volume a file
        std::uint64_t unfit;             // expected
    } cases[] = {
        {"a segment smaller than its medium", 1000 * 1024, 3, 1, 1, 0, 0},
        {"larger than every medium", 6'000'000'000ull, 2, 1, 6, 0, 0},
        {"a floppy set, one volume", kFloppySegment, 3, 1, 8, 7, 0},
        {"a floppy set, three volumes", kFloppySegment, 3, 3, 8, 7, 0},
        {"a DVD set, above a gigabyte a slice", 4'927'999ull * 1024 + 652, 2, 1, 8, 7, 0},
        {"too many segments to describe on a floppy", kFloppySegment, 4000, 1, 1, 0, kFloppy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecoveryLayout layout = recoveryLayoutFor(c.firstLength);
        recovery::VolumeRequest request;
        for (std::size_t n = 1; n <= c.segments; ++n)
            request.names.push_back(segmentFileName("film.", static_cast<std::uint32_t>(n)));
        request.sliceSize = layout.sliceSize;
        request.slicesPerVolume = layout.slicesPerSegment;
        request.volumes = c.volumes;
        request.creator = "Zarn 1.5, the file splitter and joiner (PAR 2.0 recovery files)";
        EXPECT_EQ(fitToMedium(request, c.firstLength), c.unfit);
        EXPECT_EQ(request.slicesPerVolume, c.slicesPerSegment);
        EXPECT_EQ(request.slicesPerFile, c.slicesPerFile);
        EXPECT_GE(request.sliceSize * request.slicesPerVolume, c.firstLength);
        const std::uint64_t medium = mediumHolding(c.firstLength);
        if (c.unfit == 0 && medium != 0) {
            const std::uint32_t most =
                request.slicesPerFile != 0 ? request.slicesPerFile : request.slicesPerVolume;
            EXPECT_LE(recovery::recoveryFileLength(request, most), medium);
        }
    }
}

// The whole way on a floppy set: every recovery file fits the medium, and together they
// rebuild a lost segment.
TEST_F(SetRecoveryTest, AFloppySetIsRepairedFromVolumesThatFitFloppies) {
    source = makeSource("film.bin", 1399 * 1024 * 2 + 5000, 7);
    settings.recoveryVolumes = 1;
    armSplit(source, 1399);
    run();
    ASSERT_EQ(job.phase.load(), 200u);
    prefix = job.segmentPrefix;
    const std::string base = recoveryBaseOf(prefix);
    for (const char* name : {".vol00+07.par2", ".vol07+01.par2"}) {
        const std::string path = pathIn(outputFolder(), base + name);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_LE(std::filesystem::file_size(path), 1400u * 1024) << path;
    }
    const std::vector<std::uint8_t> lost = fileBytes(segmentOf(prefix, 2));
    std::filesystem::remove(segmentOf(prefix, 2));
    ASSERT_TRUE(joinBack());
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(fileBytes(segmentOf(prefix, 2)), lost);
    EXPECT_EQ(fileBytes(job.inputPath), fileBytes(source));
}

}  // namespace
}  // namespace zarn::testing
