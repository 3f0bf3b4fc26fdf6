// The wizard under real keyboard and mouse input (XTEST), with a window manager: what a
// key or a click on its pages really does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "gtk/gtk_real_input.h"
#include "gtk/gtk_window_fixture.h"
#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/wizard_table.h"

namespace zarn::ui::gtk {
namespace {

using namespace std::chrono_literals;
using namespace zarn::ui::gtk::testing;
using zarn::testing::RealInput;

class GtkWizardRealInputTest : public GtkWizardTest {
protected:
    // The driver gets the sheet with the keyboard focus, and the input to work it with.
    void run(const std::function<void(GtkWindow*, RealInput&)>& drive) {
        GtkWizardTest::run([&](GtkWindow* sheet) {
            RealInput input;
            check(input.available(), "no XTEST on the display");
            check(activate(input, sheet), "the wizard did not get the focus");
            if (failure.empty()) drive(sheet, input);
            // A drive that stopped half-way leaves the wizard as a user would: it answers
            // what the wizard asks, then cancels (once more, when the first Cancel only
            // stopped a rebuild), so that the test ends instead of waiting on the wizard.
            for (int tries = 0; tries < 3 && findSheet() == sheet; ++tries) {
                if (GtkDialogWindow* asking = findWindow(noticeDialogTable())) {
                    click(*asking, kNoticeContinue);
                } else {
                    press(sheet, "Cancel");
                }
                waitFor([&] { return findSheet() == nullptr; }, 5s);
            }
        });
    }
};

// Real keys on the pages: Enter with the focus on a radio button goes to the next page
// (on the last one, finishes), as the default button does.
TEST_F(GtkWizardRealInputTest, EnterOnARadioButtonGoesOn) {
    const std::string out = temp.file("out");
    run([&](GtkWindow* sheet, RealInput& input) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        dropFile(*page, source);
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the dropped file brought no Next");
        press(sheet, kNext);

        page = waitForPage(sheet, method_page::kDivideChoice);
        check(page != nullptr, "no method page");
        if (page == nullptr) return;
        check(clickControl(input, *page, 1103), "could not click Floppy");
        check(waitFor([&] { return focusedId(*page) == 1103; }, 10s), "Floppy has no focus");
        input.key("Return");
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Enter on the method page's radio did not go on");
        if (page == nullptr) return;

        check(clickControl(input, *page, destination_page::kSelectedFolderChoice),
              "could not click the selected-folder choice");
        check(waitFor([&] { return isEnabled(*page, kOutputField); }, 10s),
              "the output field is off for a selected folder");
        typeText(*page, kOutputField, out);
        check(waitFor([&] { return page->itemText(kOutputField).starts_with(out); }),
              "the output folder was not taken");
        check(clickControl(input, *page, destination_page::kSelectedFolderChoice),
              "could not click the selected-folder choice again");
        check(waitFor([&] { return focusedId(*page) == destination_page::kSelectedFolderChoice; },
                      10s),
              "the choice has no focus");
        input.key("Return");
        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "Enter on the destination page's radio did not go on");
        if (page == nullptr) return;

        check(waitFor([&] { return buttonOffered(sheet, kFinish); }),
              "the options page offers no Finish");
        check(clickControl(input, *page, options_page::kUseZarnChoice), "could not click Use Zarn");
        check(waitFor([&] { return focusedId(*page) == options_page::kUseZarnChoice; }, 10s),
              "Use Zarn has no focus");
        input.key("Return");
        if (!waitFor([&] { return findSheet() == nullptr; })) {
            check(false, "Enter did not finish the wizard");
            return;
        }
        answerFinished();
    });
    EXPECT_TRUE(std::filesystem::exists(out + "/film0001.zrn"));
}
// A user who only has the keyboard reaches every choice of the method page: the arrows
// go round the radio group in the page's order (into the second column: Custom, then
// "Divide by number") and choose as they go, Tab goes on to the field the choice switched
// on, and the numbers typed there stay as typed, as they do in the options page's field.
TEST_F(GtkWizardRealInputTest, NumbersTypedIntoThePagesStayAsTyped) {
    run([&](GtkWindow* sheet, RealInput& input) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        dropFile(*page, source);
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the dropped file brought no Next");
        press(sheet, kNext);
        page = waitForPage(sheet, method_page::kDivideChoice);
        check(page != nullptr, "no method page");
        if (page == nullptr) return;
        check(waitFor([&] { return focusedId(*page) == method_page::kFirstPresetChoice; }, 10s),
              "the page does not start on its first choice");
        const struct {
            int choice;
            int downs;
            int field;
            const char* typed;
        } cases[] = {{method_page::kCustomChoice, 9, kSizeField, "650"},
                     {method_page::kDivideChoice, 1, kCountField, "3"}};
        for (const auto& typing : cases) {
            for (int i = 0; i < typing.downs; ++i)
                input.key("Down");
            check(waitFor([&] { return isChecked(*page, typing.choice); }, 10s),
                  "the arrows did not choose " + std::to_string(typing.choice) +
                      ", the focus is on " + std::to_string(focusedId(*page)));
            check(waitFor([&] { return isEnabled(*page, typing.field); }, 10s),
                  "the choice did not switch its field on");
            input.key("Tab");
            check(waitFor([&] { return focusedId(*page) == typing.field; }, 10s),
                  "Tab went to " + std::to_string(focusedId(*page)) + ", not to the field");
            input.key("ctrl+a");
            input.type(typing.typed);
            settle(sheet);
            check(waitFor([&] { return page->itemText(typing.field) == typing.typed; }, 10s),
                  std::string("typed ") + typing.typed + ", the field shows " +
                      page->itemText(typing.field));
            input.key("shift+Tab");
            check(waitFor([&] { return focusedId(*page) == typing.choice; }, 10s),
                  "Shift+Tab did not go back to the chosen button");
        }
        screenshot(sheet, "gtk-wizard-method-page-typed");
        // 2 100 000 bytes in three: 684 KB each.
        check(page->itemText(kSizeField) == "684",
              "3 files do not plan 684 KB but " + page->itemText(kSizeField));
        press(sheet, kNext);
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "no destination page");
        if (page == nullptr) return;
        press(sheet, kNext);
        page = waitForPage(sheet, options_page::kRecoveryField);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        check(typeInto(input, *page, options_page::kRecoveryField, "2"), "could not type");
        check(waitFor([&] { return page->itemText(options_page::kRecoveryField) == "2"; }, 10s),
              "typed 2, the recovery field shows " + page->itemText(options_page::kRecoveryField));
    });
}

