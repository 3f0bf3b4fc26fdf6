#include "main_window_fixture.h"

#include <map>

#include "engine/segment_format.h"
#include "support/current_folder_set.h"

namespace zarn::ui::testing {
namespace {

// A split of a 2 MB file into four segments, started from the window.
class MainWindowJobTest : public MainWindowTest {
protected:
    void loadSource(std::size_t size = 2 * 1024 * 1024 + 100) {
        settings.destinationKind = DestinationKind::Folder;
        open();
        source = makeFile("film.mkv", size);
        load(source);
        ASSERT_TRUE(window.replaceText(kOutputField, temp.file("out")));
        ASSERT_TRUE(window.replaceText(kCountField, "4"));
    }

    [[nodiscard]] std::vector<std::string> segmentsOnDisk() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(temp.path() / "out")) return names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "out")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string source;
};

TEST_F(MainWindowJobTest, SplitRunsToItsEndAndTheWindowReturnsToIdle) {
    loadSource();
    ASSERT_TRUE(window.click(kStartButton));
    EXPECT_EQ(window.timerPeriod(kJobTimer), 500u);
    EXPECT_FALSE(window.isVisible(kHelpButton));
    EXPECT_TRUE(window.isVisible(kProgressBar));
    EXPECT_FALSE(window.isEnabled(kStartButton));
    EXPECT_FALSE(window.isEnabled(kSizeField));
    runJobToEnd();

    EXPECT_EQ(segmentsOnDisk(), (std::vector<std::string>{"film0001.zrn", "film0002.zrn",
                                                          "film0003.zrn", "film0004.zrn"}));
    EXPECT_EQ(notices2(), (std::vector<std::string>{"Finished"}));
    EXPECT_EQ(dialogs.last().owner, &window);
    EXPECT_EQ(window.caption(), "Zarn 1.5");
    EXPECT_EQ(window.position(kProgressBar), 100u);
    EXPECT_FALSE(window.isVisible(kProgressBar));
    EXPECT_TRUE(window.isVisible(kHelpButton));
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    // The worker showed the checksum it computed.
    EXPECT_EQ(window.itemText(kChecksumField), std::to_string(job.checksum));

    // The rules are not run at the end: the option controls stay off, the spinners work.
    EXPECT_FALSE(window.isEnabled(kStartButton));
    EXPECT_FALSE(window.isEnabled(kCountField));
    ASSERT_TRUE(window.spin(kCountSpinner, 1));
    EXPECT_EQ(job.segmentCount, 5u);
}

TEST_F(MainWindowJobTest, EnterStartsAnotherJobWhileTheButtonIsShownOff) {
    loadSource();
    ASSERT_TRUE(window.pressEnter());
    runJobToEnd();
    ASSERT_FALSE(window.isEnabled(kStartButton));
    // Every segment exists: the next job asks before each overwrite.
    dialogs.queueNoticeResponses({NoticeResponse::ClickContinue, NoticeResponse::ClickContinue,
                                  NoticeResponse::ClickContinue, NoticeResponse::ClickContinue});
    ASSERT_TRUE(window.focus(kCountField) || window.focus(kMemoryList));
    ASSERT_TRUE(window.pressEnter());
    runJobToEnd();
    const std::vector<ShownDialog> shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1].text(kNoticeLine1), "File already exists.");
    EXPECT_EQ(shown[1].text(kNoticeLine2), "Overwrite it?");
    EXPECT_TRUE(shown[1].isVisible(kNoticeCancel));
    EXPECT_EQ(shown.back().text(kNoticeLine2), "Finished");
}

TEST_F(MainWindowJobTest, NoticeRaisedByTheWorkerIsAnsweredAndTheJobGoesOn) {
    loadSource();
    std::filesystem::create_directories(temp.path() / "out");
    makeFile("out/film0002.zrn", 10);
    std::thread::id askedOn;
    bool ownerDisabled = false;
    dialogs.setOnShow([&](const ShownDialog& shown) {
        if (shown.text(kNoticeLine2) == "Overwrite it?") {
            askedOn = std::this_thread::get_id();
            ownerDisabled = shown.ownerDisabled;
        }
    });
    dialogs.queueNoticeResponse(NoticeResponse::PressEnter);
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_NE(askedOn, std::thread::id());
    EXPECT_NE(askedOn, std::this_thread::get_id());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(std::filesystem::file_size(temp.path() / "out" / "film0002.zrn"),
              std::filesystem::file_size(temp.path() / "out" / "film0003.zrn"));
    EXPECT_EQ(notices2().back(), "Finished");
}

