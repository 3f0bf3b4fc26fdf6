// The wizard under real keyboard and mouse input (XTEST), with a window manager: what a
// key or a click on its pages really does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "gtk/gtk_real_input.h"
#include "gtk/gtk_window_fixture.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/main_window_table.h"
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
            // A drive that stopped half-way leaves the wizard as a user would.
            if (findSheet() == sheet) press(sheet, "Cancel");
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
}  // namespace
}  // namespace zarn::ui::gtk
