/*
 * Runs the real windows on the test's own thread while a second thread plays the user. The driver
 * starts before any window exists, so its work begins with a wait for the window it needs. It
 * keeps its first failure in a string, which the test thread reads after joining it. The wizard
 * variant wraps the same run: it hands the sheet to the driver, then waits for the main window and
 * closes it, which ends the loop.
 */
#include "gtk/gtk_window_fixture.h"

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/input_inspection.h"
#include "engine/worker.h"
#include "planning/size_planner.h"
#include "support/fake_ports.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"

namespace zarn::ui::gtk::testing {

GtkWindowTest::GtkWindowTest() {
    settings.destinationKind = DestinationKind::Folder;
    folders.programFolder = temp.file("");
    folders.dataFolder = temp.file("");
    source = temp.file("film.mkv");
    zarn::testing::writeBytes(source, zarn::testing::patternBytes(2100000, 3));
}

void GtkWindowTest::SetUp() {
    // The skip ends the test before its body, so no driver thread is started without a display.
    if (!started) GTEST_SKIP() << "no display to open windows on";
}

void GtkWindowTest::runWindows(const std::function<void()>& driver) {
    std::thread thread(driver);
    const ArgumentReader noArguments = [](std::uint32_t, std::string& output) {
        output.clear();
        return false;
    };
    const JobContext context{platform, ui.notices(), notice, job, settings, options};
    // The program always has its wizard: with wizardAtStart it opens first, and the main
    // window's Wizard button opens it again.
    const std::unique_ptr<WizardRunner> wizard = ui.makeWizard(context, folders, noArguments);
    const bool ran = ui.runMainWindow(context, folders, noArguments, wizard.get());
    // The driver writes failure without a lock, so it is read after the join.
    thread.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(failure, "");
}

void GtkWindowTest::check(bool condition, const std::string& what) {
    // Later failures often follow from the first, so they do not replace it. The driver is not
    // stopped here: callers test their pointers themselves.
    if (!condition && failure.empty()) failure = what;
}

GtkDialogWindow* GtkWindowTest::waitForMainWindow() {
    GtkDialogWindow* main = nullptr;
    const bool opened = waitFor([&] {
        main = findWindow(mainDialogTable());
        return main != nullptr && main->itemText(kFileField) == "None Selected";
    });
    check(opened, "the main window did not open");
    // The window may have been found without ever showing the start text; that counts as not
    // opened, so main alone does not decide.
    return opened ? main : nullptr;
}

void GtkWindowTest::leave(GtkDialogWindow& main) {
    if (!ended(main)) click(main, kCancelButton);
}

void GtkWindowTest::load(GtkDialogWindow& main) {
    typeText(main, kFileField, source);
    check(waitFor([&] { return main.itemText(kStartButton) == "Go Zarn!"; }),
          "the source did not load");
}

bool buttonOffered(GtkWindow* sheet, const char* label) {
    GtkWidget* button = sheetButton(sheet, label);
    return callOnMainThread([&] {
        return button != nullptr && gtk_widget_get_visible(button) &&
               gtk_widget_is_sensitive(button);
    });
}

void press(GtkWindow* sheet, const char* label) {
    GtkWidget* button = sheetButton(sheet, label);
    // The action is queued and runs after press may have returned, so the pointer is captured by
    // value.
    act([button] {
        if (button != nullptr) gtk_widget_activate(button);
    });
}

GtkDialogWindow* waitForPage(GtkWindow* sheet, int id) {
    GtkDialogWindow* page = nullptr;
    waitFor([&] {
        page = currentPage(sheet);
        return page != nullptr && page->widget(id) != nullptr;
    });
    // After a timeout page may still point to another page of the sheet, so the control is looked
    // up once more.
    return page != nullptr && page->widget(id) != nullptr ? page : nullptr;
}

void GtkWizardTest::run(const std::function<void(GtkWindow* sheet)>& drive) {
    runWindows([&] {
        GtkWindow* sheet = nullptr;
        if (!waitFor([&] { return (sheet = findSheet()) != nullptr; })) {
            check(false, "the wizard did not open");
        } else {
            check(!windowShown(findWindow(mainDialogTable())),
                  "the main window is shown with the wizard");
            drive(sheet);
        }
        // This part also runs when the sheet never came, because the main window has to close
        // before runWindows can return.
        GtkDialogWindow* main = nullptr;
        check(waitFor([&] { return windowShown(main = findWindow(mainDialogTable())); }),
              "the main window did not come back");
        if (main != nullptr) click(*main, kCancelButton);
    });
}

std::string GtkWizardTest::makeSet(const std::string& folder, std::uint32_t volumes) {
    zarn::testing::ScriptedNotices quiet;
    NoticeState setNotice;
    JobRecord setJob;
    SettingsRecord setSettings;
    setSettings.recoveryVolumes = volumes;
    JobContext context{platform, quiet, setNotice, setJob, setSettings, options};
    std::filesystem::create_directories(folder);
    setJob.inputPath = source;
    setJob.outputFolder = folder;
    // The plan below reads fileSize from the fresh job record, so the input is inspected first.
    // The local records leave the fixture's own job, notice and settings untouched.
    inspectInput(context, nullptr);
    const SizePlan plan = planFromSize(setJob.fileSize, 1024, 1024);
    setJob.segmentSizeKB = plan.segmentSizeKB;
    setJob.segmentCount = plan.segmentCount;
    setJob.setPhase(JobPhase::Armed);
    runJob(context, nullptr);
    return folder + "/film/film0002.zrn";
}

void GtkWizardTest::answerFinished() {
    GtkDialogWindow* finished = waitForNotice(kNoticeLine2, "Finished");
    check(finished != nullptr, "the job did not finish in the main window");
    if (finished == nullptr) return;
    GtkDialogWindow* main = findWindow(mainDialogTable());
    check(main != nullptr && ownerOf(*finished) == main->topLevel(),
          "the notice is not the main window's");
    click(*finished, kNoticeContinue);
    waitFor([&] { return findWindow(noticeDialogTable()) == nullptr; });
}

}  // namespace zarn::ui::gtk::testing
