// The GTK main window under real keyboard and mouse input (XTEST), with a window manager:
// what a key, a click, a focus change or a close request really does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "gtk/gtk_real_input.h"
#include "gtk/gtk_window_fixture.h"
#include "ui/gtk/gtk_controls.h"
#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/gtk/gtk_ui.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/wizard_table.h"

namespace zarn::ui::gtk {
namespace {

using namespace std::chrono_literals;
using namespace zarn::ui::gtk::testing;
using zarn::testing::RealInput;

class GtkMainWindowRealInputTest : public GtkWindowTest {
protected:
    // The driver thread types and clicks through the X server while this thread runs the
    // main loop; it leaves through Cancel unless the drive closed the window itself.
    void run(const std::function<void(GtkDialogWindow&, RealInput&)>& drive) {
        runWindows([&] {
            RealInput input;
            check(input.available(), "no XTEST on the display");
            GtkDialogWindow* main = waitForMainWindow();
            if (main == nullptr) return;
            check(activate(input, main->topLevel()), "the main window did not get the focus");
            if (failure.empty()) drive(*main, input);
            leave(*main);
        });
    }
};

// Every key lands where the caret is: the plan taken from a number typed so far is not
// written back over the field the user is typing into.
TEST_F(GtkMainWindowRealInputTest, NumbersTypedKeyByKeyStayAsTyped) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        const struct {
            int field;
            const char* typed;
        } cases[] = {{kCountField, "1234"}, {kSizeField, "65000"}, {kCountField, "3"}};
        for (const auto& typing : cases) {
            check(typeInto(input, main, typing.field, typing.typed), "could not type");
            settle(main.topLevel());
            check(waitFor([&] { return main.itemText(typing.field) == typing.typed; }, 10s),
                  std::string("typed ") + typing.typed + ", the field shows " +
                      main.itemText(typing.field));
        }
    });
}

// Tab moves along the table with the focus ring shown, as GTK's own navigation shows it.
TEST_F(GtkMainWindowRealInputTest, TabShowsTheFocusRing) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        check(clickControl(input, main, kFileField), "could not click the file field");
        check(waitFor([&] { return focusedId(main) == kFileField; }, 10s),
              "the click did not focus the file field");
        const int expected[] = {kInputChooseButton, kUseDescriptionBox};
        for (const int id : expected) {
            input.key("Tab");
            check(waitFor([&] { return focusedId(main) == id; }, 10s),
                  "Tab went to " + std::to_string(focusedId(main)) + ", not " + std::to_string(id));
        }
        check(focusShown(main.topLevel()), "no focus ring after Tab");
        screenshot(main.topLevel(), "gtk-main-window-focus-ring");
        input.key("shift+Tab");
        check(waitFor([&] { return focusedId(main) == kInputChooseButton; }, 10s),
              "Shift+Tab did not go back");
    });
}

// Enter presses the default button only while it is enabled, from an edit field or a
// check box alike.
TEST_F(GtkMainWindowRealInputTest, EnterPressesTheDefaultButtonOnlyWhenItIsEnabled) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        check(!isEnabled(main, kStartButton), "start is on at start-up");
        check(clickControl(input, main, kFileField), "could not click the file field");
        check(waitFor([&] { return focusedId(main) == kFileField; }, 10s),
              "the click did not focus the file field");
        input.key("Return");
        settle(main.topLevel());
        std::this_thread::sleep_for(300ms);
        check(findWindow(noticeDialogTable()) == nullptr, "Enter fired the disabled start");
        check(job.currentPhase() == JobPhase::Idle, "Enter started a job with start off");

        load(main);
        typeText(main, kOutputField, temp.file("out"));
        // The focus leaves the file field, which loads its file again as it goes, before
        // the click. A load of the same ready file switches nothing off (the test of a
        // click that takes the focus from the file field shows it), yet once in 20 loaded
        // runs a click here was lost all the same, for a reason not yet found.
        main.focusItem(kOutputField);
        check(waitFor([&] { return focusedId(main) == kOutputField; }, 10s),
              "the output field did not take the focus");
        const bool checked = isChecked(main, kUseChecksumBox);
        check(clickControl(input, main, kUseChecksumBox), "could not click the check box");
        check(waitFor([&] { return focusedId(main) == kUseChecksumBox; }, 10s),
              "the click did not focus the check box");
        check(waitFor([&] { return isChecked(main, kUseChecksumBox) != checked; }, 10s),
              "the click did not flip the check box");
        input.key("Return");
        GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "Enter on the check box did not start the split");
        check(isChecked(main, kUseChecksumBox) != checked, "Enter flipped the check box");
        if (finished != nullptr) click(*finished, kNoticeContinue);
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
              "the notice did not go");
    });
    EXPECT_TRUE(std::filesystem::exists(temp.file("out/film0001.zrn")));
}

