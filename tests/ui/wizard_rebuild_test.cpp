#include "wizard_fixture.h"

namespace zarn::ui::testing {
namespace {

// A set of three segments with one recovery volume whose segment 1 is lost, given to the
// wizard's file page: the page rebuilds it as a job, held at its read of one segment until
// the test lets it go on.
class WizardRebuildTest : public WizardTest {
protected:
    WizardRebuildTest() { settings.recoveryVolumes = 1; }

    ~WizardRebuildTest() override { platform.releaseReads(); }

    void makeDamagedSet() {
        openMain();
        makeSet("film.mkv", 2 * 1024 * 1024 + 100, out);
        source = temp.file("film.mkv");
        first = path(out, "film0001.zrn");
        sent = zarn::testing::readBytes(first);
        std::filesystem::remove(first);
        platform.holdReads("film0003.zrn");
    }

    // Drops segment 2 on the page and waits until the rebuild stands at the hold.
    void dropAndHold(HeadlessWindow& page) {
        ASSERT_TRUE(page.dropFiles({path(out, "film0002.zrn")}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform.readsHeld() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the rebuild read nothing";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        page.pump();
    }

    // Ticks the page's job timer until the job has ended.
    static void runPageJobToEnd(HeadlessWindow& page) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (page.timerPeriod(kJobTimer).has_value()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the rebuild did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            page.pump();
            page.fireTimer(kJobTimer);
        }
    }

    const std::string out = temp.file("set");
    std::string source;
    std::string first;
    std::vector<std::uint8_t> sent;
};

// The page is busy while the set is rebuilt (status, bar, no Next, no other file), the
// report is the page's, and the set then stands loaded: Next, Finish, and the main window
// joins it without checking it a second time.
TEST_F(WizardRebuildTest, ALostFirstSegmentIsRebuiltOnTheFilePageWithItsBar) {
    makeDamagedSet();
    const std::string joined = temp.file("joined");
    const std::size_t dialogsBefore = dialogs.shown().size();
    runWizard([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        dropAndHold(page);
        EXPECT_TRUE(page.isVisible(file_page::kStatusText));
        EXPECT_EQ(page.itemText(file_page::kStatusText), "Checking segments");
        EXPECT_TRUE(page.isVisible(file_page::kProgressBar));
        EXPECT_EQ(page.timerPeriod(kJobTimer), 500u);
        EXPECT_EQ(sheet.buttons(), 0u);
        for (const int id :
             {file_page::kFileField, file_page::kChooseButton, file_page::kCloseWizardButton}) {
            EXPECT_FALSE(page.isEnabled(id)) << id;
        }
        // Another file cannot be taken over the running job.
        const unsigned started = platform.threadsStarted();
        EXPECT_TRUE(page.dropFiles({source}));
        EXPECT_EQ(platform.threadsStarted(), started);
        EXPECT_EQ(job.inputPath, path(out, "film0002.zrn"));

        platform.releaseReads();
        runPageJobToEnd(page);
        ASSERT_EQ(dialogs.shown().size(), dialogsBefore + 1);
        EXPECT_EQ(dialogs.last().owner, &page);
        EXPECT_NE(dialogs.last()
                      .text(kNoticeTextView)
                      .find("Rebuilt from the recovery volumes: film0001.zrn"),
                  std::string::npos);
        EXPECT_EQ(zarn::testing::readBytes(first), sent);
        EXPECT_FALSE(page.isVisible(file_page::kStatusText));
        EXPECT_FALSE(page.isVisible(file_page::kProgressBar));
        EXPECT_TRUE(page.isEnabled(file_page::kChooseButton));
        EXPECT_TRUE(job.inputReady);
        EXPECT_FALSE(job.splitMode);
        EXPECT_EQ(page.itemText(file_page::kFileField), path(out, "film0002.zrn"));

        ASSERT_TRUE(sheet.pressNext());
        ASSERT_EQ(sheet.currentPage(), kDestinationPage);
        ASSERT_TRUE(sheet.current().click(destination_page::kSelectedFolderChoice));
        ASSERT_TRUE(sheet.current().replaceText(destination_page::kOutputField, joined));
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.pressFinish());
    });
    runJobToEnd();
    // The set was whole: the join reports nothing of its recovery files.
    EXPECT_EQ(dialogs.shown().size(), dialogsBefore + 2);
    EXPECT_EQ(notices2().back(), "Finished");
    EXPECT_EQ(zarn::testing::readBytes(path(joined, "film.mkv")), zarn::testing::readBytes(source));
}

// The sheet's Cancel stops the rebuild where it stands and the wizard stays, with the set
// as it was and no Next for it; a second Cancel then closes the wizard.
TEST_F(WizardRebuildTest, CancelStopsTheRebuildAndTheWizardStays) {
    makeDamagedSet();
    runWizard([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        dropAndHold(page);
        ASSERT_TRUE(sheet.pressCancel());
        EXPECT_EQ(sheet.ending(), SheetEnding::Open);
        EXPECT_TRUE(job.stopRequested.load());
        platform.releaseReads();
        runPageJobToEnd(page);
        EXPECT_EQ(sheet.ending(), SheetEnding::Open);
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
        EXPECT_FALSE(job.inputReady);
        EXPECT_FALSE(std::filesystem::exists(first));
        EXPECT_EQ(sheet.buttons(), 0u);
        EXPECT_TRUE(page.isEnabled(file_page::kFileField));
        EXPECT_FALSE(page.isVisible(file_page::kProgressBar));
        ASSERT_TRUE(sheet.pressCancel());
        EXPECT_EQ(sheet.ending(), SheetEnding::Cancel);
    });
    // Nothing but the segments left: no rebuilt file under any name.
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"film.par2", "film.vol00+01.par2",
                                                      "film0002.zrn", "film0003.zrn"}));
}

