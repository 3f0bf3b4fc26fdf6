#include "app/start_up.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/current_folder_set.h"

namespace zarn {
namespace {

using testing::Operation;
using testing::ProgramFixture;

TEST(StartUp, ASecondCopyLeavesBeforeTouchingAnythingWhereEveryStartTakesTheLock) {
    ProgramFixture f({"/i=whatever.avi", "/q"});
    f.platform.setInstanceScope(InstanceScope::EveryStart);
    f.platform.fail(Operation::ClaimInstance, {.times = testing::kEveryTime});

    const StartUpOutcome outcome = startUp(f.program);

    EXPECT_EQ(outcome.next, AfterStartUp::EndProcess);
    EXPECT_EQ(outcome.reason, ExitReason::AlreadyRunning);
    EXPECT_TRUE(f.platform.registeredFolders().empty());
    EXPECT_TRUE(f.platform.openedPaths().empty());
    EXPECT_EQ(f.platform.calls(Operation::CreateFolder), 0u);
    EXPECT_EQ(f.notices.count(), 0u);
    // A batch job is not the running window's to take.
    EXPECT_TRUE(f.platform.handedOver().empty());
}

TEST(StartUp, WhereOnlyTheWindowTakesTheLockBatchJobsRunSideBySide) {
    ProgramFixture f({"/i=whatever.avi", "/q"});
    f.platform.setInstanceScope(InstanceScope::WindowOnly);
    f.platform.fail(Operation::ClaimInstance, {.times = testing::kEveryTime});

    const StartUpOutcome outcome = startUp(f.program);

    EXPECT_EQ(f.platform.calls(Operation::ClaimInstance), 0u);
    EXPECT_NE(outcome.reason, ExitReason::AlreadyRunning);
    // The window's start-up is refused, and says so with the lock's name; a batch job's
    // command line is no window's to take, so the running copy is not asked.
    const InstanceClaim claim = claimInstanceForWindow(f.program);
    EXPECT_FALSE(claim.held);
    EXPECT_EQ(claim.reply, HandOverReply::NoAnswer);
    EXPECT_TRUE(f.platform.handedOver().empty());
    EXPECT_EQ(f.terminal.errorText(),
              "zarn: another copy of Zarn is running (it holds test lock)\n");
}

// A second window's start, refused by the lock, as the running copy answers it.
struct SecondStartCase {
    const char* name;
    std::vector<std::string> arguments;
    HandOverReply answer;
    // What the running copy was handed: nothing when it was not asked.
    std::optional<std::string> handed;
    ExitReason end;
    const char* error;
};

class SecondStart : public ::testing::TestWithParam<SecondStartCase> {};

TEST_P(SecondStart, HandsAPathAloneToTheRunningWindowAndSaysWhatBecameOfIt) {
    const SecondStartCase& c = GetParam();
    ProgramFixture f(c.arguments);
    f.platform.setInstanceScope(InstanceScope::WindowOnly);
    f.platform.fail(Operation::ClaimInstance, {.times = testing::kEveryTime});
    f.platform.setHandOverReply(c.answer);

    const InstanceClaim claim = claimInstanceForWindow(f.program);

    EXPECT_FALSE(claim.held);
    const std::vector<std::string> handed = f.platform.handedOver();
    if (c.handed) {
        EXPECT_EQ(handed, std::vector<std::string>{*c.handed});
        EXPECT_EQ(claim.reply, c.answer);
    } else {
        EXPECT_TRUE(handed.empty());
        EXPECT_EQ(claim.reply, HandOverReply::NoAnswer);
    }
    EXPECT_EQ(exitReasonAfterHandOver(claim.reply), c.end);
    EXPECT_EQ(f.terminal.errorText(), c.error);
    EXPECT_EQ(f.notices.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, SecondStart,
    ::testing::Values(
        SecondStartCase{"Loaded",
                        {"/data/film.0002.zrn"},
                        HandOverReply::Loading,
                        "/data/film.0002.zrn",
                        ExitReason::Finished,
                        "zarn: handed /data/film.0002.zrn to the Zarn window that is running\n"},
        SecondStartCase{"Busy",
                        {"/data/film.0002.zrn"},
                        HandOverReply::Busy,
                        "/data/film.0002.zrn",
                        ExitReason::AlreadyRunning,
                        "zarn: the Zarn window that is running is busy with a job or a question; "
                        "/data/film.0002.zrn was not loaded (open it again once that has "
                        "ended)\n"},
        SecondStartCase{"Refused",
                        {"/data/film.0002.zrn"},
                        HandOverReply::Refused,
                        "/data/film.0002.zrn",
                        ExitReason::AlreadyRunning,
                        "zarn: the Zarn window that is running cannot load /data/film.0002.zrn\n"},
        SecondStartCase{"NobodyAnswers",
                        {"/data/film.0002.zrn"},
                        HandOverReply::NoAnswer,
                        "/data/film.0002.zrn",
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock)\n"},
        SecondStartCase{"NoArgumentsBringTheWindowForward",
                        {},
                        HandOverReply::Shown,
                        "",
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock); its window "
                        "was brought to the front\n"},
        SecondStartCase{"AnOptionIsNotHandedOver",
                        {"/q"},
                        HandOverReply::Loading,
                        std::nullopt,
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock)\n"},
        SecondStartCase{"NorAPathWithAnOption",
                        {"/data/film.0002.zrn", "/q"},
                        HandOverReply::Loading,
                        std::nullopt,
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock)\n"},
        SecondStartCase{"NorAnOutputFolder",
                        {"/o=/data"},
                        HandOverReply::Loading,
                        std::nullopt,
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock)\n"},
        SecondStartCase{"NorAVerify",
                        {"/v=/data/film.0001.zrn"},
                        HandOverReply::Loading,
                        std::nullopt,
                        ExitReason::AlreadyRunning,
                        "zarn: another copy of Zarn is running (it holds test lock)\n"}),
    [](const ::testing::TestParamInfo<SecondStartCase>& info) { return info.param.name; });

TEST(StartUp, WhereEveryStartTakesTheLockAPathAloneIsHandedOverBeforeAnythingElse) {
    ProgramFixture f({"/data/film.0002.zrn"});
    f.platform.setInstanceScope(InstanceScope::EveryStart);
    f.platform.fail(Operation::ClaimInstance, {.times = testing::kEveryTime});
    f.platform.setHandOverReply(HandOverReply::Loading);

    const StartUpOutcome outcome = startUp(f.program);

    EXPECT_EQ(outcome.next, AfterStartUp::EndProcess);
    EXPECT_EQ(outcome.reason, ExitReason::Finished);
    EXPECT_EQ(f.platform.handedOver(), std::vector<std::string>{"/data/film.0002.zrn"});
    EXPECT_TRUE(f.platform.registeredFolders().empty());
    EXPECT_EQ(f.platform.calls(Operation::CreateFolder), 0u);
}

TEST(StartUp, TheWindowTakesTheLockOnlyWhereStartUpDidNot) {
    ProgramFixture f({});
    f.platform.setInstanceScope(InstanceScope::EveryStart);
    f.platform.fail(Operation::ClaimInstance, {.times = testing::kEveryTime});
    // Start-up holds it already there.
    EXPECT_TRUE(claimInstanceForWindow(f.program).held);
    EXPECT_EQ(f.platform.calls(Operation::ClaimInstance), 0u);
    f.platform.setInstanceScope(InstanceScope::WindowOnly);
    f.platform.clearFaults();
    EXPECT_TRUE(claimInstanceForWindow(f.program).held);
    EXPECT_EQ(f.platform.calls(Operation::ClaimInstance), 1u);
}

TEST(StartUp, WithoutAReadyInputTheWindowTakesOverAndQuietIsOff) {
    ProgramFixture f({"/q", "/o=/somewhere", "/s=77"});

    const StartUpOutcome outcome = startUp(f.program);

    EXPECT_EQ(outcome.next, AfterStartUp::OpenMainWindow);
    EXPECT_FALSE(f.program.job.quiet);
    // The other options stay in the record; the window sets its own values.
    EXPECT_EQ(f.program.job.outputFolder, "/somewhere");
    EXPECT_EQ(f.program.job.segmentSizeKB, 77u);
    EXPECT_EQ(f.platform.threadsStarted(), 0u);
}

TEST(StartUp, SetsFoldersSettingsAssociationAndDefaultsInOrder) {
    ProgramFixture f({});
    // Settings beside the program, since there is no marker.
    testing::writeBytes(f.file("bin/dZarn.dat"), testing::settingsFileWith({1, 1, 3, 0, 1, 1, 0}));

    (void)startUp(f.program);

    EXPECT_EQ(f.program.folders.programFolder, f.folder("bin"));
    EXPECT_EQ(f.program.folders.dataFolder, f.folder("bin"));
    EXPECT_EQ(f.program.settings.rebuildMethod, RebuildMethod::BatchFile);
    EXPECT_EQ(f.program.settings.destinationKind, DestinationKind::SameAsSource);
    EXPECT_EQ(f.platform.registeredFolders(), std::vector<std::string>{f.folder("bin")});
    EXPECT_EQ(f.program.job.outputFolder, f.file("desktop"));
    EXPECT_EQ(f.program.job.segmentSizeKB, 512u);
    // The settings are read, never written, by a start.
    EXPECT_EQ(f.platform.calls(Operation::ReplaceContents), 0u);
}

TEST(StartUp, AnInstalledCopyKeepsItsSettingsPerUserAndRegistersNothing) {
    ProgramFixture f({});
    testing::writeBytes(f.file("bin/DefSet.txt"), {});

    (void)startUp(f.program);

    EXPECT_EQ(f.program.folders.dataFolder, f.folder("config/Orvane/Zarn"));
    EXPECT_TRUE(std::filesystem::is_directory(f.temp.path() / "config" / "Orvane" / "Zarn"));
    // Its association came with the package or installer; the program adds none.
    EXPECT_TRUE(f.platform.registeredFolders().empty());
}

TEST(StartUp, AReadyInputRunsTheBatchJobIntoTheDesktopFolder) {
    ProgramFixture f({"/i=$T/movie.avi", "/s=2", "/q"});
    testing::writeBytes(f.file("movie.avi"), testing::patternBytes(5000, 4));

    const StartUpOutcome outcome = startUp(f.program);

    EXPECT_EQ(outcome.next, AfterStartUp::EndProcess);
    EXPECT_EQ(outcome.reason, ExitReason::Finished);
    EXPECT_EQ(testing::segmentFilesIn(f.temp.path() / "desktop" / "movie"),
              (std::vector<std::string>{"movi0001.zrn", "movi0002.zrn", "movi0003.zrn"}));
}

TEST(StartUp, TheSettingsApplyToABatchJob) {
    // A raw set with its rebuild script: the segments laid end to end are the source.
    ProgramFixture f({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/q"});
    const auto source = testing::patternBytes(5000, 5);
    testing::writeBytes(f.file("data.bin"), source);
    testing::writeBytes(f.file("bin/dZarn.dat"), testing::settingsFileWith({0, 1, 2, 1, 0, 0, 2}));
    std::filesystem::create_directories(f.temp.path() / "out");

    ASSERT_EQ(startUp(f.program).reason, ExitReason::Finished);

    const auto folder = f.temp.path() / "out" / "data";
    EXPECT_TRUE(std::filesystem::exists(folder / "UnZarn.bat"));
    std::vector<std::uint8_t> joined;
    for (const auto& name : testing::segmentFilesIn(folder)) {
        const auto bytes = testing::readBytes((folder / name).string());
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(joined, source);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The command line's road of a set with a recovery volume: /r= writes it, /v= reports
// the set, a join rebuilds the lost segment.
TEST(StartUp, RecoveryVolumesFromSplitToVerifyToRepair) {
    const auto source = testing::patternBytes(5000, 6);
    {
        ProgramFixture f({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/r=1", "/q"});
        testing::writeBytes(f.file("data.bin"), source);
        std::filesystem::create_directories(f.temp.path() / "out");
        ASSERT_EQ(startUp(f.program).reason, ExitReason::Finished);
        const auto folder = f.temp.path() / "out" / "data";
        EXPECT_TRUE(std::filesystem::exists(folder / "data.par2"));
        EXPECT_TRUE(std::filesystem::exists(folder / "data.vol00+01.par2"));

        ProgramFixture verify({"/v=" + f.file("out/data/data0002.zrn")});
        EXPECT_EQ(startUp(verify.program).reason, ExitReason::Finished);

        std::filesystem::remove(folder / "data0001.zrn");
        ProgramFixture damaged({"/v=" + f.file("out/data/data0003.zrn")});
        EXPECT_EQ(startUp(damaged.program).reason, ExitReason::ChecksumFailed);

        ProgramFixture join(
            {"/i=" + f.file("out/data/data0003.zrn"), "/o=" + f.file("back"), "/q"});
        EXPECT_EQ(startUp(join.program).reason, ExitReason::Finished);
        EXPECT_EQ(testing::readBytes(f.file("back/data.bin")), source);

        std::filesystem::remove(folder / "data0001.zrn");
        std::filesystem::remove(folder / "data0002.zrn");
        ProgramFixture tooFew(
            {"/i=" + f.file("out/data/data0003.zrn"), "/o=" + f.file("again"), "/q"});
        EXPECT_EQ(startUp(tooFew.program).reason, ExitReason::RepairFailed);
    }
}

// /v= reads the set as the other batch jobs run: the progress line on a terminal while
// it reads, then its report as the only notice, and the exit status of its outcome.
TEST(StartUp, VerifyShowsTheProgressLineWhileItReads) {
    ProgramFixture f({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/r=1", "/q"});
    testing::writeBytes(f.file("data.bin"), testing::patternBytes(5000, 6));
    std::filesystem::create_directories(f.temp.path() / "out");
    ASSERT_EQ(startUp(f.program).reason, ExitReason::Finished);

    ProgramFixture verify({"/v=" + f.file("out/data/data0002.zrn")}, /*errorIsTerminal=*/true);
    verify.platform.holdReads("data0003.zrn");
    ExitReason reason = ExitReason::Abandoned;
    std::thread run([&] { reason = startUp(verify.program).reason; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool shownWhileHeld = false;
    while (!shownWhileHeld && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shownWhileHeld = verify.platform.readsHeld() > 0 &&
                         verify.terminal.errorText().find("B/s") != std::string::npos;
    }
    verify.platform.releaseReads();
    run.join();
    EXPECT_TRUE(shownWhileHeld);
    EXPECT_EQ(reason, ExitReason::Finished);
    const std::string shown = verify.terminal.errorText();
    EXPECT_NE(shown.find('%'), std::string::npos);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '\n');  // the progress line, ended
    ASSERT_EQ(verify.notices.count(), 1u);
    EXPECT_EQ(verify.notices.last().mode, NoticeMode::TextView);
    EXPECT_NE(verify.notices.last().line1.find("All 3 segments intact"), std::string::npos);
}

// A set whose segment 1 is lost, named by /i=, is rebuilt as a job before the options go
// on: the progress line shows while the rebuild reads, an /o= after the /i= still names
// the folder the file goes straight into, and the join does not read the set again.
TEST(StartUp, ALostFirstSegmentNamedByTheInputOptionIsRebuiltWithTheProgressLine) {
    const auto source = testing::patternBytes(5000, 6);
    ProgramFixture f({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/r=1", "/q"});
    testing::writeBytes(f.file("data.bin"), source);
    std::filesystem::create_directories(f.temp.path() / "out");
    ASSERT_EQ(startUp(f.program).reason, ExitReason::Finished);
    const std::string first = f.file("out/data/data0001.zrn");
    const std::vector<std::uint8_t> sent = testing::readBytes(first);
    std::filesystem::remove(first);

    ProgramFixture join({"/i=" + f.file("out/data/data0003.zrn"), "/o=" + f.file("back")},
                        /*errorIsTerminal=*/true);
    join.platform.holdReads("data0002.zrn");
    ExitReason reason = ExitReason::Abandoned;
    std::thread run([&] { reason = startUp(join.program).reason; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool shownWhileHeld = false;
    while (!shownWhileHeld && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shownWhileHeld = join.platform.readsHeld() > 0 &&
                         join.terminal.errorText().find("B/s") != std::string::npos;
    }
    // Nothing of the join has begun while the rebuild reads.
    EXPECT_FALSE(std::filesystem::exists(f.file("back")));
    join.platform.releaseReads();
    run.join();
    EXPECT_TRUE(shownWhileHeld);
    EXPECT_EQ(reason, ExitReason::Finished);
    EXPECT_EQ(testing::readBytes(first), sent);
    EXPECT_EQ(testing::readBytes(f.file("back/data.bin")), source);
    // The rebuild's report, then the join's end; no second check of the set between them.
    ASSERT_EQ(join.notices.count(), 2u);
    EXPECT_EQ(join.notices.shown()[0].mode, NoticeMode::TextView);
    EXPECT_NE(join.notices.shown()[0].line1.find("Rebuilt from the recovery volumes: data0001.zrn"),
              std::string::npos)
        << join.notices.shown()[0].line1;
    EXPECT_EQ(join.notices.last().line2, "Finished");
}

// A segment named by a path of 8 characters or fewer belongs to the set of the current
// folder, whose base path is empty and whose recovery files are named from that empty
// base as par2 names them (".par2", ".vol00+01.par2"). Its lost segment is rebuilt and the
// set joined, whichever short name chose it; an empty base once read as no rebuild at
// all, and the job that ran in its place split the segment named into the output folder.
TEST(StartUp, ASetChosenByAShortRelativePathIsRebuiltThenJoined) {
    const auto source = testing::patternBytes(5000, 7);
    ProgramFixture f({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/q"});
    testing::writeBytes(f.file("data.bin"), source);
    std::filesystem::create_directories(f.temp.path() / "out");
    ASSERT_EQ(startUp(f.program).reason, ExitReason::Finished);
    const std::filesystem::path set = f.temp.path() / "out" / "data";
    const std::vector<std::string> names = testing::giveSetAnEmptyBase(f.platform, set, "data", 3);
    const std::vector<std::uint8_t> second = testing::readBytes((set / names[1]).string());

    for (const char* chosen : {"0001.zrn", "0003.zrn", "a.zrn", ".zrn"}) {
        SCOPED_TRACE(chosen);
        std::filesystem::remove(set / names[1]);
        ProgramFixture join({std::string("/i=") + chosen, "/o=$T/back", "/q"});
        ExitReason reason = ExitReason::Abandoned;
        {
            const testing::InFolder inSet(set);
            reason = startUp(join.program).reason;
        }
        EXPECT_EQ(reason, ExitReason::Finished);
        EXPECT_EQ(testing::readBytes((set / names[1]).string()), second);
        EXPECT_EQ(testing::readBytes(join.file("back/data.bin")), source);
        EXPECT_TRUE(std::filesystem::is_empty(join.temp.path() / "desktop"));
        EXPECT_EQ(testing::segmentFilesIn(set), names);
    }
}

}  // namespace
}  // namespace zarn
