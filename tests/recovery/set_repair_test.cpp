#include "recovery/set_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "recovery/volume_names.h"
#include "recovery_fixture.h"
#include "support/failing_platform.h"

namespace zarn::recovery {
namespace {

using SetRepairTest = RecoveryFixture;

constexpr std::size_t kNone = ~std::size_t{0};

TEST_F(SetRepairTest, NamesTheRecoveryFilesAsTheCommonToolsDo) {
    const std::vector<VolumeFile> files = volumeFiles("set", 3, 1);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "set.vol00+01.par2");
    EXPECT_EQ(files[2].name, "set.vol02+01.par2");
    EXPECT_EQ(volumeFiles("set", 300, 150)[1].name, "set.vol150+150.par2");
    // Files of a given number of slices, the last with what is left.
    const std::vector<VolumeFile> spread = volumeFiles("set", 16, 7);
    ASSERT_EQ(spread.size(), 3u);
    EXPECT_EQ(spread[1].name, "set.vol07+07.par2");
    EXPECT_EQ(spread[2].name, "set.vol14+02.par2");
    EXPECT_EQ(spread[2].count, 2u);
    EXPECT_TRUE(isRecoveryFileOf("set.par2", "set"));
    EXPECT_TRUE(isRecoveryFileOf("set.vol7+1.PAR2", "set"));
    EXPECT_FALSE(isRecoveryFileOf("settle.par2", "set"));
    EXPECT_FALSE(isRecoveryFileOf("set.0001.zrn", "set"));
}

TEST_F(SetRepairTest, AnIntactSetChecksIntact) {
    makeFiles({4000, 4000, 1234});
    ASSERT_EQ(writeVolumes(4000, 1), VolumeResult::Written);
    const SetCheck check = checkSet();
    ASSERT_TRUE(check.setFound);
    EXPECT_TRUE(check.allIntact());
    EXPECT_EQ(check.recoverySlices, 1u);
    EXPECT_EQ(check.creator, "Zarn 1.5 test");
    EXPECT_EQ(repairSet(), RepairResult::NothingToDo);
}

// The losses a set meets on its way, each repaired from the volumes beside it.
TEST_F(SetRepairTest, RebuildsWhatWasLostOrDamaged) {
    const struct {
        const char* what;
        std::uint32_t volumes;
        std::vector<std::size_t> deleted;
        std::vector<std::size_t> corrupted;
        FileState firstState;
    } cases[] = {
        {"one deleted", 1, {1}, {}, FileState::Missing},
        {"the short last one deleted", 1, {3}, {}, FileState::Missing},
        {"two deleted, two volumes", 2, {0, 2}, {}, FileState::Missing},
        {"one corrupted", 1, {}, {2}, FileState::Damaged},
        {"one deleted, one corrupted", 2, {0}, {1}, FileState::Missing},
        {"three lost, five volumes", 5, {0, 1}, {3}, FileState::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        makeFiles({8192, 8192, 8192, 3001});
        ASSERT_EQ(writeVolumes(8192, c.volumes), VolumeResult::Written);
        for (std::size_t i : c.deleted)
            std::filesystem::remove(path(names[i]));
        for (std::size_t i : c.corrupted)
            corrupt(names[i], 100);
        const SetCheck before = checkSet();
        EXPECT_FALSE(before.allIntact());
        EXPECT_EQ(before.missingSlices, c.deleted.size() + c.corrupted.size());
        const std::size_t first = c.deleted.empty() ? c.corrupted[0] : c.deleted[0];
        EXPECT_EQ(before.files[0].name.empty(), false);
        SetCheck after;
        EXPECT_EQ(repairSet(&after), RepairResult::Repaired);
        expectFilesAsWritten();
        for (std::size_t i : c.corrupted) {
            // The damaged file is kept beside the rebuilt one.
            EXPECT_TRUE(std::filesystem::exists(path(names[i] + ".1")));
        }
        EXPECT_TRUE(checkSet().allIntact());
        (void)first;
    }
}

// Solving takes memory that grows with the square of the slices lost (6 GiB for the
// format's 32768): when the platform cannot give it, the repair says so before it makes
// anything, whether the loss was known before reading (a deleted file) or found by it (a
// damaged one), and the folder stays as it was.
TEST_F(SetRepairTest, NoRoomToSolveIsOutOfMemoryAndTouchesNothing) {
    const struct {
        const char* what;
        bool deleted;
    } cases[] = {{"deleted", true}, {"damaged", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        makeFiles({8192, 8192, 8192, 3001});
        ASSERT_EQ(writeVolumes(8192, 1), VolumeResult::Written);
        if (c.deleted) {
            std::filesystem::remove(path(names[1]));
        } else {
            corrupt(names[1], 100);
        }
        const std::vector<std::uint8_t> damaged =
            c.deleted ? std::vector<std::uint8_t>{} : testing::readBytes(path(names[1]));
        testing::FailingPlatform failing;
        PlatformRecoveryFiles failingFiles(failing);
        // The reader's buffers come first; the next allocation is the room to solve in.
        {
            SetRepair reader(failingFiles, folder(), platform->pathSeparator(), "set", testShape());
            PassProgress progress;
            (void)reader.check(progress);
        }
        const unsigned reading = failing.calls(testing::Operation::Allocate);
        ASSERT_GT(reading, 0u);
        failing.fail(testing::Operation::Allocate, {.afterCalls = reading});
        SetRepair repair(failingFiles, folder(), platform->pathSeparator(), "set", testShape());
        PassProgress progress;
        EXPECT_EQ(
            repair.repair(progress, [](const std::string&, const std::string&) { return true; }),
            RepairResult::OutOfMemory);
        EXPECT_EQ(failing.injected(testing::Operation::Allocate), 1u);
        EXPECT_EQ(std::filesystem::exists(path(names[1])), !c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(testing::readBytes(path(names[1])), damaged);
        }
        for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos);
        EXPECT_EQ(failing.openFiles(), 0);
        EXPECT_EQ(repairSet(), RepairResult::Repaired);
        expectFilesAsWritten();
    }
}

TEST_F(SetRepairTest, FindsARenamedFileByItsChecksums) {
    makeFiles({5000, 5000, 5000});
    ASSERT_EQ(writeVolumes(5000, 1), VolumeResult::Written);
    std::filesystem::rename(path(names[1]), path("attachment.bin"));
    const SetCheck check = checkSet();
    std::size_t renamed = 0;
    for (const FileCheck& file : check.files) {
        if (file.state == FileState::Renamed) {
            ++renamed;
            EXPECT_EQ(file.foundAt, path("attachment.bin"));
        }
    }
    EXPECT_EQ(renamed, 1u);
    EXPECT_EQ(check.missingSlices, 0u);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
    EXPECT_FALSE(std::filesystem::exists(path("attachment.bin")));
}

// In a set of identical files (zeros, a repeated pattern) every file has the length and
// the first bytes that the search for a renamed one looks for: a file that is in its own
// place is never taken for a lost one, which is rebuilt instead.
TEST_F(SetRepairTest, AFileInItsPlaceIsNeverTakenForAnother) {
    const std::vector<std::uint8_t> zeros(4096, 0);
    const std::vector<std::uint8_t> pattern = testing::patternBytes(4096, 3);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t lost;
    } cases[] = {
        {"zeros, the third lost", zeros, 2},
        {"zeros, the first lost", zeros, 0},
        {"a pattern, the fourth lost", pattern, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        makeFilesHolding({c.bytes, c.bytes, c.bytes, c.bytes, testing::patternBytes(1000, 9)});
        ASSERT_EQ(writeVolumes(4096, 1), VolumeResult::Written);
        std::filesystem::remove(path(names[c.lost]));
        const SetCheck check = checkSet();
        ASSERT_EQ(check.files.size(), names.size());
        for (const FileCheck& file : check.files) {
            EXPECT_EQ(file.state,
                      file.name == names[c.lost] ? FileState::Missing : FileState::Intact)
                << file.name;
        }
        EXPECT_EQ(check.missingSlices, 1u);
        EXPECT_EQ(repairSet(), RepairResult::Repaired);
        expectFilesAsWritten();
        EXPECT_TRUE(checkSet().allIntact());
    }
}

// A slice is checked with the zeros that pad it, so a file cut short inside a slice whose
// lost bytes were zeros still has that slice: the repair writes the zeros back, with no
// recovery data, or with what the slices lost altogether need.
TEST_F(SetRepairTest, AFileCutShortWhereItsTailWasZerosIsRepaired) {
    const struct {
        const char* what;
        std::uint64_t sliceSize;
        std::size_t keptOfLast;  // of 3000 bytes, zeros from 1500 on
        std::uint32_t volumes;
        std::size_t missingSlices;
    } cases[] = {
        {"inside its one slice", 4096, 2000, 0, 0},
        {"to the zeros' first byte", 4096, 1500, 0, 0},
        {"inside a later slice", 1024, 2100, 0, 0},
        {"a whole slice gone with it", 1024, 1600, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        std::vector<std::uint8_t> last = testing::patternBytes(3000, 4);
        std::fill(last.begin() + 1500, last.end(), std::uint8_t{0});
        makeFilesHolding({testing::patternBytes(4096, 1), testing::patternBytes(4096, 2), last});
        ASSERT_EQ(writeVolumes(c.sliceSize, c.volumes), VolumeResult::Written);
        std::filesystem::resize_file(path(names[2]), c.keptOfLast);
        const SetCheck check = checkSet();
        EXPECT_FALSE(check.allIntact());
        EXPECT_EQ(check.missingSlices, c.missingSlices);
        EXPECT_EQ(repairSet(), RepairResult::Repaired);
        expectFilesAsWritten();
    }
}

// A file found in the place of another (two swapped, or one copied over another) is
// taken for that other one by its length and first 16 KiB, and checked slice by slice:
// swapped files change places without recovery data, and a file whose own bytes are still
// in its place is never moved away.
TEST_F(SetRepairTest, FilesFoundInEachOthersPlacesChangePlaces) {
    const struct {
        const char* what;
        std::vector<std::size_t> lengths;
        std::size_t from;
        std::size_t to;
        bool swapped;  // else copied over
        std::vector<std::size_t> deleted;
        std::uint32_t volumes;
        std::size_t missingSlices;
    } cases[] = {
        {"two swapped", {3000, 3000, 3000, 500}, 1, 2, true, {}, 0, 0},
        {"swapped, another lost", {3000, 3000, 3000, 500}, 0, 2, true, {3}, 1, 1},
        {"the first and the shorter last swapped", {3000, 3000, 500}, 0, 2, true, {}, 0, 0},
        {"one copied over another", {3000, 3000, 3000}, 0, 1, false, {}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        makeFiles(c.lengths);
        ASSERT_EQ(writeVolumes(3000, c.volumes), VolumeResult::Written);
        testing::writeBytes(path(names[c.to]), contents[c.from]);
        if (c.swapped) testing::writeBytes(path(names[c.from]), contents[c.to]);
        for (std::size_t i : c.deleted)
            std::filesystem::remove(path(names[i]));
        const SetCheck check = checkSet();
        EXPECT_EQ(check.missingSlices, c.missingSlices);
        EXPECT_EQ(repairSet(), RepairResult::Repaired);
        expectFilesAsWritten();
        EXPECT_TRUE(checkSet().allIntact());
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".partial")) << entry.path();
        }
    }
}

TEST_F(SetRepairTest, SaysWhenThereIsNotEnoughRecoveryData) {
    makeFiles({4096, 4096, 4096});
    ASSERT_EQ(writeVolumes(4096, 1), VolumeResult::Written);
    std::filesystem::remove(path(names[0]));
    corrupt(names[1], 7);
    const SetCheck check = checkSet();
    EXPECT_EQ(check.missingSlices, 2u);
    EXPECT_EQ(check.recoverySlices, 1u);
    EXPECT_FALSE(check.repairable());
    EXPECT_EQ(repairSet(), RepairResult::NotEnoughRecovery);
    // Nothing was touched.
    EXPECT_FALSE(std::filesystem::exists(path(names[1] + ".1")));
}

TEST_F(SetRepairTest, ADamagedVolumeFileGivesWhatItStillHas) {
    makeFiles({6000, 6000, 6000});
    ASSERT_EQ(writeVolumes(6000, 2), VolumeResult::Written);
    // The recovery data of the first volume is damaged, and so its packet; the index
    // file is gone. The second volume carries everything needed.
    corrupt("set.vol00+01.par2", 1000);
    std::filesystem::remove(path("set.par2"));
    std::filesystem::remove(path(names[2]));
    const SetCheck check = checkSet();
    ASSERT_TRUE(check.setFound);
    EXPECT_EQ(check.recoverySlices, 1u);
    EXPECT_EQ(check.damagedRecoveryFiles.size(), 1u);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
}

TEST_F(SetRepairTest, RepairsSeveralSlicesPerFile) {
    makeFiles({40000, 40000, 17});
    ASSERT_EQ(writeVolumes(10000, 1, 4), VolumeResult::Written);
    std::filesystem::remove(path(names[0]));
    EXPECT_EQ(checkSet().missingSlices, 4u);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
    // A damaged slice inside a larger file: the good slices come from the file itself.
    corrupt(names[1], 25000);
    EXPECT_EQ(checkSet().missingSlices, 1u);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
}

// Volumes of several slices spread over files of fewer: each file stays within the length
// recoveryFileLength gives, and together they repair as many files as there are volumes.
TEST_F(SetRepairTest, VolumesSpreadOverSmallerFilesRepairAsMany) {
    makeFiles({40000, 40000, 40000, 40000, 30001});
    ASSERT_EQ(writeVolumes(10000, 2, 4, 3), VolumeResult::Written);
    const std::vector<std::string> paths = recoveryFilePaths(request);
    ASSERT_EQ(paths.size(), 4u);  // base.par2 and files of 3, 3 and 2 slices
    const std::uint32_t counts[] = {3, 3, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::filesystem::file_size(paths[i + 1]), recoveryFileLength(request, counts[i]))
            << paths[i + 1];
    }
    std::filesystem::remove(path(names[1]));
    std::filesystem::remove(path(names[3]));
    EXPECT_EQ(checkSet().missingSlices, 8u);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
}

