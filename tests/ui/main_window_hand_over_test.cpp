/*
 * Checks how the main window answers onHandOver() in each state it can be in, and what it does
 * afterwards. The work has two steps: the call returns a reply at once, and loading a path is left
 * to kHandOverTimer, which the tests fire by hand. The fixture's handOver() runs both steps, while
 * tests that look at the state in between call onHandOver() themselves. The busy states come from
 * a split whose read is held, a responder that runs inside an open notice, and the wizard's onRun
 * hook.
 */
#include <atomic>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace zarn::ui::testing {
namespace {

// The main window takes the path a later start hands over: loaded when the window is
// idle, a busy answer when a job or a question holds it.
class MainWindowHandOverTest : public MainWindowTest {
protected:
    // Runs before the base destructor, which waits up to 20 seconds for the worker. A test that
    // stopped early would otherwise leave the worker held in its read for that whole wait.
    ~MainWindowHandOverTest() override { platform.releaseReads(); }

    // What a later start hands over, and the window's own dealing with it once the
    // answer has gone back, as the message loop runs the timer.
    HandOverReply handOver(const std::string& path) {
        const HandOverReply reply = main->onHandOver(path);
        if (window.timerPeriod(kHandOverTimer).has_value()) window.fireTimer(kHandOverTimer);
        return reply;
    }