// The report of a rebuild on the file page opens over the wizard, wherever the user has
// put it, not in the middle of the screen.
TEST_F(GtkWizardRealInputTest, TheReportOfARebuildOpensOverTheWizard) {
    const std::string segment = makeSet(temp.file("set"), 1);
    std::filesystem::remove(temp.file("set/film/film0001.zrn"));
    run([&](GtkWindow* sheet, RealInput& input) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Away from the middle of the screen (1600 x 1200), where the sheet opens.
        check(moveWindow(input, sheet, 60, 80), "the wizard could not be moved");
        ScreenRect wizard;
        check(screenRect(input, sheet, wizard), "the wizard is not on the screen");
        dropFile(*page, segment);
        GtkDialogWindow* view = waitForReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        ScreenRect report;
        // The window manager places it once it is mapped.
        settle(view->topLevel());
        check(screenRect(input, view->topLevel(), report), "the report is not on the screen");
        screenshot(view->topLevel(), "gtk-wizard-rebuild-report");
        const auto centre = [](int start, int length) { return start + length / 2; };
        const int apartX = centre(report.x, report.width) - centre(wizard.x, wizard.width);
        const int apartY = centre(report.y, report.height) - centre(wizard.y, wizard.height);
        check(std::abs(apartX) <= wizard.width / 4 && std::abs(apartY) <= wizard.height / 4,
              "the report opens " + std::to_string(apartX) + ", " + std::to_string(apartY) +
                  " pixels from the wizard's middle (wizard at " + std::to_string(wizard.x) + ", " +
                  std::to_string(wizard.y) + "; report at " + std::to_string(report.x) + ", " +
                  std::to_string(report.y) + ")");
        click(*view, kNoticeContinue);
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
              "the report did not close");
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the rebuilt set brought no Next");
    });
}

}  // namespace
}  // namespace zarn::ui::gtk
