/*
 * Drives the main window and the dialogs it opens through window messages, then checks the
 * controls, the job and the files left on disk. Tests of the main window pass a body to run, which
 * hands it the window's handle; results and files are compared once run has returned. Bodies
 * report through check, which does not end them, so they return themselves before using a handle
 * that was not found. The last two tests open no main window body and run a notice directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ui/about_dialog.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/win32_window_fixture.h"

namespace zarn::ui::win32 {
namespace {

using namespace std::chrono_literals;

// The start button is pressed between prepareSplit and finishJob: the first fills in the fields
// the job starts from, the second waits for the notice that ends it.
class Win32MainWindowTest : public Win32WindowTest {
protected:
    void checkFits(HWND dialog, const DialogTable& table) {
        // An empty string means that no text is cut off. The table passed has to be the one that
        // describes the dialog on screen.
        const std::string clipped = clippedTexts(dialog, table);
        check(clipped.empty(), "clipped texts: " + clipped);
    }

    // Loads the source, picks "Floppy" (1399 KB: two segments) and sets the output folder.
    void prepareSplit(HWND main) {
        SetDlgItemTextA(main, kFileField, source.c_str());
        // Setting the text is enough to start the load. The caption of the start button shows that
        // it is through, and the preset has to wait for that, since the count is planned from the
        // source's size.
        check(waitFor([&] { return itemText(main, kStartButton) == "Go Zarn!"; }),
              "the source did not load");
        choose(main, kPresetList, 2);
        check(itemText(main, kSizeField) == "1399", "the preset size was not applied");
        // 1399 KB are 1,432,576 bytes, and the source has 2,100,000: one segment is too small, so
        // the count is rounded up to 2.
        check(itemText(main, kCountField) == "2", "the count was not planned");
        // Written last, because loading a file or choosing a destination can put another folder
        // into this field.
        SetDlgItemTextA(main, kOutputField, temp.file("out").c_str());
    }

    // With an empty screenshotName no picture is taken; the other checks are the same.
    void finishJob(HWND main, const std::string& screenshotName) {
        HWND notice = waitForNotice(kNoticeLine2, "Finished");
        check(notice != nullptr, "no Finished notice");
        if (notice == nullptr) return;
        check(GetWindow(notice, GW_OWNER) == main, "the notice is not owned by the main window");
        if (!screenshotName.empty()) screenshot(notice, screenshotName);
        checkFits(notice, noticeDialogTable());
        answer(notice, kNoticeContinue);
        // The window is put back only after the notice has been answered, so the caption is waited
        // for. Help is then looked at once, without a wait: it has to be visible by the time the
        // caption is back.
        check(waitFor([&] { return caption(main) == "Zarn 1.5"; }), "the caption was not restored");
        check(IsWindowVisible(GetDlgItem(main, kHelpButton)) != FALSE, "Help is not back");
    }
};

TEST_F(Win32MainWindowTest, SplitsFromTheWindow) {
    run([&](HWND main) {
        // The start-up state has to be read before prepareSplit, which loads a file and so
        // replaces the size text and switches the start button on.
        check(itemText(main, kSizeText) == "XXX", "the start-up size text is not XXX");
        check(IsWindowEnabled(GetDlgItem(main, kStartButton)) == FALSE, "start is on at start-up");
        prepareSplit(main);
        check(itemText(main, kSizeText) == "2, 100, 000", "the size text is wrong");
        check(itemText(main, kNameField) == "film.mkv", "the name field is wrong");
        screenshot(main, "main-window-split-loaded");
        checkFits(main, mainDialogTable());
        press(main, kStartButton);
        finishJob(main, "notice-finished");
        // Escape leaves through Cancel, which saves the settings.
        pressKey(GetDlgItem(main, kFileField), VK_ESCAPE);
        check(waitFor([&] { return !IsWindow(main); }), "Escape did not close the window");
    });
    const std::string out = temp.file("out");
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0001.zrn"));
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0002.zrn"));
    // Two segments were planned, so a third file would mean that the job did not keep to the count
    // shown in the window.
    EXPECT_FALSE(std::filesystem::exists(out + "\\film0003.zrn"));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    // Cancel saved the settings.
    EXPECT_TRUE(std::filesystem::exists(folders.dataFolder + "dZarn.dat"));
}

TEST_F(Win32MainWindowTest, JoinsASetItMade) {
    run([&](HWND main) {
        prepareSplit(main);
        press(main, kStartButton);
        finishJob(main, "");
        // The second segment is named on purpose: a set can be loaded from a segment other than
        // its first.
        SetDlgItemTextA(main, kFileField, temp.file("out\\film0002.zrn").c_str());
        check(waitFor([&] { return itemText(main, kStartButton) == "Go UnZarn!"; }),
              "the set did not load");
        check(IsWindowEnabled(GetDlgItem(main, kSizeField)) == FALSE,
              "the size field is on in a join");
        SetDlgItemTextA(main, kOutputField, temp.file("joined").c_str());
        screenshot(main, "main-window-join-loaded");
        press(main, kStartButton);
        finishJob(main, "notice-join-finished");
    });
    // The joined file goes to a folder of its own, so this compares two separate files byte for
    // byte.
    EXPECT_EQ(zarn::testing::readBytes(temp.file("joined\\film.mkv")),
              zarn::testing::readBytes(source));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

TEST_F(Win32MainWindowTest, NoticeFromTheWorkerThreadIsAnsweredAndTheJobGoesOn) {
    std::filesystem::create_directories(temp.file("out"));
    // Three bytes stand where the split will put its second segment, which brings up the overwrite
    // question. The folder has to be made first for the file to be written.
    zarn::testing::writeBytes(temp.file("out\\film0002.zrn"), {1, 2, 3});
    run([&](HWND main) {
        prepareSplit(main);
        // Enter in an edit field starts the job.
        pressKey(GetDlgItem(main, kCountField), VK_RETURN);
        HWND question = waitForNotice(kNoticeLine2, "Overwrite it?");
        check(question != nullptr, "no overwrite question");
        if (question == nullptr) return;
        check(itemText(question, kNoticeLine1) == "File already exists.", "wrong first line");
        check(IsWindowVisible(GetDlgItem(question, kNoticeCancel)) != FALSE, "no Cancel button");
        check(GetWindow(question, GW_OWNER) == main, "the question is not owned by the window");
        // The job asks from its own thread, while the owner window belongs to another one. The
        // owner must still be disabled, or the user could give it commands while the job waits for
        // the answer.
        check(GetWindowThreadProcessId(question, nullptr) != mainThread,
              "the question runs on the window's thread");
        check(IsWindowEnabled(main) == FALSE, "the main window is not disabled by the question");
        screenshot(question, "notice-overwrite-question");
        checkFits(question, noticeDialogTable());
        answer(question, kNoticeContinue);
        finishJob(main, "");
    });
    // More than 3 bytes shows that the planted file was really replaced after Continue, not kept
    // or skipped.
    EXPECT_EQ(std::filesystem::file_size(temp.file("out\\film0002.zrn")) > 3, true);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// A medium per segment leaves no recovery volumes: with volumes asked for, the split says
// so before it writes anything, and Cancel ends it there.
TEST_F(Win32MainWindowTest, AMediumPerSegmentSaysNoVolumesAreMadeFirst) {
    run([&](HWND main) {
        prepareSplit(main);
        SetDlgItemTextA(main, kRecoveryField, "1");
        choose(main, kDestinationList, static_cast<int>(DestinationKind::Floppy));
        // Set again after the destination was chosen, as that choice can change the folder
        // prepareSplit wrote.
        SetDlgItemTextA(main, kOutputField, temp.file("out").c_str());
        press(main, kStartButton);
        HWND question = waitForNotice(kNoticeLine2, "Split without them?");
        check(question != nullptr, "no question about the recovery volumes");
        if (question == nullptr) return;
        check(itemText(question, kNoticeLine1) == "No recovery volumes for this set:",
              "wrong first line");
        check(GetWindow(question, GW_OWNER) == main, "the question is not owned by the window");
        screenshot(question, "notice-no-volumes-on-media");
        checkFits(question, noticeDialogTable());
        answer(question, kNoticeCancel);
        // A cancelled job shows no "Finished" notice, so finishJob cannot be used here; Help
        // coming back is the sign that the job is over.
        check(waitFor([&] { return IsWindowVisible(GetDlgItem(main, kHelpButton)) != FALSE; }),
              "the job did not end");
    });
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_FALSE(std::filesystem::exists(temp.file("out\\film0001.zrn")));
}

TEST_F(Win32MainWindowTest, TabMovesTheFocusInTableOrder) {
    run([&](HWND main) {
        prepareSplit(main);
        HWND field = GetDlgItem(main, kFileField);
        focusControl(main, kFileField);
        check(waitFor([&] { return focusOf(main) == field; }), "the file field took no focus");
        // The target is asked of the dialog instead of being a fixed id, so the test still holds
        // when the table's order changes. With a single tab stop the call would return the field
        // itself, and Tab could not be seen to work; the next check rules that out.
        HWND next = GetNextDlgTabItem(main, field, FALSE);
        check(next != nullptr && next != field, "the table has no next tab stop");
        pressKey(field, VK_TAB);
        check(waitFor([&] { return focusOf(main) == next; }), "Tab did not move the focus");
        pressKey(next, VK_TAB);
        check(waitFor([&] { return focusOf(main) == GetNextDlgTabItem(main, next, FALSE); }),
              "a second Tab did not move the focus on");
    });
}

// Typing into Number and Size gives the numbers typed. A count above the most is shown
// held down while the user types, with the caret still at the end of it.
TEST_F(Win32MainWindowTest, TypedNumbersStayAsTyped) {
    run([&](HWND main) {
        prepareSplit(main);
        // Each \b is a backspace typed at the end: the planned "2" goes, then "12" is typed.
        typeAtEnd(main, kCountField, "\b12");
        check(itemText(main, kCountField) == "12", "Number shows " + itemText(main, kCountField));
        check(job.segmentCount == 12, "the count typed was not planned");
        typeAtEnd(main, kSizeField, "\b\b\b\b500");
        check(itemText(main, kSizeField) == "500", "Size shows " + itemText(main, kSizeField));
        // The last backspace shows where the caret is. A count held down to 10000 loses its final
        // zero and becomes 1000; with the caret at the start, the backspace would remove nothing.
        typeAtEnd(main, kCountField, "\b\b99999\b");
        check(itemText(main, kCountField) == "1000", "Number shows " + itemText(main, kCountField));
        check(job.segmentCount == 1000, "the count typed was not planned");
    });
}

// After a notice the focus is where it was; for a segment of another version that put the
// question up again on every return of the focus, and no new path could be typed.
TEST_F(Win32MainWindowTest, VersionQuestionIsAskedOnceAndGivesTheFocusBack) {
    const std::string other = temp.file("old0001.zrn");
    // Pattern bytes under a segment's name are taken for a segment of another version, which
    // brings up the question.
    zarn::testing::writeBytes(other, zarn::testing::patternBytes(2000, 7));
    run([&](HWND main) {
        HWND field = GetDlgItem(main, kFileField);
        focusControl(main, kFileField);
        check(waitFor([&] { return focusOf(main) == field; }), "the file field took no focus");
        // The text is set from a thread of its own: the question runs inside the change
        // the setting sends, and the setter waits for it.
        std::thread typing([&] { SetDlgItemTextA(main, kFileField, other.c_str()); });
        HWND question =
            waitForNotice(kNoticeLine3, "Do you wish to attempt to UnZarn them anyway?");
        check(question != nullptr, "no version question");
        if (question == nullptr) {
            // The setter may still be blocked in its call, so joining it could hang the test, and
            // destroying a thread that is neither joined nor detached ends the process.
            typing.detach();
            return;
        }
        screenshot(question, "notice-version-question");
        checkFits(question, noticeDialogTable());
        answer(question, kNoticeCancel);
        // The join can return only once the question is answered, so the answer has to come first.
        typing.join();
        check(waitFor([&] { return focusOf(main) == field; }),
              "the focus did not come back to the file field");
        // Nothing signals that a question stays away, so the test gives it time to come up again.
        std::this_thread::sleep_for(1500ms);
        check(openNotice() == nullptr, "the question came up again");
        SetDlgItemTextA(main, kFileField, source.c_str());
        check(waitFor([&] { return itemText(main, kStartButton) == "Go Zarn!"; }),
              "a new path could not be loaded");
    });
}

// A click gives the start button the focus, and the job switches it off: the focus must
// move on, or Escape, which ends the program at any time, would reach nothing.
TEST_F(Win32MainWindowTest, EscapeDuringAJobStartedByClickEndsTheProgram) {
    run([&](HWND main) {
        prepareSplit(main);
        focusControl(main, kStartButton);
        // The hold has to be in place before the press, or the job could finish before Escape is
        // sent.
        platform.holdData();
        press(main, kStartButton);
        // Running, or already moving its first segment's data, where the hold keeps it.
        check(waitFor([&] {
                  const JobPhase phase = job.currentPhase();
                  // The comparison relies on the order of the JobPhase values: phases from Running
                  // on count as started, except Done.
                  return phase >= JobPhase::Running && phase != JobPhase::Done;
              }),
              "the job did not start");
        check(waitFor([&] { return IsWindowEnabled(GetDlgItem(main, kStartButton)) == FALSE; }),
              "the start button stayed on");
        HWND focus = focusOf(main);
        // A disabled control gets no keys. The window itself is allowed separately, because
        // IsChild is false for a window and itself.
        check(focus != nullptr && IsWindowEnabled(focus) != FALSE &&
                  (focus == main || IsChild(main, focus) != FALSE),
              "the focus is on no control that can take keys");
        pressKey(focus != nullptr ? focus : main, VK_ESCAPE);
        // The window waits for the job to stop, which it does once its move comes back.
        Sleep(300);
        check(IsWindow(main) != FALSE, "the window went before its job had stopped");
        // Released only after the window was seen to stay; without the release the job could not
        // stop and the window would not close.
        platform.releaseData();
        check(waitFor([&] { return !IsWindow(main); }), "Escape did not end the program");
    });
    EXPECT_TRUE(std::filesystem::exists(folders.dataFolder + "dZarn.dat"));
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

// A dialog of this process with the given caption.
HWND findDialog(const char* wanted) {
    // "#32770" is the system's class for dialogs. The search covers the windows of other processes
    // too, so a match counts only if its process is this one.
    HWND found = FindWindowA("#32770", wanted);
    DWORD process = 0;
    if (found != nullptr) GetWindowThreadProcessId(found, &process);
    return process == GetCurrentProcessId() ? found : nullptr;
}

TEST_F(Win32MainWindowTest, AboutIsModalAndNamesTheSystem) {
    run([&](HWND main) {
        press(main, kAboutButton);
        HWND about = nullptr;
        // The dialog can be found while it is being made; it shows once its controls
        // are filled.
        check(waitFor([&] {
                  about = findDialog("About Zarn");
                  return about != nullptr && IsWindowVisible(about);
              }),
              "no about dialog");
        if (about == nullptr) return;
        check(GetWindow(about, GW_OWNER) == main, "the about dialog is not owned by the window");
        check(IsWindowEnabled(main) == FALSE, "the main window takes commands under it");
        check(itemText(about, kAboutVersionText) == "Zarn 1.5", "no version");
        check(itemText(about, kAboutSystemText).starts_with("Running on Microsoft Windows"),
              "no system name: " + itemText(about, kAboutSystemText));
        screenshot(about, "about-dialog");
        checkFits(about, aboutDialogTable());
        press(about, kAboutOk);
        check(waitFor([&] { return !IsWindow(about); }), "the about dialog did not close");
    });
}

TEST_F(Win32MainWindowTest, DescriptionNoticeShowsItsLines) {
    notice.mode = NoticeMode::TextView;
    notice.line1 = "first line\nsecond line";
    std::string shown;
    bool linesHidden = false;
    // run does not return until the notice is closed, so a second thread, started beforehand, has
    // to read and answer it. What it stored is read after the join.
    std::thread driver([&] {
        HWND view = nullptr;
        waitFor([&] {
            view = findDialog("Zarn 1.5");
            return view != nullptr && IsWindowVisible(GetDlgItem(view, kNoticeTextView));
        });
        if (view == nullptr) return;
        shown = itemText(view, kNoticeTextView);
        linesHidden = IsWindowVisible(GetDlgItem(view, kNoticeLine1)) == FALSE;
        screenshot(view, "notice-description");
        answer(view, kNoticeContinue);
    });
    ui.notices().run(notice);
    driver.join();
    // The line break "\n" arrives as "\r\n", the form a multi-line edit control needs to break a
    // line.
    EXPECT_EQ(shown, "first line\r\nsecond line");
    EXPECT_TRUE(linesHidden);
    EXPECT_EQ(notice.answer, NoticeAnswer::Continue);
}

TEST_F(Win32MainWindowTest, BatchNoticeHasNoOwnerAndClosesByItself) {
    notice.line2 = "Finished";
    notice.autoCloseSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    ui.notices().run(notice);
    EXPECT_EQ(notice.answer, NoticeAnswer::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // After the run the closing time and the text are cleared while the answer stays readable, so
    // a notice used again needs its fields set anew.
    EXPECT_EQ(notice.autoCloseSeconds, 0u);
    EXPECT_TRUE(notice.line2.empty());
}

}  // namespace
}  // namespace zarn::ui::win32
