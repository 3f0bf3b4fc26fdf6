// Zarn.exe's main window under real keyboard and mouse input, sent through the X server
// that Wine draws on: what a key, a click or a focus change really does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_real_input.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/win32_window_fixture.h"
#include "ui/wizard_table.h"

namespace zarn::ui::win32 {
namespace {

using namespace std::chrono_literals;

class Win32MainWindowRealInputTest : public Win32RealInputTest {};

TEST_F(Win32MainWindowRealInputTest, NumbersTypedKeyByKeyStayAsTyped) {
    run([&](HWND main) {
        load(main);
        const struct {
            int field;
            const char* typed;
        } cases[] = {{kCountField, "1234"}, {kSizeField, "65000"}, {kCountField, "3"}};
        for (const auto& typing : cases) {
            check(realTypeInto(main, typing.field, typing.typed), "could not type");
            check(waitFor([&] { return itemText(main, typing.field) == typing.typed; }, 10s),
                  std::string("typed ") + typing.typed + ", the field shows " +
                      itemText(main, typing.field));
        }
    });
}

// With "Named Folder" chosen, a folder typed into the output field stays as typed; the
// folder named after the source is put behind it once the field is left.
TEST_F(Win32MainWindowRealInputTest, ANamedFolderIsAppliedWhenTheOutputFieldIsLeft) {
    run([&](HWND main) {
        load(main);
        HWND list = GetDlgItem(main, kDestinationList);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(DestinationKind::NamedFolder), 0);
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(kDestinationList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        check(waitFor([&] { return itemText(main, kOutputField).ends_with("\\film"); }),
              "the named folder was not applied on choosing it");
        const std::string typed = temp.file("typed");
        check(realTypeInto(main, kOutputField, typed), "could not type");
        check(waitFor([&] { return itemText(main, kOutputField) == typed; }, 10s),
              "typed " + typed + ", the field shows " + itemText(main, kOutputField));
        realKey("Tab");
        check(waitFor([&] { return itemText(main, kOutputField) == typed + "\\film"; }, 10s),
              "leaving the field did not apply the named folder: " + itemText(main, kOutputField));
    });
}

// Typing a path and then clicking a control at once: the press takes the focus from the
// file field, which loads the same file again, and the click still does what it should,
// with no wait for that load.
TEST_F(Win32MainWindowRealInputTest, AClickThatTakesTheFocusFromTheFileFieldIsNotLost) {
    const std::string desktop = temp.file("desk");
    std::filesystem::create_directories(desktop);
    platform.setPlaces({.desktopFolder = desktop});
    run([&](HWND main) {
        // Wine takes the keys after the driver has sent them; the click comes once the
        // field shows the whole path, and the load on leaving the field is not waited for.
        // The field is emptied first: under Wine, Ctrl+A left part of this long path in it.
        const auto typePath = [&](const std::string& path) {
            SetDlgItemTextA(main, kFileField, "");
            check(realTypeInto(main, kFileField, path), "could not type the path");
            check(waitFor([&] { return itemText(main, kFileField) == path; }, 30s),
                  "the typed path did not arrive: " + itemText(main, kFileField));
        };
        load(main);
        for (const int id : {kUseChecksumBox, kEncryptBox}) {
            const bool checked = IsDlgButtonChecked(main, id) == BST_CHECKED;
            typePath(source);
            check(realClick(main, id), "could not click the check box");
            check(waitFor([&] { return (IsDlgButtonChecked(main, id) == BST_CHECKED) != checked; },
                          10s),
                  "the click on check box " + std::to_string(id) + " was lost");
        }
        typePath(source);
        check(realClick(main, kStartButton), "could not click Go Zarn!");
        HWND finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "the click on Go Zarn! was lost");
        if (finished != nullptr) answer(finished, kNoticeContinue);
        // The set just made, loaded for a join the same way.
        const bool encrypted = IsDlgButtonChecked(main, kEncryptBox) == BST_CHECKED;
        typePath(desktop + "\\film0001.zrn");
        check(
            waitFor([&] { return IsWindowEnabled(GetDlgItem(main, kVerifyButton)) != FALSE; }, 10s),
            "the set did not load");
        check(realClick(main, kEncryptBox), "could not click Encrypt");
        check(
            waitFor(
                [&] { return (IsDlgButtonChecked(main, kEncryptBox) == BST_CHECKED) != encrypted; },
                10s),
            "the click on Encrypt was lost in a join");
    });
    EXPECT_TRUE(std::filesystem::exists(desktop + "\\film0001.zrn"));
}

// A real Escape key or a real close request while a split stands mid-way (its reads of
// the source held): the window stays until the job has stopped and taken back what it
// made, then closes; nothing of the job is left and the source is as it was.
class Win32RealInputLeaveTest : public Win32MainWindowRealInputTest,
                                public ::testing::WithParamInterface<bool> {
protected:
    ~Win32RealInputLeaveTest() override { platform.releaseReads(); }
};

TEST_P(Win32RealInputLeaveTest, StopsTheJobTakesBackAndThenCloses) {
    const bool closeBox = GetParam();
    const auto sourceBytes = zarn::testing::readBytes(source);
    bool stayedWhileStopping = false;
    run([&](HWND main) {
        load(main);
        SetDlgItemTextA(main, kOutputField, temp.file("out").c_str());
        // Segment 1 (header and its first piece) goes through; the job then waits.
        platform.holdReads("film.mkv", 2);
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(kStartButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(main, kStartButton)));
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the job did not get mid-way");
        check(GetFileAttributesA(temp.file("out").c_str()) != INVALID_FILE_ATTRIBUTES,
              "the job made nothing yet");
        if (closeBox) {
            check(realClose(main), "could not ask the window to close");
        } else {
            check(realKey("Escape"), "could not press Escape");
        }
        // Long enough for the key or the request to have been handled.
        Sleep(500);
        stayedWhileStopping = IsWindow(main) != FALSE;
        platform.releaseReads();
        check(waitFor([&] { return IsWindow(main) == FALSE; }, 20s), "the window did not close");
    });
    EXPECT_TRUE(stayedWhileStopping);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(GetFileAttributesA(temp.file("out").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(zarn::testing::readBytes(source), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32RealInputLeaveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "closeBox" : "escape");
                         });

// A job started with Enter from the output field, ended with Enter on its notice: the
// focus goes back to the output field, or to the file field while that one is off, and
// the next Enter does not quit.
TEST_F(Win32MainWindowRealInputTest, AfterAJobTheFocusGoesBackWhereItWas) {
    run([&](HWND main) {
        load(main);
        // The file field loads again as it loses the focus, which puts the Desktop into
        // the output field: the folder is written once the output field has the focus.
        check(realClick(main, kOutputField), "could not click the output field");
        check(waitFor([&] { return focusOf(main) == GetDlgItem(main, kOutputField); }, 10s),
              "the click did not focus the output field");
        SetDlgItemTextA(main, kOutputField, temp.file("out").c_str());
        check(itemText(main, kOutputField) == temp.file("out"), "the output folder was not taken");
        realKey("End");
        realKey("Return");
        HWND finished = nullptr;
        check(waitFor(
                  [&] {
                      finished = openNotice();
                      return finished != nullptr && itemText(finished, kNoticeLine2) == "Finished";
                  },
                  30s),
              "Enter in the output field did not run the split");
        if (finished == nullptr) return;
        check(waitFor([&] { return GetForegroundWindow() == finished; }, 10s),
              "the notice is not in front");
        realKey("Return");
        check(waitFor([&] { return !IsWindow(finished); }, 10s), "Enter left the notice open");
        // The output field is still off as the job ends (the enabling rules run with the
        // next load, which the file field's focus starts).
        check(waitFor([&] { return focusOf(main) == GetDlgItem(main, kFileField); }, 10s),
              "the focus is on control " + std::to_string(GetDlgCtrlID(focusOf(main))) +
                  " after the job");
        const auto defaultId = LOWORD(SendMessageA(main, DM_GETDEFID, 0, 0));
        check(IsWindowEnabled(GetDlgItem(main, defaultId)) || defaultId == kStartButton,
              "the default button is a disabled one");
    });
    EXPECT_TRUE(std::filesystem::exists(temp.file("out/film0001.zrn")));
}

// A long report opens at its first line, with the focus on its button.
TEST_F(Win32MainWindowRealInputTest, AReportOpensAtItsFirstLine) {
    NoticeState report;
    report.mode = NoticeMode::TextView;
    for (int line = 1; line <= 200; ++line)
        report.line1 += "line " + std::to_string(line) + "\n";
    std::thread driver([&] {
        HWND view = nullptr;
        if (!waitFor([&] {
                view = openNotice();
                return view != nullptr && IsWindowVisible(GetDlgItem(view, kNoticeTextView));
            })) {
            failure = "no report";
            return;
        }
        check(waitFor([&] { return focusOf(view) == GetDlgItem(view, kNoticeContinue); }, 10s),
              "the button did not get the focus");
        const auto first =
            SendMessageA(GetDlgItem(view, kNoticeTextView), EM_GETFIRSTVISIBLELINE, 0, 0);
        check(first == 0, "the report opened at line " + std::to_string(first + 1));
        screenshot(view, "win32-notice-long-report");
        check(realActivate(view), "the report did not get the focus");
        realKey("Return");
        if (!waitFor([&] { return !IsWindow(view); }, 10s)) {
            check(false, "Enter did not close the report");
            PostMessageA(view, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
        }
    });
    ui.notices().run(report);
    driver.join();
    EXPECT_EQ(failure, "");
}

// The push buttons of the window that wear the default style, for a failure message.
std::string defaultStyled(HWND main) {
    std::string ids;
    for (const int id : {kHelpButton, kAboutButton, kWizardButton, kVerifyButton, kCancelButton,
                         kStartButton, kCheckChecksumButton, kOutputChooseButton}) {
        if (hasDefaultStyle(main, id)) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    }
    return ids.empty() ? "none" : ids;
}

// Waits until the button has the focus and is the one button with the default style;
// what is there instead when it does not come. The window may restore its focus as it is
// activated again before it hands the focus back, and the focus moves an instant before
// the style, so the two are awaited together.
std::string awaitFocusAndDefault(HWND main, int id) {
    if (waitFor(
            [&] {
                return focusOf(main) == GetDlgItem(main, id) &&
                       defaultStyled(main) == std::to_string(id);
            },
            10s)) {
        return {};
    }
    return "the focus is on control " + std::to_string(GetDlgCtrlID(focusOf(main))) +
           ", the default style on " + defaultStyled(main);
}

// Verify clicked for a set with recovery volumes, its report closed with Enter: the focus
// and the default style are back on Verify, not on Cancel, and the next Enter verifies
// again instead of quitting.
TEST_F(Win32MainWindowRealInputTest, AfterVerifyEnterDoesNotQuit) {
    const std::string segment = makeSet(temp.file("set"), 1);
    run([&](HWND main) {
        SetDlgItemTextA(main, kFileField, segment.c_str());
        check(waitFor([&] { return IsWindowEnabled(GetDlgItem(main, kVerifyButton)) != FALSE; }),
              "the set did not load with Verify on");
        for (int round = 1; round <= 2 && failure.empty(); ++round) {
            if (round == 1) {
                check(realClick(main, kVerifyButton), "could not click Verify");
            } else {
                realKey("Return");
            }
            HWND report = waitForReport();
            check(report != nullptr, "Verify showed no report in round " + std::to_string(round));
            if (report == nullptr) return;
            check(realActivate(report), "the report did not get the focus");
            realKey("Return");
            check(waitFor([&] { return !IsWindow(report); }, 10s), "Enter left the report open");
            const std::string wrong = awaitFocusAndDefault(main, kVerifyButton);
            check(wrong.empty(), "after Verify " + wrong);
        }
        check(IsWindow(main) != FALSE, "Enter after Verify quit");
    });
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// How the user leaves the wizard opened from the main window.
enum class WizardLeave { Escape, CloseWizard };

class Win32RealInputWizardLeaveTest : public Win32MainWindowRealInputTest,
                                      public ::testing::WithParamInterface<WizardLeave> {};

// The wizard opened with a click on "Wizard" and left: the main window comes back with
// the focus and the default style on "Wizard" (not on the disabled Decide!), and a real
// Enter opens the wizard again.
TEST_P(Win32RealInputWizardLeaveTest, TheWizardButtonKeepsTheFocusAndTheDefault) {
    run([&](HWND main) {
        const auto leaveWizard = [&](const std::string& round) {
            HWND sheet = nullptr;
            check(waitFor([&] { return (sheet = findSheet()) != nullptr; }, 10s),
                  round + ": the wizard did not open");
            if (sheet == nullptr) return;
            HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
            check(page != nullptr && realActivate(sheet), round + ": the wizard took no keys");
            if (GetParam() == WizardLeave::Escape) {
                realKey("Escape");
            } else if (page != nullptr) {
                realClick(page, file_page::kCloseWizardButton);
            }
            check(waitFor([&] { return !IsWindow(sheet); }, 10s),
                  round + ": the wizard did not close");
            if (IsWindow(sheet)) pressSheetButton(sheet, PSBTN_CANCEL);
            check(waitFor([&] { return IsWindowVisible(main) != FALSE; }, 10s),
                  round + ": the main window did not come back");
            const std::string wrong = awaitFocusAndDefault(main, kWizardButton);
            check(wrong.empty(), round + ": " + wrong);
        };
        check(IsWindowEnabled(GetDlgItem(main, kStartButton)) == FALSE, "Decide! is on");
        check(realClick(main, kWizardButton), "could not click Wizard");
        leaveWizard("after the click");
        if (!failure.empty()) return;
        check(realActivate(main), "the main window did not get the focus back");
        realKey("Return");
        leaveWizard("after Enter");
    });
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32RealInputWizardLeaveTest,
                         ::testing::Values(WizardLeave::Escape, WizardLeave::CloseWizard),
                         [](const ::testing::TestParamInfo<WizardLeave>& info) {
                             return std::string(info.param == WizardLeave::Escape ? "escape"
                                                                                  : "closeWizard");
                         });

}  // namespace
}  // namespace zarn::ui::win32