// After a job the options stay off until the input is loaded again, which a click into
// the file field does. The focus stays on About, which a job leaves on: a focus that came
// back to the file field would load it by itself.
TEST_F(GtkMainWindowRealInputTest, AClickIntoTheFileFieldAfterAJobLoadsItAgain) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        typeText(main, kOutputField, temp.file("out"));
        main.focusItem(kAboutButton);
        click(main, kStartButton);
        GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "no Finished notice");
        if (finished == nullptr) return;
        click(*finished, kNoticeContinue);
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
              "the notice did not go");
        check(waitFor([&] { return isShown(main, kHelpButton); }), "the job did not end");
        check(!isEnabled(main, kStartButton), "start is on after the job");
        check(clickControl(input, main, kFileField), "could not click the file field");
        check(waitFor([&] { return isEnabled(main, kStartButton); }, 10s),
              "the click into the file field did not load it again");
    });
}

// The desktop knows the window as Zarn's: by its class, and by an icon named "zarn",
// which the program brings along when no icon theme has it.
TEST_F(GtkMainWindowRealInputTest, TheWindowIsKnownAsZarns) {
    run([&](GtkDialogWindow& main, RealInput&) {
        check(windowClass(main.topLevel()) == "zarn.zarn",
              "the window's class is \"" + windowClass(main.topLevel()) + "\"");
        check(callOnMainThread([&] {
                  GtkIconTheme* theme = gtk_icon_theme_get_for_display(
                      gtk_widget_get_display(GTK_WIDGET(main.topLevel())));
                  return gtk_icon_theme_has_icon(theme, "zarn") != FALSE;
              }),
              "no icon named zarn");
    });
}

// The keys of a desktop program: Ctrl+O chooses a file, F1 opens the guide, Ctrl+W leaves.
TEST_F(GtkMainWindowRealInputTest, DesktopKeysChooseAFileOpenTheGuideAndLeave) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        const auto chooserOpen = [] {
            return callOnMainThread([] {
                GListModel* windows = gtk_window_get_toplevels();
                for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
                    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
                    g_object_unref(window);
                    if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(window)) return true;
                }
                return false;
            });
        };
        input.key("ctrl+o");
        check(waitFor(chooserOpen, 10s), "Ctrl+O opened no file chooser");
        input.key("Escape");
        check(waitFor([&] { return !chooserOpen(); }, 10s), "Escape left the chooser open");
        check(activate(input, main.topLevel()), "the main window did not get the focus back");
        input.key("F1");
        check(waitFor([&] { return !platform.openedDocuments().empty(); }, 10s),
              "F1 opened no guide");
        input.key("ctrl+w");
        bool closed = false;
        for (int tries = 0; tries < 250 && !closed; ++tries) {
            closed = ended(main);
            if (!closed) std::this_thread::sleep_for(20ms);
        }
        check(closed, "Ctrl+W did not close the window");
    });
}

