#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/failing_platform.h"
#include "support/temp_folder.h"
#include "ui/gtk/gtk_test_helpers.h"
#include "ui/gtk/gtk_ui.h"

namespace zarn::ui::gtk::testing {

// The program's windows as a user meets them, on the test's own X server: this thread
// runs the main window (and, with the wizard on, the wizard first) while a driver thread
// works them as a user would. Every GTK window test derives from it and only says how its
// driver reaches the window it drives.
class GtkWindowTest : public ::testing::Test {
public:
    // Public, so that a table of cases can work the windows through the fixture.
    GtkWindowTest();
    void SetUp() override;

    // Runs the windows until the main window closes; the driver runs meanwhile. What went
    // wrong in the driver is reported once the windows have closed.
    void runWindows(const std::function<void()>& driver);

    // Remembers the first thing that went wrong; the driver goes on, so that it can still
    // leave the windows as a user would.
    void check(bool condition, const std::string& what);

    // The main window once it has opened and shows no file yet; null (and a failure) if it
    // did not come.
    GtkDialogWindow* waitForMainWindow();
    // Leaves through Cancel, when the driver has not closed the main window itself.
    void leave(GtkDialogWindow& main);

    // Types the source's path into the file field and waits for it to load.
    void load(GtkDialogWindow& main);

    bool started = startTestGtk();
    zarn::testing::TempFolder temp;
    zarn::testing::FailingPlatform platform;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;
    GtkUi ui;
    // A file of 2 100 000 bytes: two segments of the Floppy preset.
    std::string source;
    std::string failure;
};

// The wizard's sheet buttons by caption.
inline constexpr const char* kBack = "< _Back";
inline constexpr const char* kNext = "_Next >";
inline constexpr const char* kFinish = "_Finish";

// Whether the sheet shows the button and it can be pressed.
[[nodiscard]] bool buttonOffered(GtkWindow* sheet, const char* label);
// Presses the sheet's button, as a click would.
void press(GtkWindow* sheet, const char* label);
// Waits until the sheet shows the page that holds the control.
[[nodiscard]] GtkDialogWindow* waitForPage(GtkWindow* sheet, int id);

// The program as a user meets it with the wizard on: the main window's start opens the
// real sheet, which the driver works; the main window comes back once it has closed.
class GtkWizardTest : public GtkWindowTest {
protected:
    GtkWizardTest() { settings.wizardAtStart = 1; }

    // The driver gets the sheet; it leaves the main window through Cancel afterwards.
    void run(const std::function<void(GtkWindow* sheet)>& drive);

    // Splits the source into a set in folder/film without any window, as a batch run
    // does, with that many recovery volumes; the path of its second segment.
    std::string makeSet(const std::string& folder, std::uint32_t volumes = 0);

    // Closes the main window's Finished notice that follows a wizard's job.
    void answerFinished();
};

}  // namespace zarn::ui::gtk::testing
