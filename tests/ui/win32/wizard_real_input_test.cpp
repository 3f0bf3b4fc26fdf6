// Zarn.exe's wizard under real keyboard and mouse input, sent through the X server that
// Wine draws on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

class Win32WizardRealInputTest : public Win32RealInputTest {
protected:
    Win32WizardRealInputTest() { settings.wizardAtStart = 1; }
};

// What holds the keyboard focus, for a failure message.
std::string describeFocus(HWND window) {
    HWND focus = focusOf(window);
    if (focus == nullptr) return "nothing";
    char className[32] = {};
    GetClassNameA(focus, className, sizeof(className));
    return std::string(className) + " " + std::to_string(GetDlgCtrlID(focus)) +
           (IsWindowEnabled(focus) != FALSE ? "" : ", disabled");
}

// Whether the focus is on a control that shows it and takes keys: an enabled, visible
// push button or edit field of the window.
bool focusUsable(HWND sheet) {
    HWND focus = focusOf(sheet);
    if (focus == nullptr || IsChild(sheet, focus) == FALSE || IsWindowEnabled(focus) == FALSE ||
        IsWindowVisible(focus) == FALSE) {
        return false;
    }
    return (GetWindowLongA(focus, GWL_STYLE) & WS_TABSTOP) != 0;
}

// How the user starts the rebuild of a set whose segment 1 is lost, from the first page.
enum class RebuildStart { EnterInTheField, ClickOnNext, Drop };

class Win32WizardRebuildKeysTest : public Win32WizardRealInputTest,
                                   public ::testing::WithParamInterface<RebuildStart> {
protected:
    ~Win32WizardRebuildKeysTest() override { platform.releaseReads(); }
};

// Whichever way it starts, a control keeps the focus while the page's own controls are
// off, Escape stops the rebuild (as the sheet's Cancel does: the wizard stays and nothing
// rebuilt is left), and the focus comes back to the file field.
TEST_P(Win32WizardRebuildKeysTest, EscapeStopsTheRebuildAndTheFocusComesBack) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set") + "\\film\\film0001.zrn";
    std::filesystem::remove(first);
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        platform.holdReads("film0003.zrn");
        switch (GetParam()) {
            case RebuildStart::EnterInTheField:
                check(realTypeInto(page, file_page::kFileField, segment), "could not type");
                realKey("Return");
                break;
            case RebuildStart::ClickOnNext:
                check(realTypeInto(page, file_page::kFileField, segment), "could not type");
                check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }, 10s),
                      "the typed path brought no Next");
                check(realClick(sheet, kSheetNextButton), "could not click Next");
                break;
            case RebuildStart::Drop:
                dropFile(page, segment);
                break;
        }
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the rebuild read nothing");
        check(waitFor([&] { return !buttonEnabled(sheet, kSheetNextButton); }, 10s),
              "Next stayed on during the rebuild");
        check(waitFor([&] { return focusUsable(sheet); }, 10s),
              "during the rebuild the focus is on " + describeFocus(sheet));
        check(realKey("Escape"), "could not press Escape");
        check(waitFor([&] { return job.stopRequested.load(); }, 10s),
              "Escape did not stop the rebuild; the focus is on " + describeFocus(sheet));
        platform.releaseReads();
        check(waitFor([&] {
                  return IsWindowVisible(GetDlgItem(page, file_page::kProgressBar)) == FALSE;
              }),
              "the stopped rebuild did not end");
        check(IsWindow(sheet) != FALSE, "Escape closed the wizard during the rebuild");
        check(!std::filesystem::exists(first), "a stopped rebuild left segment 1");
        check(
            waitFor([&] { return focusOf(sheet) == GetDlgItem(page, file_page::kFileField); }, 10s),
            "after the rebuild the focus is on " + describeFocus(sheet));
        // A rebuild that was not stopped ends with its report.
        if (HWND report = openNotice()) answer(report, kNoticeContinue);
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32WizardRebuildKeysTest,
                         ::testing::Values(RebuildStart::EnterInTheField, RebuildStart::ClickOnNext,
                                           RebuildStart::Drop),
                         [](const ::testing::TestParamInfo<RebuildStart>& info) {
                             switch (info.param) {
                                 case RebuildStart::EnterInTheField:
                                     return std::string("enterInTheField");
                                 case RebuildStart::ClickOnNext:
                                     return std::string("clickOnNext");
                                 case RebuildStart::Drop:
                                     break;
                             }
                             return std::string("drop");
                         });