// The bar fills its box and says how much is done.
TEST_F(GtkMainWindowRealInputTest, TheProgressBarFillsItsBoxAndShowsThePercentage) {
    run([&](GtkDialogWindow& main, RealInput&) {
        main.showItem(kProgressBar, true);
        main.setRange(kProgressBar, 0, 200);
        main.setPosition(kProgressBar, 75);
        // The theme's trough is a line of 2 or 3 pixels; the box is more than a line of text.
        const int trough = callOnMainThread([&] {
            GtkWidget* bar = main.widget(kProgressBar);
            int least = 0;
            int natural = 0;
            gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, &least, &natural, nullptr,
                               nullptr);
            return least;
        });
        check(trough >= 14, "the bar is " + std::to_string(trough) + " pixels high");
        const std::string percent = callOnMainThread([&] {
            auto* label = GTK_LABEL(
                g_object_get_data(G_OBJECT(main.widget(kProgressBar)), kProgressPercentKey));
            return std::string(label == nullptr ? "" : gtk_label_get_text(label));
        });
        check(percent == "37 %", "the bar says \"" + percent + "\"");
        screenshot(main.topLevel(), "gtk-main-window-progress");
        main.showItem(kProgressBar, false);
    });
}

// With "Named Folder" chosen, a folder typed into the output field stays as typed; the
// folder named after the source is put behind it once the field is left.
TEST_F(GtkMainWindowRealInputTest, ANamedFolderIsAppliedWhenTheOutputFieldIsLeft) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        choose(main, kDestinationList, static_cast<int>(DestinationKind::NamedFolder));
        const std::string typed = temp.file("typed");
        check(waitFor([&] { return main.itemText(kOutputField).ends_with("/film"); }),
              "the named folder was not applied on choosing it");
        check(typeInto(input, main, kOutputField, typed), "could not type");
        check(waitFor([&] { return main.itemText(kOutputField) == typed; }, 10s),
              "typed " + typed + ", the field shows " + main.itemText(kOutputField));
        input.key("Tab");
        check(waitFor([&] { return main.itemText(kOutputField) == typed + "/film"; }, 10s),
              "leaving the field did not apply the named folder: " + main.itemText(kOutputField));
    });
}

// Typing a path and then clicking a control at once: the press takes the focus from the
// file field, which loads the same file again, and the click still does what it should,
// with no wait for that load.
TEST_F(GtkMainWindowRealInputTest, AClickThatTakesTheFocusFromTheFileFieldIsNotLost) {
    const std::string desktop = temp.file("desk");
    std::filesystem::create_directories(desktop);
    platform.setPlaces({.desktopFolder = desktop});
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        for (const int id : {kUseChecksumBox, kEncryptBox}) {
            const bool checked = isChecked(main, id);
            check(typeInto(input, main, kFileField, source), "could not type the path");
            check(clickControl(input, main, id), "could not click the check box");
            check(waitFor([&] { return isChecked(main, id) != checked; }, 10s),
                  "the click on check box " + std::to_string(id) + " was lost");
        }
        check(typeInto(input, main, kFileField, source), "could not type the path");
        check(clickControl(input, main, kStartButton), "could not click Go Zarn!");
        GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
        check(finished != nullptr, "the click on Go Zarn! was lost");
        if (finished != nullptr) click(*finished, kNoticeContinue);
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
              "the notice did not go");
        // The set just made, loaded for a join the same way.
        const bool encrypted = isChecked(main, kEncryptBox);
        check(typeInto(input, main, kFileField, desktop + "/film0001.zrn"),
              "could not type the set's path");
        check(waitFor([&] { return isEnabled(main, kVerifyButton); }, 10s), "the set did not load");
        check(clickControl(input, main, kEncryptBox), "could not click Encrypt");
        check(waitFor([&] { return isChecked(main, kEncryptBox) != encrypted; }, 10s),
              "the click on Encrypt was lost in a join");
    });
    EXPECT_TRUE(std::filesystem::exists(desktop + "/film0001.zrn"));
}