// Next pressed for a typed set whose segment 1 is lost starts the rebuild; once the set is
// whole and loaded the wizard goes on to the next page as that Next would have, by itself.
// Stopped, or failed, the page stays with the notice and no Next for the same path.
TEST_F(WizardRebuildTest, ARebuildStartedByNextGoesOnOnceTheSetLoads) {
    enum class Ending { Whole, Cancelled, WriteFails };
    const struct {
        const char* what;
        Ending ending;
        int page;
        const char* notice;
    } cases[] = {
        {"rebuilt", Ending::Whole, kDestinationPage, "Rebuilt from the recovery volumes"},
        {"cancelled", Ending::Cancelled, kFilePage, nullptr},
        {"a write fails", Ending::WriteFails, kFilePage, "A rebuilt segment could not be written."},
    };
    makeDamagedSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(first);
        platform.clearFaults();
        platform.holdReads("film0003.zrn");
        if (c.ending == Ending::WriteFails) {
            platform.fail(zarn::testing::Operation::Write, {.pathContains = ".partial"});
        }
        job.inputReady = false;
        job.inputPath.clear();
        const std::size_t dialogsBefore = dialogs.shown().size();
        runWizard([&](HeadlessSheet& sheet) {
            HeadlessWindow& page = sheet.current();
            ASSERT_TRUE(page.replaceText(file_page::kFileField, path(out, "film0002.zrn")));
            ASSERT_TRUE(sheet.pressNext());
            EXPECT_EQ(sheet.currentPage(), kFilePage);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (platform.readsHeld() == 0) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the rebuild read nothing";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            page.pump();
            EXPECT_EQ(sheet.buttons(), 0u);
            if (c.ending == Ending::Cancelled) {
                ASSERT_TRUE(sheet.pressCancel());
            }
            platform.releaseReads();
            runPageJobToEnd(page);

            EXPECT_EQ(sheet.ending(), SheetEnding::Open);
            EXPECT_EQ(sheet.currentPage(), c.page);
            EXPECT_EQ(sheet.shownPages().back(), c.page);
            if (c.notice != nullptr) {
                ASSERT_EQ(dialogs.shown().size(), dialogsBefore + 1);
                EXPECT_NE(dialogs.last().text(kNoticeTextView).find(c.notice), std::string::npos)
                    << dialogs.last().text(kNoticeTextView);
            } else {
                EXPECT_EQ(dialogs.shown().size(), dialogsBefore);
            }
            if (c.ending == Ending::Whole) {
                EXPECT_EQ(zarn::testing::readBytes(first), sent);
                EXPECT_TRUE(job.inputReady);
                EXPECT_TRUE(job.recoveryChecked);
            } else {
                EXPECT_FALSE(std::filesystem::exists(first));
                EXPECT_FALSE(job.inputReady);
                EXPECT_EQ(sheet.buttons(), 0u);
            }
            sheet.cancelUnasked();
        });
    }
}

}  // namespace
}  // namespace zarn::ui::testing
