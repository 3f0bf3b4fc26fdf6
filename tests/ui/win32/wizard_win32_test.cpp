/*
 * Runs the real wizard and main window on the test's thread while a driver thread plays the user.
 * Each test hands its script to the fixture's run, which waits for the sheet, runs the script,
 * then cancels the main window so that the message loop ends. Scripts report through check, and
 * the test's thread reads the outcome after joining the driver. Sets to join or rebuild are made
 * beforehand by makeSet. Since the windows change on the other thread, scripts post what may open
 * or close one and then wait for the effect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/input_inspection.h"
#include "engine/worker.h"
#include "persist/settings_file.h"
#include "planning/size_planner.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/win32_ui.h"
#include "ui/win32/wizard_entry.h"
#include "ui/wizard_table.h"

namespace zarn::ui::win32 {
namespace {

using namespace std::chrono_literals;
using zarn::testing::FailingPlatform;
using zarn::testing::TempFolder;

// The wizard buttons of a property sheet.
constexpr int kSheetNextButton = 0x3024;
constexpr int kSheetFinishButton = 0x3025;

// A visible dialog window of this process that answers the property sheet's question
// for its current page.
HWND findSheet() {
    // The callback captures nothing, as it must convert to a plain function pointer, so the result
    // travels through the message parameter. EnumWindows returns only after its last callback, so
    // the local outlives its use.
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char className[64] = {};
            GetClassNameA(window, className, sizeof(className));
            // The process is checked before a message is sent, so that windows of other programs,
            // which might be slow to answer, are not asked. The class name alone is not enough:
            // notices share it with the sheet.
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
                std::string(className) != "#32770") {
                return TRUE;
            }
            if (SendMessageA(window, PSM_GETCURRENTPAGEHWND, 0, 0) == 0) return TRUE;
            reinterpret_cast<Search*>(parameter)->found = window;
            // FALSE ends the enumeration, so the first match wins.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Waits until the sheet shows the page that holds the control.
HWND waitForPage(HWND sheet, int id) {
    // The page is asked for at each poll, because the sheet puts another window in its place when
    // it turns.
    HWND page = nullptr;
    waitFor([&] {
        page = currentPage(sheet);
        return page != nullptr && GetDlgItem(page, id) != nullptr && IsWindowVisible(page);
    });
    // After a timeout the variable still holds the last page seen. The control is looked up once
    // more so that a wrong page comes back as null.
    return page != nullptr && GetDlgItem(page, id) != nullptr ? page : nullptr;
}

// A missing, hidden or disabled button all give false, so a test that a button is not offered
// passes for each of these.
bool buttonEnabled(HWND sheet, int id) {
    HWND button = GetDlgItem(sheet, id);
    return button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button);
}

// Posted, so the driver goes on at once. A sent message would hold it until the sheet had handled
// the press, and a notice opened meanwhile could not be closed by the driver.
void pressSheetButton(HWND sheet, int button) {
    PostMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

// A click as the mouse makes it: an auto radio button selects itself and clears the
// others of its group before its page hears of it.
void click(HWND page, int id) {
    // The message is sent, so the page has handled the click when this returns and its effects can
    // be checked without waiting.
    SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

// A file dragged from the shell and dropped on the window.
void dropFile(HWND window, const std::string& path) {
    // The block holds the header, the path and two zero bytes, one to end the path and one to end
    // the list. GHND zeroes the memory, so only the path is copied: with the 20-byte header a path
    // of 10 characters takes 32 bytes.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the distance from the start of the block to the first path, not a pointer. fWide
    // FALSE marks the path as single-byte text.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size());
    GlobalUnlock(memory);
    // The message is handled later, so the block is not freed here; the receiving window still
    // needs it.
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// A visible dialog of this process that the test holds to be the one, waited for; null if
// none came.
HWND waitForOwnDialog(const std::function<bool(HWND)>& isTheOne) {
    HWND found = nullptr;
    waitFor([&] {
        // Cleared at each poll, so a dialog that has closed since the last one is not returned.
        // The walk does not stop at a match: of several, the last one wins.
        found = nullptr;
        for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window != nullptr;
             window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // The caller's test comes last, so it is asked only about visible dialogs of this
            // process.
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && isTheOne(window)) {
                found = window;
            }
        }
        return found != nullptr;
    });
    return found;
}

// The open notice that shows a report in its text view.
HWND findReport() {
    return waitForOwnDialog([](HWND window) {
        // A notice may hold the text view and keep it hidden, so being visible is what marks a
        // report.
        HWND view = GetDlgItem(window, kNoticeTextView);
        return view != nullptr && IsWindowVisible(view);
    });
}

HWND findNotice(const std::string& line2) {
    return waitForOwnDialog([&](HWND window) {
        // itemText gives an empty string for a missing control, so the control is looked up first;
        // otherwise an empty line2 would match dialogs without that line.
        return GetDlgItem(window, kNoticeLine2) != nullptr &&
               itemText(window, kNoticeLine2) == line2;
    });
}

// The program as a user meets it with the wizard on: the main window's start opens the
// real property sheet, which a driver thread works as a user would while this thread
// runs the message loop.
class Win32WizardTest : public ::testing::Test {
protected:
    Win32WizardTest() {
        settings.wizardAtStart = 1;
        settings.destinationKind = DestinationKind::Folder;
        folders.programFolder = temp.file("");
        folders.dataFolder = temp.file("");
        source = temp.file("film.mkv");
        // The size decides the segment counts. At 1399 KB, 1432576 bytes, two segments have room
        // for it; two of 1024 KB hold 2097152 bytes, 2848 too few, so a third is needed.
        zarn::testing::writeBytes(source, zarn::testing::patternBytes(2100000, 3));
    }

    // The driver starts first because runMainWindow keeps this thread until the main window ends.
    // The script runs on the driver thread and must leave the wizard closed, since the main window
    // is awaited right after it.
    void run(const std::function<void(HWND sheet)>& drive) {
        std::thread driver([&] {
            HWND sheet = nullptr;
            if (!waitFor([&] { return (sheet = findSheet()) != nullptr; })) {
                failure = "the wizard did not open";
            } else {
                // Also passes when there is no main window yet: a null handle is not visible.
                check(!IsWindowVisible(FindWindowA(kMainWindowClass, nullptr)),
                      "the main window is shown with the wizard");
                drive(sheet);
            }
            HWND main = nullptr;
            check(waitFor([&] {
                      main = FindWindowA(kMainWindowClass, nullptr);
                      return main != nullptr && IsWindowVisible(main);
                  }),
                  "the main window did not come back");
            // Done after a failed script too, and even if the window stayed hidden: without the
            // Cancel the message loop would not end and the join below would not be reached.
            if (main != nullptr) {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(kCancelButton, BN_CLICKED), 0);
            }
        });
        // Answers false with an empty output for every index, which stands for a start without
        // arguments.
        const ArgumentReader noArguments = [](std::uint32_t, std::string& output) {
            output.clear();
            return false;
        };
        // Wizard and main window share this context, so a job set up in the one runs in the other,
        // and the tests can read job and settings once run is back.
        const JobContext context{platform, ui.notices(), notice, job, settings, options};
        const std::unique_ptr<WizardRunner> wizard = makeWin32Wizard(context, folders, noArguments);
        const bool ran = ui.runMainWindow(context, folders, noArguments, wizard.get());
        // The join must come before failure is read, as the driver writes it without a lock. The
        // checks below do not leave the function early.
        driver.join();
        EXPECT_TRUE(ran);
        EXPECT_EQ(failure, "");
    }

    void check(bool condition, const std::string& what) {
        // The first failure is kept, since later ones often follow from it. The script is not
        // stopped: it must return by itself where going on makes no sense.
        if (!condition && failure.empty()) failure = what;
    }

    // Splits the source into a set in folder\film without any window, as a batch run
    // does, with that many recovery volumes; the path of its second segment.
    std::string makeSet(const std::string& folder, std::uint32_t volumes = 0) {
        // Notices, job and settings are local, so the fixture's own records are untouched when the
        // wizard starts. Only the platform and the options are shared.
        zarn::testing::ScriptedNotices quiet;
        NoticeState setNotice;
        JobRecord setJob;
        SettingsRecord setSettings;
        setSettings.recoveryVolumes = volumes;
        JobContext context{platform, quiet, setNotice, setJob, setSettings, options};
        std::filesystem::create_directories(folder);
        setJob.inputPath = source;
        setJob.outputFolder = folder;
        // Inspection comes after the input path is set and before the planning, which takes the
        // file size from the job.
        inspectInput(context, nullptr);
        setJob.segmentSizeKB = 1024;
        const SizePlan plan = planFromSize(setJob.fileSize, 1024, 1024);
        setJob.segmentSizeKB = plan.segmentSizeKB;
        setJob.segmentCount = plan.segmentCount;
        // Armed last, when input, folder and plan all stand, and then run on the calling thread.
        setJob.setPhase(JobPhase::Armed);
        runJob(context, nullptr);
        // The path is put together, not looked up, so a caller that depends on the file has to
        // check that it exists. The folder film is named after film.mkv.
        return folder + "\\film\\film0002.zrn";
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempFolder temp;
    FailingPlatform platform;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;
    Win32Ui ui{GetModuleHandleA(nullptr)};
    std::string source;
    // Empty means that all checks held. The driver writes it, and the test's thread reads it only
    // after the join.
    std::string failure;
};

// Walks through all four pages of a split. Each page is recognised by a control on it, and a page
// that does not come ends the script, as the later steps would act on a null window.
TEST_F(Win32WizardTest, SplitsFromTheFirstPageToFinish) {
    const std::string out = temp.file("out");
    run([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        check(!buttonEnabled(sheet, kSheetNextButton), "Next is offered without a file");
        dropFile(page, source);
        // The drop is posted, so Next is polled for. Once it is on, the file has been taken and
        // the field can be read at once.
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the dropped file brought no Next");
        check(itemText(page, kFileField) == source, "the file field does not show the file");
        pressSheetButton(sheet, PSBTN_NEXT);

        page = waitForPage(sheet, method_page::kDivideChoice);
        check(page != nullptr, "no method page");
        if (page == nullptr) return;
        check(itemText(page, kSizeField) == "900", "the method page did not start with 900");
        // "Divide by number" takes the count as typed.
        click(page, method_page::kDivideChoice);
        // Three BackSpaces clear up to three characters before 12 is typed; a longer count would
        // leave a rest in front of it.
        typeAtEnd(page, kCountField, "\b\b\b12");
        check(itemText(page, kCountField) == "12",
              "the typed count shows as " + itemText(page, kCountField));
        // Choosing a ready-made size must replace the typed 12 with a planned count: 2100000 bytes
        // in segments of 1399 KB make 2.
        click(page, 1103);
        check(IsDlgButtonChecked(page, 1103) == BST_CHECKED, "Floppy is not selected");
        check(IsDlgButtonChecked(page, 1102) == BST_UNCHECKED, "EMail is still selected");
        check(itemText(page, kSizeField) == "1399", "the Floppy size is not shown");
        check(itemText(page, kCountField) == "2", "the count was not planned");
        screenshot(sheet, "wizard-method-page");
        // clippedTexts pairs controls by position, so the page must be given together with its own
        // table.
        check(clippedTexts(page, wizardPageTable(kMethodPage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kMethodPage)));
        pressSheetButton(sheet, PSBTN_NEXT);

        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "no destination page");
        if (page == nullptr) return;
        // The choice is made before the folder is set, and the click returns only after the page
        // has switched the output field on.
        click(page, destination_page::kSelectedFolderChoice);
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
        check(waitFor([&] { return buttonEnabled(sheet, kSheetFinishButton); }),
              "the options page offers no Finish");
        check(IsDlgButtonChecked(page, options_page::kUseZarnChoice) == BST_CHECKED,
              "Use Zarn is not selected");
        check(caption(sheet) == "Options", "the sheet's caption is " + caption(sheet));
        screenshot(sheet, "wizard-options-page");
        check(clippedTexts(page, wizardPageTable(kOptionsPage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kOptionsPage)));
        pressSheetButton(sheet, PSBTN_FINISH);

        // The sheet has to be gone before the notice is looked for, because the job runs in the
        // main window. The owner of the notice confirms that below.
        check(waitFor([&] { return !IsWindow(sheet); }), "Finish did not close the wizard");
        HWND finished = findNotice("Finished");
        check(finished != nullptr, "the job did not finish in the main window");
        if (finished != nullptr) {
            check(GetWindow(finished, GW_OWNER) == FindWindowA(kMainWindowClass, nullptr),
                  "the notice is not the main window's");
            // The notice is closed and awaited here, so that run posts the main window's Cancel
            // only when no notice stands before it.
            PostMessageA(finished, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
            waitFor([&] { return !IsWindow(finished); });
        }
    });
    // Read after run, when the job and both windows are done. The missing third file confirms the
    // two segments planned on the method page.
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0001.zrn"));
    EXPECT_TRUE(std::filesystem::exists(out + "\\film0002.zrn"));
    EXPECT_FALSE(std::filesystem::exists(out + "\\film0003.zrn"));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// A join skips the method page both ways: the sheet is sent to the page it needs.
TEST_F(Win32WizardTest, JoinsASetFromTheFirstPageToFinish) {
    // The second segment is dropped instead of the first, so the wizard has to find the rest of
    // the set from it.
    const std::string segment = makeSet(temp.file("set"));
    // Asserted before the driver thread exists, so leaving the test here leaves no thread behind.
    ASSERT_TRUE(std::filesystem::exists(segment));
    const std::string out = temp.file("joined");
    run([&](HWND sheet) {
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
        check(IsWindowEnabled(GetDlgItem(page, destination_page::kRemovableMediaBox)) == FALSE,
              "the removable-media box is on in a join");
        // The way back and forth again shows the skip in both directions. waitForPage takes only a
        // page holding the named control, so a stop at one without it runs into the time limit.
        pressSheetButton(sheet, PSBTN_BACK);
        check(waitForPage(sheet, file_page::kCloseWizardButton) != nullptr,
              "Back did not go to the file page");
        pressSheetButton(sheet, PSBTN_NEXT);
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Next did not go to the destination page again");
        if (page == nullptr) return;
        click(page, destination_page::kSelectedFolderChoice);
        SetDlgItemTextA(page, kOutputField, out.c_str());
        pressSheetButton(sheet, PSBTN_NEXT);
        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        check(IsWindowEnabled(GetDlgItem(page, options_page::kUseZarnChoice)) == FALSE,
              "the rebuild method is offered in a join");
        check(waitFor([&] { return buttonEnabled(sheet, kSheetFinishButton); }),
              "the options page offers no Finish");
        pressSheetButton(sheet, PSBTN_FINISH);
        HWND finished = findNotice("Finished");
        check(finished != nullptr, "the join did not finish in the main window");
        if (finished != nullptr) {
            PostMessageA(finished, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
            waitFor([&] { return !IsWindow(finished); });
        }
    });
    // The joined file must match the source byte for byte, under its former name.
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
    // The control's font is selected for measuring and the old one put back before the context is
    // released.
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // With DT_CALCRECT nothing is drawn; the bottom of the box grows to the wrapped height.
    // DT_NOPREFIX measures an ampersand as a character. At a font height of 13 a bottom of 39
    // gives 3 lines.
    RECT box{0, 0, client.right, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // A height of zero, when the metrics could not be read, gives 0 lines instead of a division by
    // zero.
    return metrics.tmHeight > 0 ? static_cast<int>(box.bottom / metrics.tmHeight) : 0;
}

// The first page's paragraph is three lines broken by hand for the font the page was drawn
// with. Whatever the font in use, every word of it shows, in its order, each line within
// its box, and the boxes stand where the table puts them.
TEST_F(Win32WizardTest, TheFirstPageShowsEveryWordOfItsParagraph) {
    const auto wordsOf = [](const std::string& text) {
        std::string words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words += (words.empty() ? "" : " ") + word;
        return words;
    };
    const DialogTable& table = wizardPageTable(kFilePage);
    run([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        std::vector<HWND> children;
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            children.push_back(child);
        }
        check(children.size() == table.controls.size(), "the page does not match its table");
        // The loop below pairs window and table entry by index, so it may run only when both
        // counts agree.
        if (children.size() != table.controls.size()) return;
        std::string expected;
        std::string shown;
        for (std::size_t i = 0; i < table.controls.size(); ++i) {
            const Control& line = table.controls[i];
            // The last line carries no mark of its own and is known by the one before it: with
            // marks on entries 0 and 1 only, entries 0, 1 and 2 form the paragraph. The test of i
            // keeps the first entry from looking before the table.
            const bool inParagraph =
                (line.style & kStyleLineGoesOn) != 0 ||
                (i > 0 && (table.controls[i - 1].style & kStyleLineGoesOn) != 0);
            if (!inParagraph) continue;
            expected += std::string(line.caption) + " ";
            const std::string text = caption(children[i]);
            shown += text + " ";
            const TextRoom room = textRoom(children[i], ControlKind::StaticText);
            // The measured fit is asked only of lines that go on. The last line of the paragraph
            // is held to the wrap check alone.
            check(room.needed <= room.available || (line.style & kStyleLineGoesOn) == 0,
                  "the line \"" + text + "\" needs " + std::to_string(room.needed) + " of " +
                      std::to_string(room.available));
            // Wrapped as the control wraps its words, the line stays on its one line.
            check(wrappedLines(children[i]) == 1, "the line \"" + text + "\" wraps");
            // The table's units are scaled by the page's font and the window is brought into page
            // coordinates, so both are pixels from the same corner. The right edge is left out, so
            // a line may differ in width.
            RECT box{line.x, line.y, line.x + line.width, line.y + line.height};
            MapDialogRect(page, &box);
            RECT placed{};
            GetWindowRect(children[i], &placed);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&placed), 2);
            check(placed.left == box.left && placed.top == box.top && placed.bottom == box.bottom,
                  "the line \"" + text + "\" moved");
        }
        // Without this check a table with no marked line would pass, as two empty texts are equal.
        check(!expected.empty(), "the page has no paragraph");
        check(wordsOf(shown) == wordsOf(expected), "the paragraph shows \"" + shown + "\"");
        screenshot(sheet, "wizard-file-page-paragraph");
        // No job runs here, so Cancel closes the sheet, and run then finds the main window.
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
}

TEST_F(Win32WizardTest, CloseWizardSavesTheSettingAndShowsTheMainWindow) {
    run([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        check(itemText(page, file_page::kTitleText) == "Welcome To Zarn!", "no welcome line");
        // A wizard-style sheet shows the title of its page in the caption bar.
        check(caption(sheet) == "Select File", "the sheet's caption is " + caption(sheet));
        screenshot(sheet, "wizard-file-page");
        check(clippedTexts(page, wizardPageTable(kFilePage)).empty(),
              "clipped: " + clippedTexts(page, wizardPageTable(kFilePage)));
        // The message carries the button's handle, as a real click does. It is posted because
        // handling it closes the sheet that holds the page.
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(file_page::kCloseWizardButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, file_page::kCloseWizardButton)));
        check(waitFor([&] { return !IsWindow(sheet); }), "Close Wizard did not close it");
        check(waitFor([&] { return IsWindowVisible(FindWindowA(kMainWindowClass, nullptr)); }),
              "the main window did not come back");
        // Written before the main window's Cancel writes it again.
        const std::string file = folders.dataFolder + kSettingsFileName;
        check(std::filesystem::exists(file), "Close Wizard did not save the settings");
        const std::vector<std::uint8_t> bytes = zarn::testing::readBytes(file);
        // The length is compared first, so byte 8 is read only from a file of full size; 0 there
        // means the wizard is off at the next start.
        check(bytes.size() == kSettingsFileSize && bytes[8] == 0,
              "the saved settings keep the wizard on");
    });
    // The constructor set wizardAtStart to 1, so 0 shows that the wizard changed the shared
    // record. Idle shows that closing it started no job.
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(settings.wizardAtStart, 0u);
}

// A set whose segment 1 is lost, dropped on the file page, is rebuilt there as a job: the
// page shows what it does and its bar while Next is off; the sheet's Cancel stops it and
// the wizard stays; dropped again it is rebuilt, the report is the sheet's, and Next goes on.
TEST_F(Win32WizardTest, ALostFirstSegmentIsRebuiltOnTheFilePageAndCancelStopsIt) {
    // One recovery volume is made for the one segment that is then removed. Its bytes are kept
    // first, to compare the rebuilt file with them at the end.
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set") + "\\film\\film0001.zrn";
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    // Declared outside the script because the driver fills it and the test's thread examines it
    // after run.
    std::string report;
    run([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Set before the drop: the rebuild then stands still at segment 3 for as long as the page
        // is examined. Otherwise it could end before the checks below.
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
        // The stop must have arrived before the reads are released. In the other order the rebuild
        // could finish first and leave a whole segment 1.
        check(waitFor([&] { return job.stopRequested.load(); }), "Cancel did not stop the job");
        platform.releaseReads();
        // The hidden bar is the sign that the stopped job has ended; only then do the checks of
        // the disk and the buttons mean anything.
        check(waitFor([&] {
                  return IsWindowVisible(GetDlgItem(page, file_page::kProgressBar)) == FALSE;
              }),
              "the stopped rebuild did not end");
        // A live handle is not enough: findSheet also confirms that the sheet is still visible and
        // has a page.
        check(IsWindow(sheet) != FALSE && findSheet() == sheet,
              "Cancel closed the wizard during the rebuild");
        check(!std::filesystem::exists(first), "a stopped rebuild left segment 1");
        check(IsWindowEnabled(GetDlgItem(page, file_page::kChooseButton)) != FALSE,
              "Choose stays off");

        // The same drop again, now with the reads released, so the job runs through to its report.
        dropFile(page, segment);
        HWND view = findReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        report = itemText(view, kNoticeTextView);
        check(GetWindow(view, GW_OWNER) == sheet, "the report is not the wizard's");
        PostMessageA(view, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
        // The report must be gone before Next is tried, since the set is loaded only after it
        // closes.
        waitFor([&] { return !IsWindow(view); });
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the rebuilt set brought no Next");
        pressSheetButton(sheet, PSBTN_NEXT);
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "Next did not go to the destination page");
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
    EXPECT_NE(report.find("Rebuilt from the recovery volumes: film0001.zrn"), std::string::npos)
        << report;
    // The rebuilt segment must equal the removed one in every byte, not only exist.
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

// Next pressed for a typed set whose segment 1 is lost starts the rebuild; once its report
// is closed and the set loads, the wizard goes on to the destination page by itself.
TEST_F(Win32WizardTest, ARebuildStartedByNextGoesOnOnceTheSetLoads) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set") + "\\film\\film0001.zrn";
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    run([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // The path is put into the field without a drop, so Next comes on while segment 1 is still
        // missing and the rebuild waits for the press.
        SetDlgItemTextA(page, file_page::kFileField, segment.c_str());
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the typed path brought no Next");
        pressSheetButton(sheet, PSBTN_NEXT);
        HWND view = findReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        // The same window handle shows that the wizard still stands on the page it started from
        // while the report is open.
        check(waitForPage(sheet, file_page::kCloseWizardButton) == page,
              "the wizard left the file page before the rebuild ended");
        PostMessageA(view, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
        // Next is not pressed a second time, so the turn to the destination page has to come from
        // the wizard itself.
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "the rebuilt set did not go on to the destination page");
        screenshot(sheet, "wizard-after-rebuild");
        // Cancelled before any output is chosen, so the rebuild is the only work done and its
        // segment is what remains to compare.
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

}  // namespace
}  // namespace zarn::ui::win32
