/*
 * Works the wizard's property sheet from its first page onwards and checks what its controls show,
 * which files are left on disk and what the job and the settings hold afterwards. Each test hands
 * runWizard a lambda that gets the sheet's window, and looks at the results once runWizard has
 * returned. A page is recognised by waiting for a control that belongs to it, and a missing page
 * or report ends the lambda early, since the steps after it would have no window to work on. Where
 * a job has to be looked at halfway, reads of one segment are held back and released later.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "persist/settings_file.h"
#include "support/temp_folder.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/win32_window_fixture.h"
#include "ui/wizard_table.h"

namespace zarn::ui::win32 {
namespace {

// The program as a user meets it with the wizard on: the main window's start opens the
// real property sheet, which a driver thread works as a user would while this thread
// runs the message loop.
class Win32WizardTest : public Win32WindowTest {
protected:
    // Set in the constructor so that it holds before a test body calls runWizard and the main
    // window starts. One test below expects Close Wizard to turn it back to 0.
    Win32WizardTest() { settings.wizardAtStart = 1; }
};

// A split through all four pages. The method page is changed twice on the way, and the files
// written at the end show which of the choices the job really used.
TEST_F(Win32WizardTest, SplitsFromTheFirstPageToFinish) {
    const std::string out = temp.file("out");
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Next has to be off before the drop; otherwise the wait below would succeed at once and
        // say nothing about the dropped file.
        check(!buttonEnabled(sheet, kSheetNextButton), "Next is offered without a file");
        dropFile(page, source);
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the dropped file brought no Next");
        check(itemText(page, kFileField) == source, "the file field does not show the file");
        pressSheetButton(sheet, PSBTN_NEXT);

        // Each page of a property sheet is a dialog window of its own, so the handle is fetched
        // again after every turn; ids looked up in the old page would not find the new page's
        // controls.
        page = waitForPage(sheet, method_page::kDivideChoice);
        check(page != nullptr, "no method page");
        if (page == nullptr) return;
        // Read before any choice is clicked, because the choices below change the size.
        check(itemText(page, kSizeField) == "900", "the method page did not start with 900");
        // "Divide by number" takes the count as typed.
        clickButton(page, method_page::kDivideChoice);
        // The three backspaces remove up to three characters that already stand in the field, so a
        // planned count such as 3 gives way to 12. Without them the field would show 312.
        typeAtEnd(page, kCountField, "\b\b\b12");
        check(itemText(page, kCountField) == "12",
              "the typed count shows as " + itemText(page, kCountField));
        // A preset chosen after a typed count has to win: the size becomes 1399 and the 12 typed
        // above is replaced by a planned count of 2. The preset chosen before must lose its mark,
        // as the choices exclude each other.
        clickButton(page, 1103);
        check(IsDlgButtonChecked(page, 1103) == BST_CHECKED, "Floppy is not selected");
        check(IsDlgButtonChecked(page, 1102) == BST_UNCHECKED, "EMail is still selected");
        check(itemText(page, kSizeField) == "1399", "the Floppy size is not shown");
        check(itemText(page, kCountField) == "2", "the count was not planned");
        screenshot(sheet, "wizard-method-page");
        // An empty result means that no text of the page is cut off; otherwise the result goes
        // into the failure message. The page's own table is passed along with its window.
        check(clippedTexts(page, wizardPageTable(kMethodPage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kMethodPage)));
        pressSheetButton(sheet, PSBTN_NEXT);

        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "no destination page");
        if (page == nullptr) return;
        clickButton(page, destination_page::kSelectedFolderChoice);
        // Checked before the text is set, because SetDlgItemTextA changes a disabled field as well
        // and the test would go on without noticing that the choice had no effect.
        check(IsWindowEnabled(GetDlgItem(page, kOutputField)) != FALSE,
              "the output field is off for a selected folder");
        SetDlgItemTextA(page, kOutputField, out.c_str());
        screenshot(sheet, "wizard-destination-page");
        check(clippedTexts(page, wizardPageTable(kDestinationPage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kDestinationPage)));
        pressSheetButton(sheet, PSBTN_NEXT);

        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        // Waited for rather than read once, as the button may change a little after the page
        // itself can be found.
        check(waitFor([&] { return buttonEnabled(sheet, kSheetFinishButton); }),
              "the options page offers no Finish");
        check(IsDlgButtonChecked(page, options_page::kUseZarnChoice) == BST_CHECKED,
              "Use Zarn is not selected");
        check(caption(sheet) == "Options", "the sheet's caption is " + caption(sheet));
        screenshot(sheet, "wizard-options-page");
        check(clippedTexts(page, wizardPageTable(kOptionsPage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kOptionsPage)));
        pressSheetButton(sheet, PSBTN_FINISH);

        // The sheet goes first and the job reports afterwards, so the two waits stand in this
        // order.
        check(waitFor([&] { return !IsWindow(sheet); }), "Finish did not close the wizard");
        HWND finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "the job did not finish in the main window");
        if (finished != nullptr) {
            // The owner shows where the job ran: by now the sheet is gone, and the notice has to
            // belong to the main window.
            check(GetWindow(finished, GW_OWNER) == FindWindowA(kMainWindowClass, nullptr),
                  "the notice is not the main window's");
            // Posted, not sent, so this thread does not block inside the notice's handling of the
            // click. The wait after it lets the notice go before the lambda ends.
            PostMessageA(finished, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
            waitFor([&] { return !IsWindow(finished); });
        }
    });
    // Two segments match the count of 2 planned for the size 1399. A film0003.zrn would mean that
    // the job used another plan, such as the 12 typed earlier.
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0001.zrn"));
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0002.zrn"));
    EXPECT_FALSE(std::filesystem::exists(out + "\\film0003.zrn"));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// A join skips the method page both ways: the sheet is sent to the page it needs.
TEST_F(Win32WizardTest, JoinsASetFromTheFirstPageToFinish) {
    const std::string segment = makeSet(temp.file("set"));
    // Stops the test before the wizard opens if the set could not be made, so that a failed
    // preparation does not look like a failure of the wizard.
    ASSERT_TRUE(std::filesystem::exists(segment));
    const std::string out = temp.file("joined");
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        dropFile(page, segment);
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the dropped segment brought no Next");
        pressSheetButton(sheet, PSBTN_NEXT);
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Next did not go to the destination page");
        if (page == nullptr) return;
        // The page is the same one a split uses, but in a join this box has to be off.
        check(IsWindowEnabled(GetDlgItem(page, destination_page::kRemovableMediaBox)) == FALSE,
              "the removable-media box is on in a join");
        pressSheetButton(sheet, PSBTN_BACK);
        check(waitForPage(sheet, file_page::kCloseWizardButton) != nullptr,
              "Back did not go to the file page");
        pressSheetButton(sheet, PSBTN_NEXT);
        // Fetched again after going back and forth, so the steps below do not rely on the handle
        // from the first visit.
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Next did not go to the destination page again");
        if (page == nullptr) return;
        clickButton(page, destination_page::kSelectedFolderChoice);
        SetDlgItemTextA(page, kOutputField, out.c_str());
        pressSheetButton(sheet, PSBTN_NEXT);
        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        // The control is still there in a join, only disabled, which is why it can serve to
        // recognise the page just above.
        check(IsWindowEnabled(GetDlgItem(page, options_page::kUseZarnChoice)) == FALSE,
              "the rebuild method is offered in a join");
        check(waitFor([&] { return buttonEnabled(sheet, kSheetFinishButton); }),
              "the options page offers no Finish");
        pressSheetButton(sheet, PSBTN_FINISH);
        HWND finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "the join did not finish in the main window");
        if (finished != nullptr) {
            PostMessageA(finished, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
            waitFor([&] { return !IsWindow(finished); });
        }
    });
    // Compared byte for byte with the source: a file that merely exists, or has the right size,
    // could still hold its segments in the wrong order.
    EXPECT_EQ(zarn::testing::readBytes(out + "\\film.mkv"), zarn::testing::readBytes(source));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// How many lines the control's text takes, wrapped at its width in its font as a static
// control wraps its words.
int wrappedLines(HWND control) {
    const std::string text = caption(control);
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    // A window's device context starts with the system font, so the control's own font is selected
    // first; otherwise the widths measured would not be those the control draws with.
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // With DT_CALCRECT nothing is drawn: the box keeps the client width as the limit for wrapping,
    // and its bottom grows to the height of the wrapped text. DT_NOPREFIX measures an ampersand as
    // a plain character.
    RECT box{0, 0, client.right, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The font belongs to the control, so the old one is put back before the context is released.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // Height of the text divided by the height of one line: a bottom of 26 with a line height of
    // 13 gives 2 lines. If the metrics could not be read the result is 0, which avoids a division
    // by zero and still fails the caller's test for exactly 1.
    return metrics.tmHeight > 0 ? static_cast<int>(box.bottom / metrics.tmHeight) : 0;
}

// The first page's paragraph is three lines broken by hand for the font the page was drawn
// with. Whatever the font in use, every word of it shows, in its order, each line within
// its box, and the boxes stand where the table puts them.
TEST_F(Win32WizardTest, TheFirstPageShowsEveryWordOfItsParagraph) {
    // Reduces a text to its words with one space between them, so "to  split " becomes "to split".
    // The comparison then depends on the words and their order, not on which line a word stands
    // in.
    const auto wordsOf = [](const std::string& text) {
        std::string words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words += (words.empty() ? "" : " ") + word;
        return words;
    };
    // The table is the expected side of the test: its captions, styles and positions are compared
    // with the live controls.
    const DialogTable& table = wizardPageTable(kFilePage);
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        std::vector<HWND> children;
        // GW_CHILD and GW_HWNDNEXT walk the controls in the order the dialog created them, so
        // child i is taken as the window of table entry i.
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            children.push_back(child);
        }
        // The loop below pairs the two lists by index, so a difference in size has to end the test
        // here, before a wrong pair or a missing child is used.
        check(children.size() == table.controls.size(), "the page does not match its table");
        if (children.size() != table.controls.size()) return;
        std::string expected;
        std::string shown;
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            const Control& line = table.controls[i];
            // The style marks a line that is continued by the next one, so the last line of the
            // paragraph does not carry it and is found through its predecessor. With marks on, on,
            // off, the first two lines match by their own style and the third by the second's. The
            // test for i > 0 keeps the first entry from looking before the table.
            const bool inParagraph =
                (line.style & kStyleLineGoesOn) != 0 ||
                (i > 0 && (table.controls[i - 1].style & kStyleLineGoesOn) != 0);
            if (!inParagraph) continue;
            expected += std::string(line.caption) + " ";
            const std::string text = caption(children[i]);
            shown += text + " ";
            const TextRoom room = textRoom(children[i], ControlKind::StaticText);
            // Only a line that goes on is held to its room here; the last line of the paragraph is
            // exempt and is covered by the wrapping check below.
            check(room.needed <= room.available || (line.style & kStyleLineGoesOn) == 0,
                  "the line \"" + text + "\" needs " + std::to_string(room.needed) + " of " +
                      std::to_string(room.available));
            // Wrapped as the control wraps its words, the line stays on its one line.
            check(wrappedLines(children[i]) == 1, "the line \"" + text + "\" wraps");
            // The table counts in dialog units, which depend on the page's font; MapDialogRect
            // turns them into the pixels this page uses.
            RECT box{line.x, line.y, line.x + line.width, line.y + line.height};
            MapDialogRect(page, &box);
            RECT placed{};
            GetWindowRect(children[i], &placed);
            // GetWindowRect answers in screen coordinates. The rectangle is mapped as its two
            // corner points into the page's client area, where the box from the table already is.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&placed), 2);
            // The right edge is left out of the comparison, so a line may have another width than
            // the table gives it, but not another place or height.
            check(placed.left == box.left && placed.top == box.top && placed.bottom == box.bottom,
                  "the line \"" + text + "\" moved");
        }
        // Without this check a table with no continued lines would leave both texts empty, and the
        // comparison of words would pass.
        check(!expected.empty(), "the page has no paragraph");
        check(wordsOf(shown) == wordsOf(expected), "the paragraph shows \"" + shown + "\"");
        screenshot(sheet, "wizard-file-page-paragraph");
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
}

// Leaving by the button has to show in three places: the file on disk, read while the main window
// is still open, the settings in memory, and the job, which must not have started.
TEST_F(Win32WizardTest, CloseWizardSavesTheSettingAndShowsTheMainWindow) {
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        check(itemText(page, file_page::kTitleText) == "Welcome To Zarn!", "no welcome line");
        // A wizard-style sheet shows the title of its page in the caption bar.
        check(caption(sheet) == "Select File", "the sheet's caption is " + caption(sheet));
        screenshot(sheet, "wizard-file-page");
        check(clippedTexts(page, wizardPageTable(kFilePage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kFilePage)));
        // Carries the button's handle as a real click notification does, and is posted so that
        // this thread is free to watch the sheet close.
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(file_page::kCloseWizardButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, file_page::kCloseWizardButton)));
        check(waitFor([&] { return !IsWindow(sheet); }), "Close Wizard did not close it");
        // FindWindowA finds a hidden window too, so its visibility is what tells that the main
        // window came back.
        check(waitFor([&] { return IsWindowVisible(FindWindowA(kMainWindowClass, nullptr)); }),
              "the main window did not come back");
        // Written before the main window's Cancel writes it again.
        const std::string file = folders.dataFolder + kSettingsFileName;
        check(std::filesystem::exists(file), "Close Wizard did not save the settings");
        const std::vector<std::uint8_t> bytes = zarn::testing::readBytes(file);
        // The size is compared first: if it is wrong, the second half is not evaluated and byte 8
        // of a file that may be too short is not read. That byte has to be 0 once the wizard is
        // off.
        check(bytes.size() == kSettingsFileSize && bytes[8] == 0,
              "the saved settings keep the wizard on");
    });
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(settings.wizardAtStart, 0u);
}

// A set whose segment 1 is lost, dropped on the file page, is rebuilt there as a job: the
// page shows what it does and its bar while Next is off; the sheet's Cancel stops it and
// the wizard stays; dropped again it is rebuilt, the report is the sheet's, and Next goes on.
TEST_F(Win32WizardTest, ALostFirstSegmentIsRebuiltOnTheFilePageAndCancelStopsIt) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set") + "\\film\\film0001.zrn";
    // Read before the segment is removed, to compare the rebuilt one with it at the end.
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    std::string report;
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Has to come before the drop, or the rebuild could get past film0003.zrn before the
        // checks begin. While the read is held the job stays under way, so the page can be
        // examined without racing against its end.
        platform.holdReads("film0003.zrn");
        dropFile(page, segment);
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the rebuild read nothing");
        check(waitFor([&] {
                  return IsWindowVisible(GetDlgItem(page, file_page::kStatusText)) != FALSE &&
                         itemText(page, file_page::kStatusText) == "Checking segments";
              }),
              "the page shows no status");
        check(IsWindowVisible(GetDlgItem(page, file_page::kProgressBar)) != FALSE,
              "the page shows no bar");
        check(!buttonEnabled(sheet, kSheetNextButton), "Next is offered during the rebuild");
        check(IsWindowEnabled(GetDlgItem(page, file_page::kChooseButton)) == FALSE,
              "Choose is on during the rebuild");
        check(IsWindowEnabled(GetDlgItem(page, file_page::kCloseWizardButton)) == FALSE,
              "Close Wizard is on during the rebuild");
        screenshot(sheet, "wizard-file-page-rebuilding");
        check(clippedTexts(page, wizardPageTable(kFilePage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kFilePage)));
        pressSheetButton(sheet, PSBTN_CANCEL);
        // Waited for while the read is still held. If the reads were released first, the job could
        // run to its end before the stop reached it.
        check(waitFor([&] { return job.stopRequested.load(); }), "Cancel did not stop the job");
        platform.releaseReads();
        check(waitFor([&] {
                  return IsWindowVisible(GetDlgItem(page, file_page::kProgressBar)) == FALSE;
              }),
              "the stopped rebuild did not end");
        // Comparing the handle as well makes sure that this is the same sheet, not a new one
        // opened in its place.
        check(IsWindow(sheet) != FALSE && findSheet() == sheet,
              "Cancel closed the wizard during the rebuild");
        // Also the condition for the second half of the test: the drop below starts a rebuild only
        // because segment 1 is still lost.
        check(!std::filesystem::exists(first), "a stopped rebuild left segment 1");
        check(IsWindowEnabled(GetDlgItem(page, file_page::kChooseButton)) != FALSE,
              "Choose stays off");

        // Away from the middle of the screen, where a dialog of its own would open.
        SetWindowPos(sheet, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The reads are no longer held, so this second rebuild can run through to its report.
        dropFile(page, segment);
        HWND view = waitForReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        report = itemText(view, kNoticeTextView);
        check(GetWindow(view, GW_OWNER) == sheet, "the report is not the wizard's");
        RECT over{};
        RECT shown{};
        GetWindowRect(sheet, &over);
        GetWindowRect(view, &shown);
        const auto centre = [](const RECT& r) {
            return std::to_string((r.left + r.right) / 2) + "," +
                   std::to_string((r.top + r.bottom) / 2);
        };
        // The sum of two opposite edges is twice the centre, so a difference of 2 allows one pixel
        // and no half is lost in rounding. A sheet from 20 to 520 gives 540 and a report from 120
        // to 421 gives 541, which passes.
        check(std::abs((over.left + over.right) - (shown.left + shown.right)) <= 2 &&
                  std::abs((over.top + over.bottom) - (shown.top + shown.bottom)) <= 2,
              "the report is centred at " + centre(shown) + ", the wizard at " + centre(over));
        // A moment for the report to be drawn over the wizard it belongs to.
        Sleep(500);
        screenshot(sheet, "wizard-report-over-the-sheet");
        PostMessageA(view, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
        waitFor([&] { return !IsWindow(view); });
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the rebuilt set brought no Next");
        pressSheetButton(sheet, PSBTN_NEXT);
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "Next did not go to the destination page");
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
    // The text was copied from the view while it was open. If the lambda ended early it is still
    // empty, and this expectation fails too.
    EXPECT_NE(report.find("Rebuilt from the recovery volumes: film0001.zrn"), std::string::npos)
        << report;
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

// Next pressed for a typed set whose segment 1 is lost starts the rebuild; once its report
// is closed and the set loads, the wizard goes on to the destination page by itself.
TEST_F(Win32WizardTest, ARebuildStartedByNextGoesOnOnceTheSetLoads) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set") + "\\film\\film0001.zrn";
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        SetDlgItemTextA(page, file_page::kFileField, segment.c_str());
        // Next is offered for the path alone, although segment 1 is missing; the loss is dealt
        // with when Next is pressed.
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the typed path brought no Next");
        pressSheetButton(sheet, PSBTN_NEXT);
        HWND view = waitForReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        // Getting the same handle back while the report is open shows that the wizard still stands
        // on the file page and that Next has not turned it yet.
        check(waitForPage(sheet, file_page::kCloseWizardButton) == page,
              "the wizard left the file page before the rebuild ended");
        // Closing the report is the last thing done here before the page turns: Next is not
        // pressed again, so reaching the destination page shows that the first press was carried
        // on.
        PostMessageA(view, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "the rebuilt set did not go on to the destination page");
        screenshot(sheet, "wizard-after-rebuild");
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

}  // namespace
}  // namespace zarn::ui::win32
