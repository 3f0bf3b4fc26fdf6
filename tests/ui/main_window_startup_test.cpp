/*
 * Checks the state the main window reaches right after start-up, before a job is started. Settings
 * and command line arguments are filled in first, because open() builds the window, runs its
 * creation step and fires the initialisation timer in one go. The tests then compare the controls,
 * the job record, the shell and the wizard recorder with what those inputs should give. The last
 * test reads the dialog table alone and opens no window.
 */
#include "main_window_fixture.h"

namespace zarn::ui::testing {
namespace {

TEST_F(MainWindowTest, StartWithoutArgumentsShowsNothingLoaded) {
    open();
    EXPECT_EQ(window.itemText(kFileField), "None Selected");
    EXPECT_EQ(window.itemText(kSizeText), "XXX");
    EXPECT_EQ(window.itemText(kSizeUnitText), "Bytes");
    EXPECT_EQ(window.itemText(kCountField), "2");
    EXPECT_EQ(window.itemText(kSizeField), "900");
    EXPECT_EQ(window.itemText(kNameField), "No File");
    EXPECT_EQ(window.itemText(kChecksumField), "0");
    EXPECT_EQ(window.itemText(kOutputField), desktop());
    EXPECT_EQ(window.itemText(kStartButton), "Decide!");
    EXPECT_FALSE(window.isEnabled(kStartButton));
    EXPECT_FALSE(job.inputReady);
    EXPECT_EQ(job.segmentCount, 2u);
    // The record does not hold the number on screen: the field shows 900 while this is 921, so
    // each needs its own check.
    EXPECT_EQ(job.segmentSizeKB, 921u);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    // open() fires this timer once; it must be gone afterwards, or the initialisation would run
    // again.
    EXPECT_FALSE(window.timerPeriod(kInitTimer).has_value());
    // With only the program name in the arguments, nothing gets loaded, and that must pass without
    // a notice.
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(MainWindowTest, StartSwitchesEveryOptionControlOff) {
    open();
    for (int id :
         {kUseDescriptionBox, kDescriptionField, kEncryptBox, kKeyField, kPresetList, kCountField,
          kSizeField, kCountSlider, kRebuildMethodList, kDestinationList, kOutputField,
          kOutputChooseButton, kUseChecksumBox, kCheckChecksumButton, kStartButton}) {
        EXPECT_FALSE(window.isEnabled(id)) << id;
    }
    // The spinners stay on although the count and size fields beside them are off, so a field and
    // its spinner must not be assumed to switch together.
    for (int id : {kFileField, kInputChooseButton, kHelpButton, kAboutButton, kWizardButton,
                   kCancelButton, kMemoryList, kCountSpinner, kSizeSpinner, kChecksumField}) {
        EXPECT_TRUE(window.isEnabled(id)) << id;
    }
    EXPECT_TRUE(window.isVisible(kHelpButton));
    EXPECT_FALSE(window.isVisible(kProgressBar));
}

TEST_F(MainWindowTest, ListsHoldTheirEntriesAndTheStoredChoices) {
    settings.rebuildMethod = RebuildMethod::BatchFile;
    settings.destinationKind = DestinationKind::SameAsSource;
    settings.memoryMode = MemoryMode::Maximum;
    open();
    const std::vector<std::string> presets = window.listEntries(kPresetList);
    ASSERT_EQ(presets.size(), 19u);
    EXPECT_EQ(presets.front(), "Manual");
    EXPECT_EQ(presets[1], "EMail");
    EXPECT_EQ(presets[7], "CD 74");
    EXPECT_EQ(presets.back(), "DVD");
    // The test stores no preset, so this is the starting choice: entry 1, "EMail", and not
    // "Manual" at 0.
    EXPECT_EQ(window.selectedListItem(kPresetList), 1);
    EXPECT_EQ(window.listEntries(kRebuildMethodList),
              (std::vector<std::string>{"Zarn", "BAT file"}));
    EXPECT_EQ(window.selectedListItem(kRebuildMethodList), 1);
    EXPECT_EQ(window.listEntries(kDestinationList),
              (std::vector<std::string>{"Folder", "Floppy", "Named Folder", "Same as Source"}));
    EXPECT_EQ(window.selectedListItem(kDestinationList), 3);
    EXPECT_EQ(window.listEntries(kMemoryList),
              (std::vector<std::string>{"Maximum", "Physical", "Half"}));
    EXPECT_EQ(window.selectedListItem(kMemoryList), 0);
}

TEST_F(MainWindowTest, CheckBoxesFollowTheSettings) {
    settings.useChecksum = 0;
    settings.useDescription = 1;
    open();
    EXPECT_FALSE(window.isItemChecked(kUseChecksumBox));
    EXPECT_TRUE(window.isItemChecked(kUseDescriptionBox));
    EXPECT_FALSE(window.isItemChecked(kEncryptBox));
}

TEST_F(MainWindowTest, SpinnersStopAtTheirLowerEndsButTypingIsNotLimited) {
    open();
    EXPECT_EQ(window.range(kCountSpinner), (std::pair<std::uint32_t, std::uint32_t>{2, 32767}));
    EXPECT_EQ(window.range(kSizeSpinner), (std::pair<std::uint32_t, std::uint32_t>{1, 32767}));
    // The count starts at 2, already its lower end, so stepping down changes nothing. The size
    // starts at 900 and is sent far below zero, yet stops at 1.
    ASSERT_TRUE(window.spin(kCountSpinner, -5));
    EXPECT_EQ(window.itemText(kCountField), "2");
    ASSERT_TRUE(window.spin(kSizeSpinner, -5000));
    EXPECT_EQ(window.itemText(kSizeField), "1");
}

TEST_F(MainWindowTest, FirstTooltipsAreSetButNotThoseOfTheFirstLoadAttempt) {
    open();
    EXPECT_EQ(window.tooltip(kCancelButton), "Abandon Job and Quit");
    EXPECT_EQ(window.tooltip(kFileField), "File for Zarning or UnZarning");
    EXPECT_EQ(window.tooltip(kOutputChooseButton), "Select Folder for Zarned File");
    EXPECT_EQ(window.tooltip(kUseChecksumBox), "Enables CRC comparison when Zarning && UnZarning");
    // The load attempt of "None Selected" ran before the tooltip window existed.
    EXPECT_FALSE(window.tooltip(kOutputField).has_value());
    EXPECT_FALSE(window.tooltip(kStartButton).has_value());

    load(makeFile("clip.avi", 3000));
    EXPECT_EQ(window.tooltip(kOutputField), "Output Folder for Zarned File");
    EXPECT_EQ(window.tooltip(kStartButton), "Start Zarning");
    // Loading a plain file replaces the neutral text checked above with the one for splitting.
    EXPECT_EQ(window.tooltip(kFileField), "File to be Zarned");
}

TEST_F(MainWindowTest, SystemMenuAndAboutIcon) {
    open();
    // The whole list is compared, so an extra or repeated menu entry fails too.
    EXPECT_EQ(shell.systemMenu(),
              (std::vector<std::pair<int, std::string>>{{5000, "On Top Toggle"}}));
    EXPECT_EQ(shell.buttonIcon(), (std::pair{kAboutButton, kHourglassIcon}));
}

TEST_F(MainWindowTest, FloppyDestinationAtStartAsksPerSegment) {
    settings.destinationKind = DestinationKind::Floppy;
    open();
    // No list selection is made here; the stored destination alone must set the flag during
    // start-up.
    EXPECT_TRUE(job.promptPerSegment);
}

TEST_F(MainWindowTest, SegmentAsFirstArgumentBecomesAJoin) {
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 3;
    header.sourceName = "holiday.avi";
    header.fileSize = 1234567;
    header.checksum = 0xDEADBEEF;
    makeSegmentOne(temp.file("holi"), header);
    // Only holi0001.zrn is on disk, yet the argument names segment 2: the name, size and checksum
    // expected below come from the header of segment 1.
    arguments.push_back(temp.file("holi0002.zrn"));
    open();
    EXPECT_TRUE(job.inputReady);
    EXPECT_FALSE(job.splitMode);
    EXPECT_EQ(window.itemText(kStartButton), "Go UnZarn!");
    EXPECT_EQ(window.itemText(kNameField), "holiday.avi");
    EXPECT_EQ(window.itemText(kSizeText), "1, 234, 567");
    // 0xDEADBEEF is above the signed 32-bit range, so this also shows that the checksum is printed
    // unsigned; as signed it would read -559038737.
    EXPECT_EQ(window.itemText(kChecksumField), "3735928559");
    // The field keeps the path that was given, not that of the segment whose header was read.
    EXPECT_EQ(window.itemText(kFileField), temp.file("holi0002.zrn"));
}

// A batch input that did not load opens the window; its option is no path to try again,
// so its notice is not shown a second time.
TEST_F(MainWindowTest, AnOptionAsFirstArgumentIsNoPathToLoad) {
    for (const std::string& option : {"/i=" + temp.file("none0001.zrn"),
                                      "/I=" + temp.file("none0001.zrn"), std::string("/q")}) {
        SCOPED_TRACE(option);
        // The list is replaced rather than extended, so that each round's option stands at index
        // 1.
        arguments = {"Zarn.exe", option};
        open();
        EXPECT_FALSE(job.inputReady);
        // Shown dialogs add up over the rounds, so a notice from an earlier round would fail here
        // as well.
        EXPECT_TRUE(notices2().empty());
    }
}

TEST_F(MainWindowTest, WizardAtStartRunsWithTheWindowHidden) {
    settings.wizardAtStart = 1;
    open();
    EXPECT_EQ(wizard.runs, 1u);
    // The recorder's flag starts as true, so false can only come from a run that found the window
    // hidden.
    EXPECT_FALSE(wizard.windowShownDuringRun);
    EXPECT_TRUE(window.isShown());
}

TEST_F(MainWindowTest, TableHoldsTheTemplate) {
    const DialogTable& table = mainDialogTable();
    EXPECT_EQ(table.name, "MAINDIALOG");
    EXPECT_EQ(table.className, "Zarn");
    EXPECT_EQ(table.width, 250);
    EXPECT_EQ(table.height, 292);
    EXPECT_NE(table.style & kDialogAcceptsFiles, 0u);
    // 41 of the original template, and the recovery volumes field, its spinner, its label
    // and the Verify button.
    EXPECT_EQ(table.controls.size(), 45u);
    // Template order is Tab order: the file field first, the start button after Cancel.
    EXPECT_EQ(table.controls.front().id, kFileField);
    const Control* start = table.find(kStartButton);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, ControlKind::DefaultPushButton);
    // Both pointers lie in the controls array, so subtracting its start gives positions: the start
    // button must come directly after Cancel.
    EXPECT_EQ(start - table.controls.data(), table.find(kCancelButton) - table.controls.data() + 1);
    EXPECT_FALSE(table.find(kProgressBar)->visible);
    // This is the template's caption; after start-up without a file the same control reads "XXX".
    EXPECT_EQ(table.find(kSizeText)->caption, "0");
}

}  // namespace
}  // namespace zarn::ui::testing