    // A split of a 2 MB file standing mid-way, its reading held.
    void startHeldSplit() {
        settings.destinationKind = DestinationKind::Folder;
        open();
        load(makeFile("film.mkv", 2 * 1024 * 1024 + 100));
        ASSERT_TRUE(window.replaceText(kOutputField, temp.file("out")));
        ASSERT_TRUE(window.replaceText(kCountField, "4"));
        // The hold must be in place before the click, or the worker could read past the point
        // where the test wants it to stand.
        platform.holdReads("film.mkv");
        ASSERT_TRUE(window.click(kStartButton));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (platform.readsHeld() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(MainWindowHandOverTest, AnIdleWindowLoadsThePathOnceTheAnswerHasGone) {
    open();
    const std::string source = makeFile("film.mkv", 5000);

    // Called directly because handOver() would also fire the timer, and the state between reply
    // and load could not be seen.
    EXPECT_EQ(main->onHandOver(source), HandOverReply::Loading);
    // Nothing is loaded while the later start waits for its answer.
    EXPECT_FALSE(job.inputReady);
    ASSERT_TRUE(window.fireTimer(kHandOverTimer));

    EXPECT_TRUE(job.inputReady);
    EXPECT_TRUE(job.splitMode);
    EXPECT_EQ(job.inputPath, source);
    EXPECT_EQ(window.itemText(kFileField), source);
    EXPECT_TRUE(window.isEnabled(kStartButton));
    EXPECT_EQ(window.timesBroughtToFront(), 1u);
    EXPECT_FALSE(window.timerPeriod(kHandOverTimer).has_value());
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(MainWindowHandOverTest, APathThatCameBeforeTheWindowWasSetUpIsLoadedAfterwards) {
    const std::string source = makeFile("film.mkv", 5000);
    // Built by hand because open() also fires kInitTimer, and this test needs the moment between
    // onCreate() and that tick. The argument reader reports no arguments, so the path can only
    // come from the hand-over.
    main = std::make_unique<MainWindow>(
        MainWindowPorts{JobContext{platform, unowned, notice, job, settings, options}, notices,
                        window, shell, folders,
                        [](std::uint32_t, std::string& output) {
                            output.clear();
                            return false;
                        },
                        &wizard});
    window.setEvents(main.get());
    main->onCreate();

    EXPECT_EQ(main->onHandOver(source), HandOverReply::Loading);
    // This early tick must neither load the path nor lose it: the timer has to fire again after
    // kInitTimer, and only then is the file loaded.
    ASSERT_TRUE(window.fireTimer(kHandOverTimer));
    EXPECT_FALSE(job.inputReady);
    ASSERT_TRUE(window.fireTimer(kInitTimer));
    ASSERT_TRUE(window.fireTimer(kHandOverTimer));

    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(window.itemText(kFileField), source);
}

TEST_F(MainWindowHandOverTest, AJobRunningIsAnsweredBusyAndSaidInTheWindowBeforeItsEnd) {
    startHeldSplit();
    const std::string other = makeFile("other.avi", 5000);
    std::size_t shownDuringBusy = 0;
    dialogs.queueResponder([&](HeadlessWindow& busy) {
        // The job ends while the busy notice is open: its own end waits for this one.
        platform.releaseReads();
        // The order matters: the reads are released first so that the worker can end, and its
        // window calls are pumped before the job timer ticks.
        waitForWorker();
        window.pump();
        window.fireTimer(kJobTimer);
        // The count is 1 for the busy notice alone; "Finished" opening on top of it would make it
        // 2.
        shownDuringBusy = dialogs.count();
        busy.click(kNoticeContinue);
    });

    EXPECT_EQ(handOver(other), HandOverReply::Busy);
    runJobToEnd();

    EXPECT_EQ(notices2(), (std::vector<std::string>{std::string(kBusyHandOverText), "Finished"}));
    EXPECT_TRUE(dialogs.shown().front().text(kNoticeLine4).ends_with("other.avi"));
    EXPECT_EQ(shownDuringBusy, 1u);
    // The running job's input stays; the handed path was not loaded.
    EXPECT_NE(job.inputPath, other);
    EXPECT_EQ(window.timesBroughtToFront(), 1u);
}

TEST_F(MainWindowHandOverTest, AnOpenNoticeIsAnsweredBusyAndNotCovered) {
    open();
    load(makeFile("data.bin", 100000));
    ASSERT_TRUE(window.replaceText(kCountField, "1"));
    const std::string source = makeFile("film.mkv", 5000);
    std::vector<HandOverReply> replies;
    // Runs while the notice raised by Enter is open. Both replies are collected, so an empty list
    // would show that no notice came up.
    dialogs.queueResponder([&](HeadlessWindow& question) {
        replies.push_back(handOver(source));
        replies.push_back(handOver(""));
        question.click(kNoticeContinue);
    });

    ASSERT_TRUE(window.pressEnter());

    EXPECT_EQ(replies, (std::vector<HandOverReply>{HandOverReply::Busy, HandOverReply::Shown}));
    EXPECT_EQ(dialogs.count(), 1u);
    // One for the path and one for the empty hand-over. The busy answer adds no notice here, so
    // the dialog count stays at 1.
    EXPECT_EQ(window.timesBroughtToFront(), 2u);
    EXPECT_NE(job.inputPath, source);
    EXPECT_FALSE(window.timerPeriod(kHandOverTimer).has_value());
}

TEST_F(MainWindowHandOverTest, NoPathBringsTheWindowForwardAndLoadsNothing) {
    open();
    EXPECT_EQ(handOver(""), HandOverReply::Shown);
    EXPECT_EQ(window.timesBroughtToFront(), 1u);
    EXPECT_FALSE(job.inputReady);
    EXPECT_EQ(window.itemText(kFileField), "None Selected");
}

TEST_F(MainWindowHandOverTest, WhatIsNoPathTheFieldCouldHoldIsRefusedUnread) {
    open();
    const std::string source = makeFile("film.mkv", 5000);
    // In turn: a line break, an escape character, two texts shaped like command-line switches, and
    // a path lengthened by 600 characters.
    for (const std::string& path :
         {source + "\n/etc/passwd", std::string("\x1b[2J") + source, "/i=" + source,
          std::string("/q"), source + std::string(600, 'x')}) {
        EXPECT_EQ(handOver(path), HandOverReply::Refused) << path;
    }
    EXPECT_FALSE(job.inputReady);
    EXPECT_EQ(job.inputPath, "");
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(window.timesBroughtToFront(), 0u);
}

TEST_F(MainWindowHandOverTest, WhileTheWizardRunsThePathWaitsForNothingAndTheWindowStaysHidden) {
    open();
    const std::string source = makeFile("film.mkv", 5000);
    // Starts as NoAnswer, so the Busy expected below also proves that the hook ran.
    HandOverReply reply = HandOverReply::NoAnswer;
    wizard.onRun = [&] { reply = handOver(source); };

    ASSERT_TRUE(window.click(kWizardButton));

    EXPECT_EQ(reply, HandOverReply::Busy);
    // Unlike a running job or an open notice, the wizard keeps the window from being brought
    // forward at all.
    EXPECT_EQ(window.timesBroughtToFront(), 0u);
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_NE(job.inputPath, source);
}

}  // namespace
}  // namespace zarn::ui::testing