// A real Escape key or a real close request while a split stands mid-way (its reads of
// the source held): the window stays until the job has stopped and taken back what it
// made, then closes; nothing of the job is left and the source is as it was.
class GtkRealInputLeaveTest : public GtkMainWindowRealInputTest,
                              public ::testing::WithParamInterface<bool> {
protected:
    ~GtkRealInputLeaveTest() override { platform.releaseReads(); }
};

TEST_P(GtkRealInputLeaveTest, StopsTheJobTakesBackAndThenCloses) {
    const bool closeBox = GetParam();
    const auto sourceBytes = zarn::testing::readBytes(source);
    bool stayedWhileStopping = false;
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        typeText(main, kOutputField, temp.file("out"));
        // Segment 1 (header and its first piece) goes through; the job then waits.
        platform.holdReads("film.mkv", 2);
        click(main, kStartButton);
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the job did not get mid-way");
        check(std::filesystem::exists(temp.file("out")), "the job made nothing yet");
        if (closeBox) {
            check(input.close(xidOf(main.topLevel())), "could not ask the window to close");
        } else {
            check(input.key("Escape"), "could not press Escape");
        }
        settle(main.topLevel());
        stayedWhileStopping = !ended(main);
        platform.releaseReads();
        check(waitFor([&] { return ended(main); }, 20s), "the window did not close");
    });
    EXPECT_TRUE(stayedWhileStopping);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_FALSE(std::filesystem::exists(temp.file("out")));
    EXPECT_EQ(zarn::testing::readBytes(source), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Ways, GtkRealInputLeaveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "closeBox" : "escape");
                         });

// A long report opens at its first line, with Enter on its button.
TEST_F(GtkMainWindowRealInputTest, AReportOpensAtItsFirstLine) {
    NoticeState report;
    report.mode = NoticeMode::TextView;
    for (int line = 1; line <= 200; ++line)
        report.line1 += "line " + std::to_string(line) + "\n";
    run([&](GtkDialogWindow& main, RealInput& input) {
        act([&] { ui.notices().run(report); });
        GtkDialogWindow* view = waitForReport();
        check(view != nullptr, "no report");
        if (view == nullptr) return;
        // The button takes the focus a moment after the report opens.
        check(waitFor([&] { return focusedId(*view) == kNoticeContinue; }, 10s),
              "the button did not get the focus");
        settle(view->topLevel());
        const auto scroll = [&] {
            return callOnMainThread([&] {
                GtkAdjustment* adjustment =
                    gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view->widget(kNoticeTextView)));
                return std::pair{gtk_adjustment_get_value(adjustment),
                                 gtk_adjustment_get_upper(adjustment) -
                                     gtk_adjustment_get_page_size(adjustment)};
            });
        };
        check(waitFor([&] { return scroll().second > 0; }, 10s), "the report does not scroll");
        check(scroll().first == 0, "the report opened scrolled to " +
                                       std::to_string(scroll().first) + " of " +
                                       std::to_string(scroll().second));
        screenshot(view->topLevel(), "gtk-notice-long-report");
        check(activate(input, view->topLevel()), "the report did not get the focus");
        input.key("Return");
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }, 10s),
              "Enter did not close the report");
        (void)main;
    });
}

// After a job or a notice the focus goes back to the control that had it, or to the file
// field while that one is still off (the load its focus starts switches the controls on
// again), so that the next Enter presses a button that is on: the focused one, or the
// start button.
struct FocusCase {
    const char* name;
    // Leaves the focus on a control and starts, with real keys or clicks, what shows the
    // notice; the notice's line 2, or "" for a report.
    std::function<std::string(GtkMainWindowRealInputTest&, GtkDialogWindow&, RealInput&)> start;
    int focusAfter;
    // Whether the focus comes back to a control that is no push button, so that Enter goes
    // to the start button, which must be on then.
    bool enterStarts;
};

void PrintTo(const FocusCase& focusCase, std::ostream* out) {
    *out << focusCase.name;
}