TEST_F(MainWindowJobTest, AbandonedJobEndsWithoutANotice) {
    loadSource();
    std::filesystem::create_directories(temp.path() / "out");
    makeFile("out/film0001.zrn", 10);
    dialogs.queueNoticeResponse(NoticeResponse::ClickCancel);
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_EQ(notices2(), (std::vector<std::string>{"Overwrite it?"}));
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(window.caption(), "Zarn 1.5");
    EXPECT_TRUE(window.isVisible(kHelpButton));
}

TEST_F(MainWindowJobTest, JoinWithAWrongChecksumSaysCrcFailed) {
    loadSource();
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();

    // Spoil the stored checksum of the set, then join it.
    const std::string first = temp.file("out/film0001.zrn");
    std::vector<std::uint8_t> bytes = zarn::testing::readBytes(first);
    std::array<std::uint8_t, kSegmentHeaderSize> headerBytes{};
    std::copy_n(bytes.begin(), kSegmentHeaderSize, headerBytes.begin());
    SegmentHeader header = decodeSegmentHeader(headerBytes);
    header.checksum += 1;
    const auto spoiled = encodeSegmentHeader(header);
    std::copy(spoiled.begin(), spoiled.end(), bytes.begin());
    zarn::testing::writeBytes(first, bytes);

    load(temp.file("out/film0003.zrn"));
    ASSERT_FALSE(job.splitMode);
    ASSERT_TRUE(window.replaceText(kOutputField, temp.file("joined")));
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_EQ(notices2().back(), "CRC Failed");
    EXPECT_EQ(zarn::testing::readBytes(temp.file("joined/film.mkv")),
              zarn::testing::readBytes(source));
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
}

TEST_F(MainWindowJobTest, AScrambledSetJoinedWithoutItsKeySaysWhy) {
    loadSource();
    ASSERT_TRUE(window.click(kEncryptBox));
    ASSERT_TRUE(window.replaceText(kKeyField, "secret"));
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    ASSERT_EQ(notices2().back(), "Finished");

    struct Case {
        bool encrypt;
        const char* key;
        const char* line2;
        const char* line3;
    } const cases[] = {
        {false, "", "CRC Failed", "The segments are scrambled: tick Encrypt and give the key."},
        {true, "other", "CRC Failed", ""},
        {true, "secret", "Finished", ""},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        load(temp.file("out/film0002.zrn"));
        ASSERT_FALSE(job.splitMode);
        // The set does not tick the box for the user.
        ASSERT_TRUE(window.isItemChecked(kEncryptBox) == job.encrypt);
        if (window.isItemChecked(kEncryptBox) != c.encrypt) {
            ASSERT_TRUE(window.click(kEncryptBox));
        }
        if (c.encrypt) {
            ASSERT_TRUE(window.replaceText(kKeyField, c.key));
        }
        ASSERT_TRUE(
            window.replaceText(kOutputField, temp.file("joined" + std::to_string(++round))));
        ASSERT_TRUE(window.click(kStartButton));
        runJobToEnd();
        const ShownDialog shown = dialogs.shown().back();
        EXPECT_EQ(shown.text(kNoticeLine2), c.line2);
        EXPECT_EQ(shown.text(kNoticeLine3), c.line3);
    }
}

// Every file and folder below the test's folder, with its bytes, but the program's data
// folder (where the settings go).
std::map<std::string, std::vector<std::uint8_t>> filesBelow(const std::filesystem::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (name.rfind("data", 0) == 0) continue;
        found[name] = entry.is_regular_file() ? zarn::testing::readBytes(entry.path().string())
                                              : std::vector<std::uint8_t>{};
    }
    return found;
}

struct LeaveCase {
    const char* name;
    // The window's close box rather than Escape (the Cancel command).
    bool closeBox;
    bool join;
};

void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

class MainWindowLeaveTest : public MainWindowJobTest,
                            public ::testing::WithParamInterface<LeaveCase> {
protected:
    ~MainWindowLeaveTest() override { platform.releaseReads(); }
};

