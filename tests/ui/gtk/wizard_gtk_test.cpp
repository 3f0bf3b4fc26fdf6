/*
 * Drives the GTK wizard sheet through a split, a join, an exit by Close Wizard and two rebuilds of
 * a lost first segment. Test data is prepared before run, the steps go into the lambda that
 * receives the sheet, and the end result on disk, in the job and in the settings is compared once
 * run has returned. A page is found through waitForPage by a control that belongs to it, and is
 * looked up again after the wizard moves. A press and its effect are separate moments, so waitFor
 * polls for the effect before a step that builds on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gtk/gtk_window_fixture.h"
#include "persist/settings_file.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/gtk/gtk_wizard_sheet.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/wizard_table.h"

namespace zarn::ui::gtk {
namespace {

using namespace zarn::ui::gtk::testing;

// The way of a split: file, method, destination, options, Finish. The size chosen on the method
// page decides the count planned there, and that count has to show again as the number of segment
// files at the end.
TEST_F(GtkWizardTest, SplitsFromTheFirstPageToFinish) {
    const std::string out = temp.file("out");
    run([&](GtkWindow* sheet) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        // A failed check does not leave the lambda by itself, so a missing page has to return here
        // before it is dereferenced.
        if (page == nullptr) return;
        // Checked before the drop, so that the Next seen afterwards can only have come from the
        // file.
        check(!buttonOffered(sheet, kNext), "Next is offered without a file");
        dropFile(*page, source);
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the dropped file brought no Next");
        check(page->itemText(kFileField) == source, "the file field does not show the file");
        press(sheet, kNext);

        page = waitForPage(sheet, method_page::kDivideChoice);
        check(page != nullptr, "no method page");
        if (page == nullptr) return;
        check(page->itemText(kSizeField) == "900", "the method page did not start with 900");
        click(*page, 1103);
        // The choices exclude each other: with 1103 on, 1102, which was selected until now, has to
        // be off.
        check(waitFor([&] { return isChecked(*page, 1103); }), "Floppy is not selected");
        check(!isChecked(*page, 1102), "EMail is still selected");
        check(waitFor([&] { return page->itemText(kSizeField) == "1399"; }),
              "the Floppy size is not shown");
        // Read without a wait of its own: the count has to be planned by the time the new size
        // shows. The size went from 900 to 1399, and 1399 gives 2 segments for this source.
        check(page->itemText(kCountField) == "2", "the count was not planned");
        screenshot(sheet, "gtk-wizard-method-page");
        press(sheet, kNext);

        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "no destination page");
        if (page == nullptr) return;
        click(*page, destination_page::kSelectedFolderChoice);
        // The field is switched on by the choice just clicked, so the typing waits until it can
        // take text.
        check(waitFor([&] { return isEnabled(*page, kOutputField); }),
              "the output field is off for a selected folder");
        typeText(*page, kOutputField, out);
        // Only the beginning is compared, so text put behind the typed folder would pass here. The
        // file checks after the run settle the folder itself, as they look for the segments
        // directly in it.
        check(waitFor([&] { return page->itemText(kOutputField).starts_with(out); }),
              "the output folder was not taken");
        screenshot(sheet, "gtk-wizard-destination-page");
        press(sheet, kNext);

        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        check(waitFor([&] { return buttonOffered(sheet, kFinish); }),
              "the options page offers no Finish");
        check(isChecked(*page, options_page::kUseZarnChoice), "Use Zarn is not selected");
        check(title(sheet) == "Options", "the sheet's caption is " + title(sheet));
        screenshot(sheet, "gtk-wizard-options-page");
        press(sheet, kFinish);
        // The sheet goes first; the notice of the finished job is answered only after that.
        check(waitFor([&] { return findSheet() == nullptr; }), "Finish did not close the wizard");
        answerFinished();
    });
    EXPECT_TRUE(std::filesystem::exists(out + "/film0001.zrn"));
    EXPECT_TRUE(std::filesystem::exists(out + "/film0002.zrn"));
    // The plan said 2, so film0001 and film0002 exist and a third segment would mean that the job
    // did not follow the plan.
    EXPECT_FALSE(std::filesystem::exists(out + "/film0003.zrn"));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// A join skips the method page both ways.
TEST_F(GtkWizardTest, JoinsASetFromTheFirstPageToFinish) {
    const std::string segment = makeSet(temp.file("set"));
    // Fatal on purpose: without a segment to drop, the test ends here, before a window is opened.
    ASSERT_TRUE(std::filesystem::exists(segment));
    const std::string out = temp.file("joined");
    run([&](GtkWindow* sheet) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        dropFile(*page, segment);
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the dropped segment brought no Next");
        press(sheet, kNext);
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Next did not go to the destination page");
        if (page == nullptr) return;
        check(!isEnabled(*page, destination_page::kRemovableMediaBox),
              "the removable-media box is on in a join");
        press(sheet, kBack);
        // The wait matters for the next press: a Next sent while the destination page still stood
        // would lead on to the options page instead.
        check(waitForPage(sheet, file_page::kCloseWizardButton) != nullptr,
              "Back did not go to the file page");
        press(sheet, kNext);
        page = waitForPage(sheet, destination_page::kSelectedFolderChoice);
        check(page != nullptr, "Next did not go to the destination page again");
        if (page == nullptr) return;
        click(*page, destination_page::kSelectedFolderChoice);
        typeText(*page, kOutputField, out);
        check(waitFor([&] { return page->itemText(kOutputField).starts_with(out); }),
              "the output folder was not taken");
        press(sheet, kNext);
        page = waitForPage(sheet, options_page::kUseZarnChoice);
        check(page != nullptr, "no options page");
        if (page == nullptr) return;
        check(!isEnabled(*page, options_page::kUseZarnChoice),
              "the rebuild method is offered in a join");
        check(waitFor([&] { return buttonOffered(sheet, kFinish); }),
              "the options page offers no Finish");
        press(sheet, kFinish);
        answerFinished();
    });
    EXPECT_EQ(zarn::testing::readBytes(out + "/film.mkv"), zarn::testing::readBytes(source));
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// Close Wizard has to do three things: close the sheet, bring back the main window and turn the
// wizard off for the next start, both in the settings file and in the settings held in memory. No
// job may start on the way.
TEST_F(GtkWizardTest, CloseWizardSavesTheSettingAndShowsTheMainWindow) {
    run([&](GtkWindow* sheet) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        check(page->itemText(file_page::kTitleText) == "Welcome To Zarn!", "no welcome line");
        check(title(sheet) == "Select File", "the sheet's caption is " + title(sheet));
        screenshot(sheet, "gtk-wizard-file-page");
        click(*page, file_page::kCloseWizardButton);
        check(waitFor([&] { return findSheet() == nullptr; }), "Close Wizard did not close it");
        check(waitFor([&] { return windowShown(findWindow(mainDialogTable())); }),
              "the main window did not come back");
        // Written before the main window's Cancel writes it again.
        const std::string file = folders.dataFolder + kSettingsFileName;
        check(std::filesystem::exists(file), "Close Wizard did not save the settings");
        const std::vector<std::uint8_t> bytes = zarn::testing::readBytes(file);
        // Byte 8 holds the wizard setting, 0 for off. The size is compared first, so a file of
        // another length fails the check without that byte being read.
        check(bytes.size() == kSettingsFileSize && bytes[8] == 0,
              "the saved settings keep the wizard on");
    });
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(settings.wizardAtStart, 0u);
}

// A set whose segment 1 is lost, dropped on the file page, is rebuilt there as a job: the
// page shows what it does and its bar while Next is off; the sheet's Cancel stops it and
// the wizard stays; dropped again it is rebuilt, the report is the sheet's, and Next goes on.
TEST_F(GtkWizardTest, ALostFirstSegmentIsRebuiltOnTheFilePageAndCancelStopsIt) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set/film/film0001.zrn");
    // Kept before the file is removed, as the measure for the rebuilt segment, which must match it
    // byte for byte.
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    std::string report;
    run([&](GtkWindow* sheet) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Set before the drop, because the drop starts the rebuild at once. With the reads of
        // film0003.zrn held, the job stands still while the page's state is looked at.
        platform.holdReads("film0003.zrn");
        dropFile(*page, segment);
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the rebuild read nothing");
        check(waitFor([&] {
                  return isShown(*page, file_page::kStatusText) &&
                         page->itemText(file_page::kStatusText) == "Checking segments";
              }),
              "the page shows no status");
        check(isShown(*page, file_page::kProgressBar), "the page shows no bar");
        check(!buttonOffered(sheet, kNext), "Next is offered during the rebuild");
        check(!isEnabled(*page, file_page::kChooseButton), "Choose is on during the rebuild");
        check(!isEnabled(*page, file_page::kCloseWizardButton),
              "Close Wizard is on during the rebuild");
        screenshot(sheet, "gtk-wizard-file-page-rebuilding");
        press(sheet, "Cancel");
        // The request must have arrived before the reads are let go; otherwise the rebuild could
        // run to its end and leave nothing to stop.
        check(waitFor([&] { return job.stopRequested.load(); }), "Cancel did not stop the job");
        platform.releaseReads();
        // The bar going away marks the end of the job. The checks on the sheet, the file and
        // Choose would come too early before that.
        check(waitFor([&] { return !isShown(*page, file_page::kProgressBar); }),
              "the stopped rebuild did not end");
        check(findSheet() == sheet, "Cancel closed the wizard during the rebuild");
        check(!std::filesystem::exists(first), "a stopped rebuild left segment 1");
        check(isEnabled(*page, file_page::kChooseButton), "Choose stays off");

        dropFile(*page, segment);
        GtkDialogWindow* view = waitForReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        // Copied out while the report is still open, since the text is searched after the run,
        // when its window is gone.
        report = view->itemText(kNoticeTextView);
        check(ownerOf(*view) == sheet, "the report is not the wizard's");
        click(*view, kNoticeContinue);
        check(waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; }),
              "the report did not close");
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the rebuilt set brought no Next");
        press(sheet, kNext);
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "Next did not go to the destination page");
        // With no job running, the same Cancel that only stopped the rebuild before now closes the
        // wizard.
        press(sheet, "Cancel");
        check(waitFor([&] { return findSheet() == nullptr; }), "Cancel did not close the wizard");
    });
    EXPECT_NE(report.find("Rebuilt from the recovery volumes: film0001.zrn"), std::string::npos)
        << report;
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

// Next pressed for a typed set whose segment 1 is lost starts the rebuild; once its report
// is closed and the set loads, the wizard goes on to the destination page by itself.
TEST_F(GtkWizardTest, ARebuildStartedByNextGoesOnOnceTheSetLoads) {
    const std::string segment = makeSet(temp.file("set"), 1);
    const std::string first = temp.file("set/film/film0001.zrn");
    const std::vector<std::uint8_t> sent = zarn::testing::readBytes(first);
    std::filesystem::remove(first);
    run([&](GtkWindow* sheet) {
        GtkDialogWindow* page = waitForPage(sheet, file_page::kCloseWizardButton);
        check(page != nullptr, "no file page");
        if (page == nullptr) return;
        // Typing, unlike dropping, only brings Next; the rebuild waits for the press.
        typeText(*page, file_page::kFileField, segment);
        check(waitFor([&] { return buttonOffered(sheet, kNext); }),
              "the typed path brought no Next");
        press(sheet, kNext);
        GtkDialogWindow* view = waitForReport();
        check(view != nullptr, "the rebuild showed no report");
        if (view == nullptr) return;
        // With the report still open, the file page must be the same one as before the press.
        check(waitForPage(sheet, file_page::kCloseWizardButton) == page,
              "the wizard left the file page before the rebuild ended");
        click(*view, kNoticeContinue);
        // Next is not pressed a second time: the first press has to carry the wizard on once the
        // report is closed.
        check(waitForPage(sheet, destination_page::kSelectedFolderChoice) != nullptr,
              "the rebuilt set did not go on to the destination page");
        screenshot(sheet, "gtk-wizard-after-rebuild");
        press(sheet, "Cancel");
        check(waitFor([&] { return findSheet() == nullptr; }), "Cancel did not close the wizard");
    });
    EXPECT_EQ(zarn::testing::readBytes(first), sent);
}

}  // namespace
}  // namespace zarn::ui::gtk