class GtkRealInputFocusTest : public GtkMainWindowRealInputTest,
                              public ::testing::WithParamInterface<FocusCase> {};

TEST_P(GtkRealInputFocusTest, GoesBackToAControlThatIsOn) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        const std::string line2 = GetParam().start(*this, main, input);
        if (!failure.empty()) return;
        GtkDialogWindow* notice =
            line2.empty() ? waitForReport() : waitForNotice(kNoticeLine2, line2);
        check(notice != nullptr, "no notice");
        if (notice == nullptr) return;
        check(waitFor([&] { return focusedId(*notice) == kNoticeContinue; }, 10s),
              "the notice's button has no focus");
        input.key("Return");
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }, 10s),
              "Enter did not close the notice");
        const int expected = GetParam().focusAfter;
        check(waitFor([&] { return focusedId(main) == expected; }, 10s),
              "the focus is on " + std::to_string(focusedId(main)) + ", not on " +
                  std::to_string(expected));
        check(isEnabled(main, expected), "the focus is on a control that is off");
        if (GetParam().enterStarts) {
            check(waitFor([&] { return isEnabled(main, kStartButton); }, 10s),
                  "the start button is off after the notice");
        }
    });
}

const FocusCase kFocusCases[] = {
    // Help is hidden while the job's bar takes its place, and shown again afterwards.
    {"helpFocusedWhileASplitRuns",
     [](GtkMainWindowRealInputTest& test, GtkDialogWindow& main, RealInput& input) {
         test.load(main);
         typeText(main, kOutputField, test.temp.file("out"));
         main.focusItem(kHelpButton);
         test.check(waitFor([&] { return focusedId(main) == kHelpButton; }, 10s),
                    "Help has no focus");
         click(main, kStartButton);
         (void)input;
         return std::string("Finished");
     },
     kHelpButton, false},
    {"splitStartedFromTheOutputField",
     [](GtkMainWindowRealInputTest& test, GtkDialogWindow& main, RealInput& input) {
         test.load(main);
         test.check(typeInto(input, main, kOutputField, test.temp.file("out")), "could not type");
         input.key("Return");
         return std::string("Finished");
     },
     kFileField, true},
    {"tooFewSegmentsFromTheSizeField",
     [](GtkMainWindowRealInputTest& test, GtkDialogWindow& main, RealInput& input) {
         test.load(main);
         test.check(typeInto(input, main, kSizeField, "5000"), "could not type");
         test.check(waitFor([&] { return main.itemText(kCountField) == "1"; }, 10s),
                    "5000 KB did not plan one segment");
         input.key("Return");
         return std::string(kTooFewSegmentsText);
     },
     kSizeField, true},
    {"verifyClicked",
     [](GtkMainWindowRealInputTest& test, GtkDialogWindow& main, RealInput& input) {
         test.load(main);
         typeText(main, kRecoveryField, "1");
         typeText(main, kOutputField, test.temp.file("out"));
         click(main, kStartButton);
         GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
         test.check(finished != nullptr, "the split did not finish");
         if (finished == nullptr) return std::string();
         click(*finished, kNoticeContinue);
         test.check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
                    "the notice did not go");
         typeText(main, kFileField, test.temp.file("out/film0001.zrn"));
         test.check(waitFor([&] { return isEnabled(main, kVerifyButton); }), "Verify is off");
         // Leaving the file field loads the set again, with a check that switches the
         // controls off; a click that came then would be lost. The focus goes first, and
         // comes back to Verify once the check is over.
         main.focusItem(kVerifyButton);
         test.check(waitFor([&] {
                        return focusedId(main) == kVerifyButton && isEnabled(main, kVerifyButton);
                    }),
                    "Verify did not keep the focus through the set's check");
         test.check(clickControl(input, main, kVerifyButton), "could not click Verify");
         return std::string();
     },
     kVerifyButton, false},
};