// Leaving the window while its job stands mid-way (a split with two segments written, at
// the question about an older third; a join with a partial file, over an older file):
// the window stays until the job has stopped and taken back what it made, then saves
// the settings and closes. Every file that was there before is as it was.
TEST_P(MainWindowLeaveTest, StopsTheJobTakesBackAndThenCloses) {
    const LeaveCase& c = GetParam();
    loadSource();
    std::atomic<bool> asked{false};
    std::atomic<bool> release{false};
    if (c.join) {
        ASSERT_TRUE(window.click(kStartButton));
        runJobToEnd();
        load(temp.file("out/film0001.zrn"));
        ASSERT_TRUE(window.replaceText(kOutputField, temp.file("back")));
        std::filesystem::create_directories(temp.path() / "back");
        makeFile("back/film.mkv", 10);
        dialogs.queueNoticeResponse(NoticeResponse::ClickContinue);
        platform.holdReads("film0003.zrn");
    } else {
        std::filesystem::create_directories(temp.path() / "out");
        makeFile("out/film0003.zrn", 10);
        // The question holds the worker; answered Continue once the window was left, so
        // that only the stop ends the job.
        dialogs.queueResponder([&](HeadlessWindow& notice) {
            asked = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            notice.click(kNoticeContinue);
        });
    }
    ASSERT_TRUE(window.choose(kMemoryList, 1));
    const auto before = filesBelow(temp.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ASSERT_TRUE(window.click(kStartButton));
    while (!asked && platform.readsHeld() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not get mid-way";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Mid-way: the job has written part of what it makes.
    EXPECT_TRUE(std::filesystem::exists(c.join ? temp.path() / "back" / ".film.mkv.partial"
                                               : temp.path() / "out" / "film0002.zrn"));
    if (c.closeBox) {
        EXPECT_TRUE(main->onCloseRequest());
    } else {
        main->onCommand(kCancelButton);
    }
    EXPECT_FALSE(window.isDestroyed());
    release = true;
    platform.releaseReads();
    runJobToEnd();
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    // No notice after the window was left.
    EXPECT_EQ(notices2().back(), "Overwrite it?");
    EXPECT_EQ(filesBelow(temp.path()), before);
    SettingsRecord stored;
    loadSettings(platform, folders.dataFolder, stored);
    EXPECT_EQ(stored.memoryMode, MemoryMode::Physical);
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowLeaveTest,
                         ::testing::Values(LeaveCase{"escapeSplit", false, false},
                                           LeaveCase{"closeBoxSplit", true, false},
                                           LeaveCase{"escapeJoin", false, true},
                                           LeaveCase{"closeBoxJoin", true, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.name);
                         });

// Leaving during a job whose segment cannot be removed: the window names it before it
// goes.
TEST_F(MainWindowJobTest, LeavingNamesAFileThatCouldNotBeTakenBack) {
    loadSource();
    std::filesystem::create_directories(temp.path() / "out");
    makeFile("out/film0003.zrn", 10);
    platform.fail(zarn::testing::Operation::RemoveFile, {.pathContains = "film0001.zrn"});
    std::atomic<bool> asked{false};
    dialogs.queueResponder([&](HeadlessWindow& notice) {
        asked = true;
        // Left while the question waits; then answered Continue, so that only the stop
        // ends the job.
        main->onCommand(kCancelButton);
        notice.click(kNoticeContinue);
    });
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_EQ(notices2().back(),
              "Stopped: the segments written so far were removed; this file "
              "could not be removed: " +
                  temp.file("out") + platform.pathSeparator() + "film0001.zrn");
    EXPECT_EQ(segmentsOnDisk(), (std::vector<std::string>{"film0001.zrn", "film0003.zrn"}));
}

// A job the user abandons at a question, having written segments, says what it took back.
TEST_F(MainWindowJobTest, AnAbandonedSplitSaysWhatItTookBack) {
    loadSource();
    std::filesystem::create_directories(temp.path() / "out");
    makeFile("out/film0003.zrn", 10);
    dialogs.queueNoticeResponse(NoticeResponse::ClickCancel);
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_EQ(notices2(),
              (std::vector<std::string>{"Overwrite it?",
                                        "Cancelled: the segments written so far were removed"}));
    EXPECT_EQ(segmentsOnDisk(), std::vector<std::string>{"film0003.zrn"});
    EXPECT_FALSE(window.isDestroyed());
}

}  // namespace
}  // namespace zarn::ui::testing

namespace zarn::ui::testing {
namespace {

TEST_F(MainWindowJobTest, RebuildListNotificationsDuringAJobLeaveTheControlsOff) {
    loadSource();
    std::filesystem::create_directories(temp.path() / "out");
    makeFile("out/film0001.zrn", 10);
    std::atomic<bool> asked{false};
    std::atomic<bool> release{false};
    dialogs.queueResponder([&](HeadlessWindow& notice) {
        asked = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        notice.click(kNoticeCancel);
    });
    ASSERT_TRUE(window.click(kStartButton));
    while (!asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main->onCommand(kRebuildMethodList);  // e.g. the list losing the focus
    EXPECT_FALSE(window.isEnabled(kStartButton));
    EXPECT_FALSE(window.isEnabled(kSizeField));
    release = true;
    runJobToEnd();
}

}  // namespace
}  // namespace zarn::ui::testing

namespace zarn::ui::testing {
namespace {

// A split of the four segments with one recovery volume, and a Verify of the set on the
// window, held at its read of one segment until the test lets it go on.
class MainWindowVerifyTest : public MainWindowJobTest {
protected:
    void splitWithVolume() {
        settings.recoveryVolumes = 1;
        loadSource();
        ASSERT_TRUE(window.click(kStartButton));
        runJobToEnd();
    }