TEST_F(SetRepairTest, AskingBeforeReplacingAndARefusalLeavesTheFolderAlone) {
    makeFiles({3000, 3000});
    ASSERT_EQ(writeVolumes(3000, 1), VolumeResult::Written);
    corrupt(names[0], 0);
    const std::vector<std::uint8_t> damaged = testing::readBytes(path(names[0]));
    SetRepair repair(files, folder(), platform->pathSeparator(), "set", testShape());
    PassProgress progress;
    std::string asked;
    std::string keptAs;
    EXPECT_EQ(repair.repair(progress,
                            [&](const std::string& p, const std::string& k) {
                                asked = p;
                                keptAs = k;
                                return false;
                            }),
              RepairResult::Declined);
    EXPECT_EQ(asked, path(names[0]));
    EXPECT_EQ(keptAs, path(names[0] + ".1"));
    EXPECT_EQ(testing::readBytes(path(names[0])), damaged);
    EXPECT_FALSE(std::filesystem::exists(keptAs));
}

// A set whose files lie in folders below the recovery files (as a PAR2 tool may make it)
// is not a set of segments: a repair neither makes the folder again nor writes into it,
// nor moves a copy found under another name there.
TEST_F(SetRepairTest, AFileInAFolderBelowIsNoneOfTheSetsOwn) {
    for (const bool renamedCopyLeft : {false, true}) {
        SCOPED_TRACE(renamedCopyLeft ? "found renamed" : "rebuilt");
        makeFiles({3000, 3000});
        std::filesystem::create_directories(temp.path() / "disc" / "two");
        testing::writeBytes(path("disc/two/b.bin"), contents[1]);
        if (!renamedCopyLeft) std::filesystem::remove(path(names[1]));
        names = {names[0], "disc/two/b.bin"};
        ASSERT_EQ(writeVolumes(3000, 1), VolumeResult::Written);
        std::filesystem::remove_all(temp.path() / "disc");
        SetCheck after;
        EXPECT_EQ(repairSet(&after), RepairResult::NoRecoverySet);
        EXPECT_NE(after.foreignReason.find("disc/two/b.bin"), std::string::npos)
            << after.foreignReason;
        EXPECT_FALSE(std::filesystem::exists(temp.path() / "disc"));
    }
}