INSTANTIATE_TEST_SUITE_P(Ways, GtkRealInputFocusTest, ::testing::ValuesIn(kFocusCases),
                         [](const ::testing::TestParamInfo<FocusCase>& info) {
                             return std::string(info.param.name);
                         });

// Alt and a letter work each labelled control, with the captions as they were: a label or
// group box gives the focus to its field or list, a check box is clicked, a button pressed.
TEST_F(GtkMainWindowRealInputTest, AltAndALetterWorkEachLabelledControl) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        load(main);
        const struct {
            const char* chord;
            int focused;
        } focusing[] = {{"alt+n", kCountField},    {"alt+s", kSizeField},
                        {"alt+t", kPresetList},    {"alt+z", kRebuildMethodList},
                        {"alt+y", kRecoveryField}, {"alt+i", kDestinationList},
                        {"alt+m", kMemoryList},    {"alt+f", kFileField}};
        for (const auto& press : focusing) {
            check(input.key(press.chord), std::string("could not press ") + press.chord);
            check(waitFor([&] { return focusedId(main) == press.focused; }, 10s),
                  std::string(press.chord) + " went to " + std::to_string(focusedId(main)) +
                      ", not to " + std::to_string(press.focused));
        }
        // The description field is on while "Use" is checked, which Alt+U clicks.
        const bool used = isChecked(main, kUseDescriptionBox);
        input.key("alt+u");
        check(waitFor([&] { return isChecked(main, kUseDescriptionBox) != used; }, 10s),
              "Alt+U did not click Use");
        if (used) input.key("alt+u");
        input.key("alt+d");
        check(waitFor([&] { return focusedId(main) == kDescriptionField; }, 10s),
              "Alt+D went to " + std::to_string(focusedId(main)));
        const bool checked = isChecked(main, kUseChecksumBox);
        input.key("alt+r");
        check(waitFor([&] { return isChecked(main, kUseChecksumBox) != checked; }, 10s),
              "Alt+R did not click Use CRC");
        check(waitFor([&] { return focusedId(main) == kUseChecksumBox; }, 10s),
              "Alt+R left the focus on " + std::to_string(focusedId(main)));
        input.key("alt+h");
        check(waitFor([&] { return !platform.openedDocuments().empty(); }, 10s),
              "Alt+H did not press Help");
        const struct {
            int id;
            const char* caption;
        } captions[] = {{kHelpButton, "Help"},
                        {kAboutButton, "About"},
                        {kUseChecksumBox, "Use CRC"},
                        {kStartButton, "Go Zarn!"},
                        {kInputChooseButton, "Choose..."}};
        for (const auto& caption : captions) {
            check(main.itemText(caption.id) == caption.caption,
                  "the caption reads " + main.itemText(caption.id) + ", not " + caption.caption);
        }
    });
}

// Back from the wizard, the focus is on the Wizard button that opened it, so that Enter
// presses that button (it opens the wizard again), not a start button that is off.
TEST_F(GtkMainWindowRealInputTest, AfterTheWizardTheFocusIsOnItsButton) {
    run([&](GtkDialogWindow& main, RealInput& input) {
        const auto closeWizard = [&] {
            GtkWindow* sheet = nullptr;
            check(waitFor([&] { return (sheet = findSheet()) != nullptr; }, 10s),
                  "the wizard did not open");
            if (sheet == nullptr) return;
            GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
            if (page != nullptr) click(*page, file_page::kCloseWizardButton);
            check(waitFor([&] { return findSheet() == nullptr && windowShown(&main); }, 10s),
                  "the main window did not come back");
        };
        check(clickControl(input, main, kWizardButton), "could not click Wizard");
        closeWizard();
        check(waitFor([&] { return focusedId(main) == kWizardButton; }, 10s),
              "the focus is on " + std::to_string(focusedId(main)) + " after the wizard");
        check(activate(input, main.topLevel()), "the main window has no keyboard focus");
        input.key("Return");
        closeWizard();
    });
}

}  // namespace
}  // namespace zarn::ui::gtk