    // Clicks Verify and waits until its read of a segment of that name stands at the hold,
    // after the reads it lets through.
    void startHeldVerify(const std::string& heldSegment, unsigned afterReads = 0) {
        platform.holdReads(heldSegment, afterReads);
        ASSERT_TRUE(window.click(kVerifyButton));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform.readsHeld() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Verify read nothing";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Ticks the job timer until the bar has left its start, or the time is up.
    void tickUntilTheBarMoves() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (window.position(kProgressBar) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            window.pump();
            window.fireTimer(kJobTimer);
        }
    }

    [[nodiscard]] std::string lastReport() const { return dialogs.last().text(kNoticeTextView); }

    // Loads a segment of a set with recovery files: the set is checked as a job first, and
    // loads once that has ended.
    void loadChecked(const std::string& path) {
        load(path);
        runJobToEnd();
        ASSERT_TRUE(job.inputReady) << path;
    }

    ~MainWindowVerifyTest() override { platform.releaseReads(); }
};

// The field beside the rebuild method sets the volumes a split writes, and Verify reports
// the loaded set against them as a job: the window is busy as during a split or a join
// while the bar follows the bytes read, the report names the lost segment, and the window
// then holds the set, ready to join it or verify it again.
TEST_F(MainWindowVerifyTest, VerifyRunsAsAJobAndNamesALostSegment) {
    settings.recoveryVolumes = 2;
    // Segments of 1.5 MiB, which the check reads in several chunks: the read stands in the
    // middle of one, past a look at its first 16 KiB (the search for the lost segment under
    // another name) and its first chunk.
    loadSource(6 * 1024 * 1024 + 100);
    EXPECT_EQ(window.itemText(kRecoveryField), "2");
    EXPECT_TRUE(window.isEnabled(kRecoveryField));
    EXPECT_FALSE(window.isEnabled(kVerifyButton));
    ASSERT_TRUE(window.replaceText(kRecoveryField, "1"));
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    EXPECT_EQ(settings.recoveryVolumes, 1u);
    EXPECT_EQ(segmentsOnDisk(),
              (std::vector<std::string>{"film.par2", "film.vol00+01.par2", "film0001.zrn",
                                        "film0002.zrn", "film0003.zrn", "film0004.zrn"}));

    loadChecked(temp.file("out/film0002.zrn"));
    std::filesystem::remove(temp.path() / "out" / "film0003.zrn");
    EXPECT_FALSE(window.isEnabled(kRecoveryField));
    ASSERT_TRUE(window.isEnabled(kVerifyButton));
    const std::size_t dialogsBefore = dialogs.shown().size();
    startHeldVerify("film0004.zrn", 2);
    window.pump();
    EXPECT_EQ(window.caption(), "Verifying segments");
    EXPECT_EQ(window.timerPeriod(kJobTimer), 500u);
    EXPECT_TRUE(window.isVisible(kProgressBar));
    EXPECT_FALSE(window.isVisible(kHelpButton));
    for (const int id : {kStartButton, kVerifyButton, kOutputField, kEncryptBox, kUseChecksumBox}) {
        EXPECT_FALSE(window.isEnabled(id)) << id;
    }
    EXPECT_TRUE(window.isEnabled(kCancelButton));
    // The first chunk of every segment is read: the bar shows it.
    tickUntilTheBarMoves();
    EXPECT_GT(window.position(kProgressBar), 0u);
    EXPECT_LT(window.position(kProgressBar), 100u);
    // A second Verify, or a join, cannot start over the running one.
    const unsigned started = platform.threadsStarted();
    main->onCommand(kVerifyButton);
    main->onCommand(kStartButton);
    EXPECT_EQ(platform.threadsStarted(), started);
    platform.releaseReads();
    runJobToEnd();

    // The report is the only notice: no "Finished" or "CRC Failed" after it.
    ASSERT_EQ(dialogs.shown().size(), dialogsBefore + 1);
    EXPECT_NE(lastReport().find("film0003.zrn: missing"), std::string::npos) << lastReport();
    EXPECT_EQ(dialogs.last().owner, &window);
    EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(window.caption(), "Zarn 1.5");
    EXPECT_FALSE(window.isVisible(kProgressBar));
    EXPECT_TRUE(window.isVisible(kHelpButton));
    EXPECT_TRUE(window.isEnabled(kVerifyButton));
    EXPECT_TRUE(window.isEnabled(kStartButton));
    EXPECT_EQ(window.itemText(kStartButton), "Go UnZarn!");
}

// Cancel stops a Verify where it stands, and only the Verify: the window stays with its
// set, the report says that the read stopped and names no segment intact, and the next
// Verify reads the set to its end.
TEST_F(MainWindowVerifyTest, CancelStopsAVerifyAndTheWindowStays) {
    splitWithVolume();
    loadChecked(temp.file("out/film0001.zrn"));
    startHeldVerify("film0003.zrn");
    ASSERT_TRUE(window.click(kCancelButton));
    platform.releaseReads();
    runJobToEnd();
    EXPECT_FALSE(window.isDestroyed());
    EXPECT_NE(lastReport().find("Verify cancelled"), std::string::npos) << lastReport();
    EXPECT_EQ(lastReport().find("segments intact"), std::string::npos) << lastReport();
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_TRUE(window.isEnabled(kVerifyButton));

    ASSERT_TRUE(window.click(kVerifyButton));
    runJobToEnd();
    EXPECT_NE(lastReport().find("All 4 segments intact"), std::string::npos) << lastReport();
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    // With no Verify running, Cancel leaves as it always did.
    ASSERT_TRUE(window.click(kCancelButton));
    EXPECT_TRUE(window.isDestroyed());
}

// A set whose segment 1 is lost is rebuilt before it loads, as a job of the window's, since
// that reads the whole set: the window is busy meanwhile, the report names the segment
// rebuilt, and the set then stands loaded and joins back into the file.
TEST_F(MainWindowVerifyTest, ALostFirstSegmentIsRebuiltAsAJobBeforeTheSetLoads) {
    splitWithVolume();
    const std::string first = temp.file("out/film0001.zrn");
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    platform.holdReads("film0003.zrn");
    load(temp.file("out/film0002.zrn"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (platform.readsHeld() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the rebuild read nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    window.pump();
    EXPECT_EQ(window.caption(), "Checking segments");
    EXPECT_TRUE(window.isVisible(kProgressBar));
    EXPECT_FALSE(window.isEnabled(kStartButton));
    EXPECT_FALSE(window.isEnabled(kVerifyButton));
    platform.releaseReads();
    runJobToEnd();

    EXPECT_NE(lastReport().find("Rebuilt from the recovery volumes: film0001.zrn"),
              std::string::npos)
        << lastReport();
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(window.itemText(kStartButton), "Go UnZarn!");
    EXPECT_TRUE(window.isEnabled(kStartButton));
    EXPECT_TRUE(window.isEnabled(kVerifyButton));

    ASSERT_TRUE(window.replaceText(kOutputField, temp.file("joined")));
    const std::size_t dialogsBefore = dialogs.shown().size();
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    // The set was whole: the join reports nothing of its recovery files.
    EXPECT_EQ(dialogs.shown().size(), dialogsBefore + 1);
    EXPECT_EQ(notices2().back(), "Finished");
    EXPECT_EQ(zarn::testing::readBytes(temp.file("joined/film.mkv")),
              zarn::testing::readBytes(source));
}

// A segment named by a path of 8 characters or fewer belongs to the set of the current
// folder, whose base is empty: the window checks and rebuilds it as the job it is, and
// the set loads once it is whole. An empty base once read as no rebuild at all, and the
// job that ran in its place split the segment named.
TEST_F(MainWindowVerifyTest, ASetChosenByAShortRelativePathIsRebuiltBeforeItLoads) {
    splitWithVolume();
    const std::filesystem::path out = temp.path() / "out";
    const std::vector<std::string> names =
        zarn::testing::giveSetAnEmptyBase(platform, out, "film", 4);
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes((out / names[1]).string());
    std::filesystem::remove(out / names[1]);
    {
        const zarn::testing::InFolder inSet(out);
        load("0003.zrn");
        runJobToEnd();
    }
    EXPECT_NE(lastReport().find("Rebuilt from the recovery volumes: 0002.zrn"), std::string::npos)
        << lastReport();
    EXPECT_EQ(zarn::testing::readBytes((out / names[1]).string()), sent);
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(window.itemText(kStartButton), "Go UnZarn!");
    EXPECT_EQ(segmentsOnDisk().size(), 4u + 2u);
}

}  // namespace
}  // namespace zarn::ui::testing
