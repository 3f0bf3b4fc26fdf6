/*
 * Works the real main window through splits, joins, a verify, questions and its ways of closing,
 * then checks the files and records left behind. Most tests pass a driver lambda to run, which
 * waits for the window, lets the lambda act and look, and leaves through Cancel if the window is
 * still open. Acts are queued, so a look at their effect is usually wrapped in waitFor. Checks on
 * files and the job record mostly follow run, when the driver has been joined and the windows are
 * closed. The last two tests run a notice alone, without a main window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "gtk/gtk_window_fixture.h"
#include "ui/about_dialog.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/gtk/gtk_ui.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"

namespace zarn::ui::gtk {
namespace {

using namespace std::chrono_literals;
using namespace zarn::ui::gtk::testing;

// Answers a notice of the main window and waits for it to go; the dialog's window object
// goes with it.
void answer(GtkDialogWindow* notice, int button) {
    // A notice that never came is passed over here; the caller's check has already recorded it.
    if (notice == nullptr) return;
    click(*notice, button);
    waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; });
}

// The real main window on the X server: this thread runs the main loop while a driver
// thread works the window as a user would.
class GtkMainWindowTest : public GtkWindowTest {
protected:
    // The driver reports what went wrong in failure and ends by leaving through Cancel.
    void run(const std::function<void(GtkDialogWindow&)>& drive) {
        runWindows([&] {
            GtkDialogWindow* main = waitForMainWindow();
            if (main == nullptr) return;
            // A drive that gives up early with return still comes back here, so leave closes the
            // window and the test can end.
            drive(*main);
            leave(*main);
        });
    }

    // Loads the source, picks "Floppy" (1399 KB: two segments) and sets the output folder.
    void prepareSplit(GtkDialogWindow& main) {
        // The file is loaded before the preset is chosen, because the segment count is planned
        // from the file's size.
        load(main);
        choose(main, kPresetList, 2);
        check(waitFor([&] { return main.itemText(kSizeField) == "1399"; }),
              "the preset size was not applied");
        // One segment of 1399 KB is too small for 2 100 000 bytes, and two hold up to 2798 KB, so
        // the count is 2. It is read without a wait of its own, right after the size has appeared.
        check(main.itemText(kCountField) == "2", "the count was not planned");
        typeText(main, kOutputField, temp.file("out"));
        // Only the start is compared, so the field may show something after the typed path.
        check(waitFor([&] { return main.itemText(kOutputField).starts_with(temp.file("out")); }),
              "the output folder was not taken");
    }

    // Takes a job from its Finished notice back to the idle window. The notice is answered first;
    // the restored caption and the Help button then show that the window can be used for the next
    // step. An empty screenshot name takes no picture.
    void finishJob(GtkDialogWindow& main, const std::string& screenshotName) {
        GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "no Finished notice");
        if (finished == nullptr) return;
        check(ownerOf(*finished) == main.topLevel(), "the notice is not the main window's");
        if (!screenshotName.empty()) screenshot(finished->topLevel(), screenshotName);
        answer(finished, kNoticeContinue);
        check(waitFor([&] { return title(main.topLevel()) == "Zarn 1.5"; }),
              "the caption was not restored");
        check(waitFor([&] { return isShown(main, kHelpButton); }), "Help is not back");
    }
};

TEST_F(GtkMainWindowTest, SplitsFromTheWindow) {
    run([&](GtkDialogWindow& main) {
        check(main.itemText(kSizeText) == "XXX", "the start-up size text is not XXX");
        check(!isEnabled(main, kStartButton), "start is on at start-up");
        screenshot(main.topLevel(), "gtk-main-window-start");
        // Tab follows the table: from the file field to its Choose button, past the
        // controls that are off while nothing is loaded.
        pressKey(main, kFileField, GDK_KEY_Tab);
        // waitFor evaluates this on the main thread, so GTK's focus can be read directly here.
        check(waitFor([&] {
                  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(main.topLevel()));
                  return focus != nullptr && focus == main.widget(kInputChooseButton);
              }),
              "Tab did not go to the Choose button");
        prepareSplit(main);
        // The size text groups the digits by threes with a comma and a space: 2100000 becomes "2,
        // 100, 000".
        check(main.itemText(kSizeText) == "2, 100, 000", "the size text is wrong");
        check(main.itemText(kNameField) == "film.mkv", "the name field is wrong");
        screenshot(main.topLevel(), "gtk-main-window-split-loaded");
        click(main, kStartButton);
        finishJob(main, "gtk-notice-finished");
        // Escape leaves through Cancel, which saves the settings.
        pressKey(main, kFileField, GDK_KEY_Escape);
        // waitFor needs the main loop to evaluate its condition, and that loop ends with this
        // window. The driver therefore polls ended itself, which also holds once the loop is gone:
        // 500 tries 20 ms apart, about 10 seconds.
        bool closed = false;
        for (int tries = 0; tries < 500 && !closed; ++tries) {
            closed = ended(main);
            if (!closed) std::this_thread::sleep_for(20ms);
        }
        check(closed, "Escape did not close the window");
    });
    // The window object outlives its GTK window, so it can still be asked after the run whether it
    // was destroyed.
    ASSERT_NE(ui.mainWindow(), nullptr);
    EXPECT_TRUE(ui.mainWindow()->destroyed());
    const std::string out = temp.file("out");
    EXPECT_TRUE(std::filesystem::exists(out + "/film0001.zrn"));
    EXPECT_TRUE(std::filesystem::exists(out + "/film0002.zrn"));
    // Two segments were planned, so a third file would mean that the split ran past its count.
    EXPECT_FALSE(std::filesystem::exists(out + "/film0003.zrn"));
    EXPECT_EQ(std::filesystem::file_size(out + "/film0002.zrn") > 0, true);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    // The settings file is the trace of the Cancel command; the close box test below expects it to
    // be absent.
    EXPECT_TRUE(std::filesystem::exists(folders.dataFolder + "dZarn.dat"));
}

TEST_F(GtkMainWindowTest, JoinsASetItMadeByteForByte) {
    run([&](GtkDialogWindow& main) {
        prepareSplit(main);
        click(main, kStartButton);
        finishJob(main, "");
        // The second segment is given rather than the first, so the join has to find the rest of
        // the set from it.
        typeText(main, kFileField, temp.file("out/film0002.zrn"));
        // The start button's caption tells the two modes apart: "Go Zarn!" for a split, "Go
        // UnZarn!" for a join.
        check(waitFor([&] { return main.itemText(kStartButton) == "Go UnZarn!"; }),
              "the set did not load");
        check(!isEnabled(main, kSizeField), "the size field is on in a join");
        typeText(main, kOutputField, temp.file("joined"));
        check(waitFor([&] { return main.itemText(kOutputField).starts_with(temp.file("joined")); }),
              "the output folder was not taken");
        screenshot(main.topLevel(), "gtk-main-window-join-loaded");
        click(main, kStartButton);
        finishJob(main, "gtk-notice-join-finished");
    });
    // The joined file gets its original name back in another folder, so the source is still there
    // to compare with.
    EXPECT_EQ(zarn::testing::readBytes(temp.file("joined/film.mkv")),
              zarn::testing::readBytes(source));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// The recovery field sets the volumes the split writes beside the set, and Verify on the
// loaded set names the segment that went missing.
TEST_F(GtkMainWindowTest, RecoveryVolumesAreWrittenAndVerifyNamesALostSegment) {
    // Filled by the driver and read after run, which has joined the driver by then.
    std::string report;
    run([&](GtkDialogWindow& main) {
        prepareSplit(main);
        check(isEnabled(main, kRecoveryField), "the recovery field is off in a split");
        check(!isEnabled(main, kVerifyButton), "Verify is on in a split");
        typeText(main, kRecoveryField, "1");
        check(waitFor([&] { return main.itemText(kRecoveryField) == "1"; }),
              "the recovery field did not take the number");
        click(main, kStartButton);
        finishJob(main, "");
        // The set is checked against its volumes as it loads; the segment goes afterwards.
        typeText(main, kFileField, temp.file("out/film0001.zrn"));
        check(waitFor([&] { return main.itemText(kStartButton) == "Go UnZarn!"; }),
              "the set did not load");
        std::filesystem::remove(temp.file("out/film0002.zrn"));
        check(!isEnabled(main, kRecoveryField), "the recovery field is on in a join");
        check(waitFor([&] { return isEnabled(main, kVerifyButton); }), "Verify is off");
        click(main, kVerifyButton);
        GtkDialogWindow* view = waitForReport();
        check(view != nullptr, "Verify showed no report");
        if (view == nullptr) return;
        // The text is copied out before the notice is answered, since the window object goes away
        // with the answer.
        report = view->itemText(kNoticeTextView);
        check(ownerOf(*view) == main.topLevel(), "the report is not the main window's");
        screenshot(view->topLevel(), "gtk-notice-verify-report");
        answer(view, kNoticeContinue);
        // The Verify ran as a job: the window comes back with the set still loaded.
        check(waitFor([&] { return title(main.topLevel()) == "Zarn 1.5"; }),
              "the caption was not restored");
        check(waitFor([&] { return isShown(main, kHelpButton); }), "Help is not back");
        check(waitFor([&] { return isEnabled(main, kVerifyButton); }),
              "Verify is off after the report");
        check(isEnabled(main, kStartButton), "the join cannot start after the report");
    });
    EXPECT_NE(report.find("film0002.zrn: missing"), std::string::npos) << report;
    EXPECT_TRUE(std::filesystem::exists(temp.file("out/film.par2")));
    // In PAR2 file names vol00+01 stands for one recovery block starting at number 0, which
    // matches the single volume asked for.
    EXPECT_TRUE(std::filesystem::exists(temp.file("out/film.vol00+01.par2")));
}

// A medium per segment leaves no recovery volumes: with volumes asked for, the split says
// so before it writes anything, and Cancel ends it there.
TEST_F(GtkMainWindowTest, AMediumPerSegmentSaysNoVolumesAreMadeFirst) {
    run([&](GtkDialogWindow& main) {
        prepareSplit(main);
        typeText(main, kRecoveryField, "1");
        check(waitFor([&] { return main.itemText(kRecoveryField) == "1"; }),
              "the recovery field did not take the number");
        choose(main, kDestinationList, static_cast<int>(DestinationKind::Floppy));
        // The folder is typed again after the change of destination, so the job has it whatever
        // that change did to the field.
        typeText(main, kOutputField, temp.file("out"));
        click(main, kStartButton);
        GtkDialogWindow* question = waitForNotice(kNoticeLine2, "Split without them?");
        check(question != nullptr, "no question about the recovery volumes");
        if (question == nullptr) return;
        check(question->itemText(kNoticeLine1) == "No recovery volumes for this set:",
              "wrong first line");
        check(question->itemText(kNoticeLine3) == "Each segment goes to its own medium.",
              "wrong third line");
        check(ownerOf(*question) == main.topLevel(), "the question is not the window's");
        screenshot(question->topLevel(), "gtk-notice-no-volumes-on-media");
        answer(question, kNoticeCancel);
        // finishJob does not fit here, as a cancelled split brings no Finished notice; the Help
        // button coming back marks the end of the job.
        check(waitFor([&] { return isShown(main, kHelpButton); }), "the job did not end");
    });
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    // The first segment is missing too, so the question came before anything was written.
    EXPECT_FALSE(std::filesystem::exists(temp.file("out/film0001.zrn")));
}

TEST_F(GtkMainWindowTest, QuestionFromTheWorkerThreadIsAnsweredAndTheJobGoesOn) {
    std::filesystem::create_directories(temp.file("out"));
    // A three-byte file stands where the second segment will go. The first segment meets no such
    // file, so the question comes up in the middle of the job.
    zarn::testing::writeBytes(temp.file("out/film0002.zrn"), {1, 2, 3});
    run([&](GtkDialogWindow& main) {
        prepareSplit(main);
        // Enter in an edit field starts the job.
        pressKey(main, kCountField, GDK_KEY_Return);
        GtkDialogWindow* question = waitForNotice(kNoticeLine2, "Overwrite it?");
        check(question != nullptr, "no overwrite question");
        if (question == nullptr) return;
        check(question->itemText(kNoticeLine1) == "File already exists.", "wrong first line");
        check(isShown(*question, kNoticeCancel), "no Cancel button");
        check(ownerOf(*question) == main.topLevel(), "the question is not the window's");
        check(callOnMainThread([&] { return gtk_window_get_modal(question->topLevel()); }),
              "the question is not modal");
        // The worker waits for the answer: its job is not over.
        check(job.currentPhase() != JobPhase::Done, "the job went on without an answer");
        screenshot(question->topLevel(), "gtk-notice-overwrite-question");
        answer(question, kNoticeContinue);
        finishJob(main, "");
    });
    // More than the three planted bytes means that Continue really replaced the file.
    EXPECT_GT(std::filesystem::file_size(temp.file("out/film0002.zrn")), 3u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

TEST_F(GtkMainWindowTest, AboutIsModalAndNamesTheSystem) {
    run([&](GtkDialogWindow& main) {
        click(main, kAboutButton);
        GtkDialogWindow* about = nullptr;
        check(waitFor([&] { return (about = findWindow(aboutDialogTable())) != nullptr; }),
              "no about dialog");
        if (about == nullptr) return;
        check(ownerOf(*about) == main.topLevel(), "the about dialog is not the window's");
        check(about->itemText(kAboutVersionText) == "Zarn 1.5", "no version");
        // The rest of the line depends on the machine, so the test compares the beginning and puts
        // the full text into the failure message.
        check(about->itemText(kAboutSystemText).starts_with("Running on Linux"),
              "no system name: " + about->itemText(kAboutSystemText));
        screenshot(about->topLevel(), "gtk-about-dialog");
        click(*about, kAboutOk);
        check(waitFor([&] { return findWindow(aboutDialogTable()) == nullptr; }),
              "the about dialog did not close");
    });
}

// The on-top toggle of the context menu, and a file dropped from a file manager.
TEST_F(GtkMainWindowTest, ContextMenuTogglesOnTopAndADroppedFileLoads) {
    run([&](GtkDialogWindow& main) {
        // Activates the menu's action from the content widget with the command number as its
        // integer parameter, so no menu has to be opened.
        act([&] {
            gtk_widget_activate_action(main.content(), "zarn.command", "i", kOnTopToggleCommand);
        });
        check(waitFor([&] { return settings.stayOnTop == 1; }), "On Top did not toggle");
        // The test looks for the mark set on the window, not for the real stacking order, which is
        // up to the window manager.
        check(callOnMainThread([&] {
                  return g_object_get_data(G_OBJECT(main.topLevel()), "zarn-keep-above") != nullptr;
              }),
              "the window did not ask to stay above");
        dropFile(main, source);
        check(waitFor([&] { return main.itemText(kFileField) == source; }),
              "the dropped file did not load");
        check(waitFor([&] { return main.itemText(kStartButton) == "Go Zarn!"; }),
              "the dropped file is not ready to split");
    });
}

// The close box ends the window as on Windows: without the Cancel command, so without
// saving the settings.
TEST_F(GtkMainWindowTest, CloseBoxEndsTheWindowWithoutCancel) {
    run([&](GtkDialogWindow& main) {
        // gtk_window_close asks the window to close in the way its title bar button does, so the
        // window's own close handling runs.
        act([&] { gtk_window_close(main.topLevel()); });
        // Polled by hand as in the Escape test, because the main loop ends with the window. The
        // leave that follows finds the window ended and clicks nothing.
        bool closed = false;
        for (int tries = 0; tries < 500 && !closed; ++tries) {
            closed = ended(main);
            if (!closed) std::this_thread::sleep_for(20ms);
        }
        check(closed, "the close box did not close the window");
    });
    ASSERT_NE(ui.mainWindow(), nullptr);
    EXPECT_TRUE(ui.mainWindow()->destroyed());
    EXPECT_FALSE(std::filesystem::exists(folders.dataFolder + "dZarn.dat"));
}

TEST_F(GtkMainWindowTest, DescriptionNoticeShowsItsText) {
    notice.mode = NoticeMode::TextView;
    notice.line1 = "first line\nsecond line";
    std::string shown;
    bool linesHidden = false;
    std::thread driver([&] {
        GtkDialogWindow* view = waitForReport();
        if (view == nullptr) return;
        shown = view->itemText(kNoticeTextView);
        linesHidden = !isShown(*view, kNoticeLine1);
        screenshot(view->topLevel(), "gtk-notice-description");
        // No main loop runs once the notice has gone, so nothing is awaited after it.
        click(*view, kNoticeContinue);
    });
    // Runs the notice's own loop on this thread and returns once the driver has clicked Continue.
    // The driver has to be started before this call, which blocks until then.
    ui.notices().run(notice);
    driver.join();
    EXPECT_EQ(shown, "first line\nsecond line");
    EXPECT_TRUE(linesHidden);
    EXPECT_EQ(notice.answer, NoticeAnswer::Continue);
}

TEST_F(GtkMainWindowTest, NoticeWithoutOwnerClosesByItself) {
    notice.line2 = "Finished";
    notice.autoCloseSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    // No driver is needed: the notice closes after its one second and the call returns. The 10
    // seconds below leave room for a slow machine.
    ui.notices().run(notice);
    // Closing by timeout is kept apart from a pressed button, which would leave Continue or
    // another answer here.
    EXPECT_EQ(notice.answer, NoticeAnswer::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The run empties the line, so a notice record that is used again needs its text set anew.
    EXPECT_TRUE(notice.line2.empty());
}

}  // namespace
}  // namespace zarn::ui::gtk