// The wizard's number fields, reached as a user reaches them: the method page's fields are
// off while a preset is chosen (as the page opens, with EMail), so the user first picks
// "Custom" or "Divide by number", then clicks into the field or Tabs to it, and types.
// What was typed is what the field shows, and the other field is planned from it.
TEST_F(Win32WizardRealInputTest, NumbersTypedIntoTheWizardStayAsTyped) {
    enum class Reach { Click, Tab };
    const struct {
        int page;
        int choice;  // clicked first, or kNoId
        int field;
        Reach reach;
        const char* typed;
        int planned;  // the field planned from the typed one, or kNoId
        const char* plan;
    } cases[] = {
        {kMethodPage, method_page::kCustomChoice, method_page::kSizeField, Reach::Click, "650",
         method_page::kCountField, "4"},
        {kMethodPage, method_page::kCustomChoice, method_page::kSizeField, Reach::Tab, "1000",
         method_page::kCountField, "3"},
        {kMethodPage, method_page::kDivideChoice, method_page::kCountField, Reach::Click, "12",
         method_page::kSizeField, "171"},
        {kMethodPage, method_page::kDivideChoice, method_page::kCountField, Reach::Tab, "1234",
         method_page::kSizeField, "2"},
        {kOptionsPage, kNoId, options_page::kRecoveryField, Reach::Click, "3", kNoId, ""},
    };
    runWizard([&](HWND sheet) {
        HWND page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        dropFile(page, source);
        check(waitFor([&] { return buttonEnabled(sheet, kSheetNextButton); }),
              "the dropped file brought no Next");
        int shown = kFilePage;
        for (const auto& typing : cases) {
            if (!failure.empty()) break;
            const std::string what = "field " + std::to_string(typing.field) + ", typed " +
                                     typing.typed +
                                     (typing.reach == Reach::Tab ? " after Tab" : "");
            // The pages in between are passed with real clicks on Next.
            while (shown < typing.page && failure.empty()) {
                const int next = shown == kFilePage     ? method_page::kDivideChoice
                                 : shown == kMethodPage ? destination_page::kSelectedFolderChoice
                                                        : options_page::kUseZarnChoice;
                check(realClick(sheet, kSheetNextButton), "could not click Next");
                page = waitForPage(sheet, next);
                check(page != nullptr, "Next did not turn the page");
                ++shown;
            }
            if (page == nullptr || !failure.empty()) break;
            HWND field = GetDlgItem(page, typing.field);
            if (typing.choice != kNoId) {
                check(realClick(page, typing.choice), "could not click the choice");
                check(waitFor([&] { return IsWindowEnabled(field) != FALSE; }, 10s),
                      what + ": the choice did not switch the field on");
            }
            if (typing.reach == Reach::Click) {
                check(realTypeInto(page, typing.field, typing.typed), what + ": could not type");
            } else {
                // Tab from the choice goes to its field, with the field's text selected.
                realKey("Tab");
                check(
                    waitFor([&] { return focusOf(sheet) == field; }, 10s),
                    what + ": Tab went to control " + std::to_string(GetDlgCtrlID(focusOf(sheet))));
                realType(typing.typed);
            }
            check(waitFor([&] { return itemText(page, typing.field) == typing.typed; }, 10s),
                  what + ": the field shows " + itemText(page, typing.field));
            if (typing.planned != kNoId) {
                check(waitFor([&] { return itemText(page, typing.planned) == typing.plan; }, 10s),
                      what + ": the plan shows " + itemText(page, typing.planned));
            }
        }
        screenshot(sheet, "wizard-options-typed");
        pressSheetButton(sheet, PSBTN_CANCEL);
        check(waitFor([&] { return !IsWindow(sheet); }), "Cancel did not close the wizard");
    });
}

}  // namespace
}  // namespace zarn::ui::win32