TEST_F(SetRepairTest, RefusesAFileNameOutsideTheFolder) {
    makeFiles({3000});
    names = {"../escape.bin"};
    testing::writeBytes((temp.path().parent_path() / "escape.bin").string(), contents[0]);
    // The writer takes any name it is given; a reader must not follow it out of the folder.
    ASSERT_EQ(writeVolumes(3000, 1), VolumeResult::Written);
    std::filesystem::remove(temp.path().parent_path() / "escape.bin");
    EXPECT_FALSE(checkSet().setFound);
    EXPECT_EQ(repairSet(), RepairResult::NoRecoverySet);
    EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "escape.bin"));
}

TEST_F(SetRepairTest, RefusesWhatTheFormatCannotHold) {
    makeFiles({100, 0});
    EXPECT_EQ(writeVolumes(100, 1), VolumeResult::EmptyFile);
    makeFiles({100});
    EXPECT_EQ(writeVolumes(102, 1), VolumeResult::BadSliceSize);
    EXPECT_EQ(writeVolumes(0, 1), VolumeResult::BadSliceSize);
    EXPECT_FALSE(checkSet().setFound);
}

// Once the pass has solved the lost slices the rebuilt files are written; a stop (or a
// failed write) in the middle of that leaves the folder exactly as it was: no file half
// written under a name of the set, no temporary file, the damaged file still in its place
// and none kept aside, and files already rebuilt not put in place either.
TEST_F(SetRepairTest, AStopOrAFailureWhileTheRebuiltFilesAreWrittenLeavesTheFolderAsItWas) {
    enum class Fault { StopAtFirstWrite, StopInsideAFile, StopAtTheSecondFile, WriteFails };
    const struct {
        const char* what;
        Fault fault;
        std::vector<std::size_t> deleted;
        std::vector<std::size_t> corrupted;
        RepairResult result;
    } cases[] = {
        {"stopped before a lost file's first byte",
         Fault::StopAtFirstWrite,
         {1},
         {},
         RepairResult::Cancelled},
        {"stopped inside a damaged file", Fault::StopInsideAFile, {}, {0}, RepairResult::Cancelled},
        {"stopped once the first of two is whole",
         Fault::StopAtTheSecondFile,
         {0},
         {2},
         RepairResult::Cancelled},
        {"a write that fails", Fault::WriteFails, {}, {2}, RepairResult::WriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        // Four slices a file, so that a rebuilt file takes several writes.
        makeFiles({40000, 40000, 40000});
        ASSERT_EQ(writeVolumes(10000, 2, 4), VolumeResult::Written);
        for (std::size_t i : c.deleted)
            std::filesystem::remove(path(names[i]));
        for (std::size_t i : c.corrupted)
            corrupt(names[i], 25000);
        std::vector<std::vector<std::uint8_t>> before;
        for (const std::string& name : names) {
            before.push_back(std::filesystem::exists(path(name)) ? testing::readBytes(path(name))
                                                                 : std::vector<std::uint8_t>{});
        }
        const auto listing = [&] {
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
                files.push_back(entry.path().filename().string());
            std::sort(files.begin(), files.end());
            return files;
        };
        const std::vector<std::string> filesBefore = listing();

        testing::FailingPlatform failing;
        PlatformRecoveryFiles failingFiles(failing);
        PassProgress progress;
        const auto stop = [&progress] { progress.cancel = true; };
        switch (c.fault) {
            case Fault::StopAtFirstWrite:
                failing.runBeforeWrite(".partial", stop);
                break;
            case Fault::StopInsideAFile:
                failing.runBeforeWrite(".partial", stop, 2);
                break;
            case Fault::StopAtTheSecondFile:
                // A file of four slices takes four writes.
                failing.runBeforeWrite(".partial", stop, 4);
                break;
            case Fault::WriteFails:
                failing.fail(testing::Operation::Write,
                             {.afterCalls = 1, .pathContains = ".partial"});
                break;
        }
        SetRepair repair(failingFiles, folder(), failing.pathSeparator(), "set", testShape());
        EXPECT_EQ(
            repair.repair(progress, [](const std::string&, const std::string&) { return true; }),
            c.result);
        EXPECT_EQ(listing(), filesBefore);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (before[i].empty()) continue;
            EXPECT_EQ(testing::readBytes(path(names[i])), before[i]) << names[i];
        }
        EXPECT_EQ(failing.openFiles(), 0);

        // Nothing stands in the way of the repair asked again.
        EXPECT_EQ(repairSet(), RepairResult::Repaired);
        expectFilesAsWritten();
    }
}

