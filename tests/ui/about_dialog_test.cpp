/*
 * Runs the About dialog without a screen and checks its texts and the folders its buttons open.
 */
#include "ui/about_dialog.h"

#include <gtest/gtest.h>

#include "support/failing_platform.h"
#include "ui/headless/headless_dialogs.h"

namespace zarn::ui {
namespace {

TEST(AboutDialogTest, ShowsTheSystemAndOpensBothFolders) {
    zarn::testing::FailingPlatform platform;
    headless::HeadlessDialogs dialogs;
    AboutDialog about(platform, "/opt/zarn/", "/home/u/.config/Orvane/Zarn/", "Linux 6.1");
    // Queued before runModal(), so that the answer is ready when the dialog comes up.
    dialogs.queueResponder([](headless::HeadlessWindow& dialog) {
        EXPECT_TRUE(dialog.click(kAboutProgramFolderButton));
        EXPECT_TRUE(dialog.click(kAboutDataFolderButton));
        // Opening a folder must leave the dialog up; Escape is what ends it.
        EXPECT_FALSE(dialog.dialogEnded());
        EXPECT_TRUE(dialog.pressEscape());
    });
    dialogs.runModal(aboutDialogTable(), about, nullptr);
    EXPECT_EQ(dialogs.unansweredCount(), 0u);
    EXPECT_EQ(dialogs.last().text(kAboutSystemText), "Running on Linux 6.1");
    EXPECT_EQ(dialogs.last().text(kAboutVersionText), "Zarn 1.5");
    EXPECT_EQ(dialogs.last().text(kAboutLicenceText),
              "Copyright (c) 2026 The Zarn developers. Free software under the MIT licence.");
    // The comparison covers order and number too: the program folder first, then the data folder,
    // each opened once.
    EXPECT_EQ(platform.openedDocuments(),
              (std::vector<std::string>{"/opt/zarn/", "/home/u/.config/Orvane/Zarn/"}));
}

}  // namespace
}  // namespace zarn::ui