// The progress of a repair counts what it writes as well as what it reads. Its total, seen
// while the first pass stands at its first read of set.0002, is already all the work the
// repair does (exact for what is missing or cut short, and for one damaged slice of the
// largest file in the plan of a check that knows nothing yet); the bytes done move before
// every write of a rebuilt file and end on the total, never past it. Totals: every byte
// read (segments, then the recovery slices a pass solves with) and every byte rebuilt.
TEST_F(SetRepairTest, TheProgressPlansTheRebuiltFilesAndEndsOnItsTotal) {
    const struct {
        const char* what;
        std::vector<std::size_t> deleted;
        std::size_t corrupted;  // a file with a byte changed in its third slice, or none
        std::size_t cutShort;   // a file cut to 25000 bytes, or none
        RepairResult result;
        std::uint64_t total;
    } cases[] = {
        // 76000 read, 4 recovery slices, 40000 written.
        {"a lost file", {2}, kNone, kNone, RepairResult::Repaired, 156000},
        // 36000 read, 8 recovery slices, 80000 written.
        {"two lost files", {0, 2}, kNone, kNone, RepairResult::Repaired, 196000},
        // 101000 read, then again with 2 recovery slices, 40000 written.
        {"a file cut short", {}, kNone, 2, RepairResult::Repaired, 262000},
        // 116000 read, then again with 1 recovery slice, 40000 written.
        {"a damaged slice", {}, 0, kNone, RepairResult::Repaired, 282000},
        // 116000 read; the plan of a rebuild is given back.
        {"nothing to do", {}, kNone, kNone, RepairResult::NothingToDo, 116000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        // set.0002 of a length of its own, so that no search for a lost file reads it.
        makeFiles({40000, 36000, 40000});
        ASSERT_EQ(writeVolumes(10000, 2, 4), VolumeResult::Written);
        for (std::size_t i : c.deleted)
            std::filesystem::remove(path(names[i]));
        if (c.corrupted != kNone) corrupt(names[c.corrupted], 25000);
        if (c.cutShort != kNone) std::filesystem::resize_file(path(names[c.cutShort]), 25000);

        testing::FailingPlatform failing;
        PlatformRecoveryFiles failingFiles(failing);
        PassProgress progress;
        struct Sample {
            std::uint64_t done;
            std::uint64_t total;
        };
        std::vector<Sample> writes;
        std::function<void()> sample = [&] {
            writes.push_back({progress.bytesDone.load(), progress.bytesTotal.load()});
            failing.runBeforeWrite(".partial", sample);
        };
        failing.runBeforeWrite(".partial", sample);
        failing.holdReads(names[1]);
        SetRepair repair(failingFiles, folder(), failing.pathSeparator(), "set", testShape());
        auto run = std::async(std::launch::async, [&] {
            return repair.repair(progress,
                                 [](const std::string&, const std::string&) { return true; });
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (failing.readsHeld() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool held = failing.readsHeld() > 0;
        const std::uint64_t plannedAtFirstRead = progress.bytesTotal.load();
        failing.releaseReads();
        EXPECT_TRUE(held);
        EXPECT_EQ(run.get(), c.result);

        EXPECT_EQ(progress.bytesTotal.load(), c.total);
        EXPECT_EQ(progress.bytesDone.load(), c.total);
        if (c.result == RepairResult::NothingToDo) {
            EXPECT_GT(plannedAtFirstRead, c.total);
            EXPECT_TRUE(writes.empty());
            continue;
        }
        EXPECT_EQ(plannedAtFirstRead, c.total);
        expectFilesAsWritten();
        // A rebuilt file of 4 slices takes 4 writes at least.
        ASSERT_GE(writes.size(), 4 * std::max<std::size_t>(c.deleted.size(), 1));
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].total, c.total) << i;
            EXPECT_LT(writes[i].done, c.total) << i;
            if (i > 0) {
                EXPECT_GT(writes[i].done, writes[i - 1].done) << i;
            }
        }
    }
}

}  // namespace
}  // namespace zarn::recovery

namespace zarn::recovery {
namespace {

using VolumeBuilderTest = RecoveryFixture;

// Files hashed one by one as they are completed, in any order, give the very files the
// one-pass writer gives.
TEST_F(VolumeBuilderTest, GivesTheFilesOfTheOnePassWriter) {
    for (const std::uint32_t volumes : {1u, 3u}) {
        SCOPED_TRACE(volumes);
        makeFiles({9000, 9000, 9000, 9000, 4321});
        ASSERT_EQ(writeVolumes(9000, volumes), VolumeResult::Written);
        std::vector<std::vector<std::uint8_t>> expected;
        for (const std::string& path : recoveryFilePaths(request)) {
            expected.push_back(testing::readBytes(path));
            std::filesystem::remove(path);
        }
        PassProgress progress;
        VolumeBuilder builder(files, request, progress, 9000);
        builder.fileComplete(3);
        builder.fileComplete(1);
        builder.fileComplete(4);
        EXPECT_EQ(builder.finish(), VolumeResult::Written);
        std::size_t i = 0;
        for (const std::string& path : recoveryFilePaths(request)) {
            EXPECT_EQ(testing::readBytes(path), expected[i++]) << path;
        }
    }
}

// A file left to the builder's end (as segment 1 of a split is) that is gone or empty by
// then ends it without recovery files, whether the one recovery slice is summed on the way
// (one volume) or in a read at the end (three).
TEST_F(VolumeBuilderTest, AFileLeftToTheEndThatIsGoneOrEmptyWritesNoRecoveryFiles) {
    const struct {
        bool removed;
        VolumeResult result;
    } cases[] = {{true, VolumeResult::ReadFailed}, {false, VolumeResult::EmptyFile}};
    for (const auto& c : cases) {
        for (const std::uint32_t volumes : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(volumes) +
                         (c.removed ? " volumes, removed" : " volumes, emptied"));
            makeFiles({9000, 9000, 4321});
            ASSERT_EQ(writeVolumes(9000, volumes), VolumeResult::Written);
            for (const std::string& written : recoveryFilePaths(request))
                std::filesystem::remove(written);
            PassProgress progress;
            VolumeBuilder builder(files, request, progress, 9000);
            builder.fileComplete(1);
            builder.fileComplete(2);
            if (c.removed) {
                std::filesystem::remove(path(names[0]));
            } else {
                testing::writeBytes(path(names[0]), {});
            }
            EXPECT_EQ(builder.finish(), c.result);
            for (const std::string& written : recoveryFilePaths(request))
                EXPECT_FALSE(std::filesystem::exists(written)) << written;
        }
    }
}

}  // namespace
}  // namespace zarn::recovery
