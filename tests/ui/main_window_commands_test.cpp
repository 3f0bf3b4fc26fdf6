#include "main_window_fixture.h"

namespace zarn::ui::testing {
namespace {

// Only the finished path names an existing file, so the load that counts is the one set off by the
// last character. Loads tried on the shorter prefixes must neither get in its way nor leave the
// input marked as not ready.
TEST_F(MainWindowTest, TypingAPathTriesALoadAfterEveryCharacter) {
    open();
    const std::string path = makeFile("a.txt", 3000);
    ASSERT_TRUE(window.replaceText(kFileField, ""));
    ASSERT_TRUE(window.typeText(kFileField, path));
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(job.inputPath, path);
    EXPECT_EQ(window.itemText(kNameField), "a.txt");
}

TEST_F(MainWindowTest, TypingTowardsASegmentNameCanAskForTheFirstFile) {
    open();
    // With the extension still one letter short, the name is not taken for a segment, so no notice
    // appears.
    ASSERT_TRUE(window.replaceText(kFileField, temp.file("set0003.zr")));
    EXPECT_EQ(dialogs.count(), 0u);
    // The last letter makes the name set0003.zrn, a later segment of a set whose first file was
    // never created, and the load tried at that moment raises the notice.
    ASSERT_TRUE(window.typeText(kFileField, "n"));
    ASSERT_GE(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().text(kNoticeLine2), "Cannot find first file!");
    EXPECT_EQ(dialogs.last().owner, &window);
}

TEST_F(MainWindowTest, ClickingIntoTheFileFieldLoadsItAgain) {
    open();
    load(makeFile("movie.avi", 1234567));
    // Both fields are moved off the planned values first, so that the checks below can tell a
    // fresh load from fields that merely kept their text.
    ASSERT_TRUE(window.replaceText(kSizeField, "300"));
    ASSERT_TRUE(window.replaceText(kOutputField, temp.file("elsewhere")));
    ASSERT_TRUE(window.focus(kFileField));
    // The load puts back the preset's 899 KB and plans again: 1234567 bytes are about 1205.6 KB,
    // which needs two segments of 603 KB. The output folder returns to the default as well.
    EXPECT_EQ(window.itemText(kSizeField), "899");
    EXPECT_EQ(window.itemText(kCountField), "2");
    EXPECT_EQ(job.segmentSizeKB, 603u);
    EXPECT_EQ(window.itemText(kOutputField), inside(desktop(), "movie"));
}

struct DropCase {
    const char* name;
    // Loads first.bin, 9000 bytes long, before the drop, so that "9, 000" afterwards means the
    // input did not change.
    bool loadFirst;
    bool duringJob;
    const char* dropped;  // inside the temporary folder
    // The size text expected after the drop, or null to keep it.
    const char* sizeText;
    const char* outputEnds;  // the output field's expected ending, or null to keep it
};

class Drops : public MainWindowTest, public ::testing::WithParamInterface<DropCase> {};

// Drops two paths at once and compares the size text and output folder with the case, or with
// their values before the drop. The dot in the name decides: a path with one is tried as input, a
// path without one becomes the output folder if an input is loaded.
TEST_P(Drops, TakeFilesAsInputAndFoldersAsOutput) {
    const DropCase& c = GetParam();
    open();
    std::filesystem::create_directories(temp.path() / "Out");
    // A folder with a dot in its name, to show that the name is judged and not what is on the
    // disk. README below is the reverse, a real file without a dot.
    std::filesystem::create_directories(temp.path() / "a.b");
    makeFile("README", 5000);
    makeFile("clip.avi", 5000);
    if (c.loadFirst) load(makeFile("first.bin", 9000));
    const std::string outputBefore = window.itemText(kOutputField);
    const std::string sizeBefore = window.itemText(kSizeText);
    // Only the phase is set by hand; no worker runs. That is enough for the window to refuse the
    // drop.
    if (c.duringJob) job.setPhase(JobPhase::Running);
    ASSERT_TRUE(window.dropFiles({temp.file(c.dropped), temp.file("first.bin")}));
    job.setPhase(JobPhase::Idle);
    EXPECT_EQ(window.itemText(kSizeText), c.sizeText ? std::string(c.sizeText) : sizeBefore);
    if (c.outputEnds == nullptr) {
        EXPECT_EQ(window.itemText(kOutputField), outputBefore);
    } else {
        // The cases write their endings with '/', which is swapped for the platform's own
        // separator so that one table serves every platform.
        std::string ending = c.outputEnds;
        for (char& ch : ending) {
            if (ch == '/') ch = platform.pathSeparator();
        }
        EXPECT_TRUE(window.itemText(kOutputField).ends_with(ending))
            << window.itemText(kOutputField);
    }
}

// In the dotted folder case the load is tried and fails, so the size turns to "XXX" while the
// output stays. In the README case the size stays at first.bin's 9000 bytes and the output ends in
// README/first, the source's bare name inside the dropped path.
INSTANTIATE_TEST_SUITE_P(
    Cases, Drops,
    ::testing::Values(
        // Only the first of several paths counts.
        DropCase{"FileLoads", false, false, "clip.avi", "5, 000", "/Desktop/clip"},
        DropCase{"FolderWithADotCountsAsAFile", true, false, "a.b", "XXX", nullptr},
        // The named-folder destination then puts the source's name inside it.
        DropCase{"PathWithoutADotIsTheOutputFolder", true, false, "README", "9, 000",
                 "/README/first"},
        DropCase{"FolderWithoutInputDoesNothing", false, false, "Out", nullptr, nullptr},
        DropCase{"NothingDuringAJob", true, true, "clip.avi", "9, 000", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, PresetListAppliesItsSizeWhenChosenOrFocused) {
    open();
    load(makeFile("big.iso", 10 * 1024 * 1024));
    // The file is 10240 KB, and 10240 / 1399 is about 7.3, so the plan needs 8 segments.
    ASSERT_TRUE(window.choose(kPresetList, 2));  // Floppy
    EXPECT_EQ(window.itemText(kSizeField), "1399");
    EXPECT_EQ(job.segmentCount, 8u);
    ASSERT_TRUE(window.replaceText(kSizeField, "500"));
    // Focus alone applies the selected preset again, which replaces the 500 just typed although
    // the selection did not change.
    ASSERT_TRUE(window.focus(kPresetList));
    EXPECT_EQ(window.itemText(kSizeField), "1399");
}

TEST_F(MainWindowTest, ManualPresetLeavesATypedSize) {
    open();
    load(makeFile("big.iso", 10 * 1024 * 1024));
    // Entry 0 carries no size of its own, so focusing the list has nothing to write over the typed
    // 500.
    ASSERT_TRUE(window.choose(kPresetList, 0));
    ASSERT_TRUE(window.replaceText(kSizeField, "500"));
    ASSERT_TRUE(window.focus(kPresetList));
    EXPECT_EQ(window.itemText(kSizeField), "500");
}

// The size and count fields each plan the other, and the planner writes into them as well. The
// steps run on one loaded file and build on each other: the spinner at the end starts from the 7
// that the slider left.
TEST_F(MainWindowTest, PlanningHandlersDoNotSetEachOtherOff) {
    open();
    load(makeFile("big.iso", 10 * 1024 * 1024));

    // A new size plans the count; the size field keeps what was typed.
    // The plan spreads the file over a smaller size; had the count field's handler reacted
    // to the planner's write, the size field would show that size.
    ASSERT_TRUE(window.replaceText(kSizeField, "1000"));
    // At 1000 KB the 10240 KB file needs 11 segments, about 931 KB each when spread evenly. The
    // field must still say 1000 while the job holds the smaller size.
    EXPECT_EQ(window.itemText(kSizeField), "1000");
    EXPECT_EQ(window.itemText(kCountField), std::to_string(job.segmentCount));
    EXPECT_NE(job.segmentSizeKB, 1000u);

    // A new count plans the size, which the size field then shows.
    ASSERT_TRUE(window.replaceText(kCountField, "5"));
    EXPECT_EQ(window.itemText(kCountField), "5");
    EXPECT_EQ(job.segmentCount, 5u);
    EXPECT_EQ(window.itemText(kSizeField), std::to_string(job.segmentSizeKB));
    // 10240 / 5 is exactly 2048, yet the plan holds one KB more. The 603 KB planned for a
    // 1234567-byte file in two parts fits the same pattern, 602 whole KB plus one.
    EXPECT_EQ(job.segmentSizeKB, 2049u);

    // The slider sets the count, and the size follows; its thumb is left where it is.
    ASSERT_TRUE(window.slide(kCountSlider, 7));
    EXPECT_EQ(window.itemText(kCountField), "7");
    EXPECT_EQ(job.segmentCount, 7u);
    EXPECT_EQ(window.itemText(kSizeField), std::to_string(job.segmentSizeKB));
    EXPECT_EQ(window.position(kCountSlider), 7u);

    // The spinner types into its field.
    ASSERT_TRUE(window.spin(kCountSpinner, 1));
    // One step up from the slider's 7.
    EXPECT_EQ(job.segmentCount, 8u);
    EXPECT_TRUE(job.inputReady);
}

// The spinner still changes its own field without an input, here three steps up to 5, but that
// change must not reach the planner: the size field and the job keep their starting values, which
// do not belong to a count of 5.
TEST_F(MainWindowTest, NothingPlansWhileNoInputIsReady) {
    open();
    ASSERT_TRUE(window.spin(kCountSpinner, 3));
    EXPECT_EQ(window.itemText(kCountField), "5");
    EXPECT_EQ(window.itemText(kSizeField), "900");
    EXPECT_EQ(job.segmentCount, 2u);
    EXPECT_EQ(job.segmentSizeKB, 921u);
}

// One combination of direction and choices, with the controls expected to be enabled and disabled
// under it. Controls in neither list are not checked.
struct RuleCase {
    const char* name;
    bool join;
    // A list index, used only when splitting.
    int rebuildMethod;
    // Chosen as a list index when splitting, but cast straight to DestinationKind when joining.
    int destination;
    bool encrypt;
    // Sets the header's flag when joining; when splitting it asks for a click on the box, if the
    // box is enabled by then.
    bool useDescription;
    std::vector<int> on;
    std::vector<int> off;
};

class EnablingRules : public MainWindowTest, public ::testing::WithParamInterface<RuleCase> {};

// Brings the window into the state the case describes and then checks both id lists. The order
// matters: the load settles the direction, and the rebuild method decides whether the description
// box can be clicked at all.
TEST_P(EnablingRules, SwitchControlsByDirectionAndChoices) {
    const RuleCase& c = GetParam();
    open();
    if (c.join) {
        SegmentHeader header = makeSegmentHeader();
        header.segmentCount = 2;
        header.sourceName = "report.doc";
        header.fileSize = 10;
        header.descriptionFlag = c.useDescription ? 1 : 0;
        load(makeSegmentOne(temp.file("repo"), header));
    } else {
        load(makeFile("report.doc", 50000));
    }
    ASSERT_TRUE(job.inputReady);
    // A join disables the destination list, so the choice may be refused there and the test goes
    // on; a split has to accept it.
    ASSERT_TRUE(window.choose(kDestinationList, c.destination) || c.join);
    if (c.join) {
        // With the list out of reach in a join, the kind is written to the settings directly. No
        // notification follows from that, so the rules are applied by hand.
        settings.destinationKind = static_cast<DestinationKind>(c.destination);
        main->applyEnablingRules();
    } else {
        ASSERT_TRUE(window.choose(kRebuildMethodList, c.rebuildMethod));
        // The batch file method disables this box. That case still asks for a description, to show
        // that both the box and its field stay off.
        if (c.useDescription && window.isEnabled(kUseDescriptionBox)) {
            ASSERT_TRUE(window.click(kUseDescriptionBox));
        }
    }
    if (c.encrypt) {
        ASSERT_TRUE(window.click(kEncryptBox));
    }
    // The id is printed on failure, since the loop would not otherwise tell which control was
    // wrong.
    for (int id : c.on)
        EXPECT_TRUE(window.isEnabled(id)) << id;
    for (int id : c.off)
        EXPECT_FALSE(window.isEnabled(id)) << id;
}

const std::vector<int> kSplitOnly{kCountSlider,       kSizeField,       kPresetList,
                                  kRebuildMethodList, kDestinationList, kCheckChecksumButton,
                                  kCountField};

// The pairs differ in few choices, so a failure points at one rule. Encryption enables the key
// field in both directions, destination 3 disables the output field and its button in both, and a
// join disables the planning controls and the description even when the header's flag is on.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnablingRules,
    ::testing::Values(
        RuleCase{"SplitProgramFormat",
                 false,
                 0,
                 2,
                 false,
                 false,
                 {kCountSlider, kSizeField, kPresetList, kRebuildMethodList, kDestinationList,
                  kCheckChecksumButton, kCountField, kStartButton, kUseChecksumBox, kOutputField,
                  kOutputChooseButton, kEncryptBox, kUseDescriptionBox},
                 {kKeyField, kDescriptionField}},
        RuleCase{"SplitWithDescriptionAndKey",
                 false,
                 0,
                 0,
                 true,
                 true,
                 {kUseDescriptionBox, kDescriptionField, kKeyField, kEncryptBox},
                 {}},
        RuleCase{"SplitBatchFileMethod",
                 false,
                 1,
                 2,
                 false,
                 true,
                 {kEncryptBox, kStartButton},
                 {kUseDescriptionBox, kDescriptionField}},
        RuleCase{"SplitSameAsSource",
                 false,
                 0,
                 3,
                 false,
                 false,
                 {kStartButton, kDestinationList},
                 {kOutputField, kOutputChooseButton}},
        RuleCase{"Join",
                 true,
                 0,
                 2,
                 true,
                 true,
                 {kEncryptBox, kKeyField, kOutputField, kOutputChooseButton, kStartButton,
                  kUseChecksumBox},
                 {kCountSlider, kSizeField, kPresetList, kRebuildMethodList, kDestinationList,
                  kCheckChecksumButton, kCountField, kUseDescriptionBox, kDescriptionField}},
        RuleCase{"JoinSameAsSource",
                 true,
                 0,
                 3,
                 false,
                 false,
                 {kEncryptBox, kStartButton},
                 {kOutputField, kOutputChooseButton, kKeyField}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the floppy entry among the three chosen here asks for a prompt per segment, and moving away
// from it must clear the flag again. With entry 3 the output field shows the folder that holds the
// source file.
TEST_F(MainWindowTest, DestinationListSetsTheKindAndThePerSegmentPrompt) {
    open();
    load(makeFile("clip.avi", 5000));
    ASSERT_TRUE(window.choose(kDestinationList, 1));
    EXPECT_TRUE(job.promptPerSegment);
    EXPECT_EQ(settings.destinationKind, DestinationKind::Floppy);
    ASSERT_TRUE(window.choose(kDestinationList, 3));
    EXPECT_FALSE(job.promptPerSegment);
    EXPECT_EQ(window.itemText(kOutputField), temp.path().string());
    ASSERT_TRUE(window.choose(kDestinationList, 0));
    EXPECT_FALSE(job.promptPerSegment);
}

TEST_F(MainWindowTest, CheckChecksumShowsButDoesNotStore) {
    open();
    load(makeFile("data.bin", 10000));
    // Leaving the file field loads it again, which clears the checksum; a button next.
    ASSERT_TRUE(window.focus(kHelpButton));
    // A marker value: if the button stored its result, the 5 would be gone afterwards.
    job.checksum = 5;
    ASSERT_TRUE(window.click(kCheckChecksumButton));
    const std::string shown = window.itemText(kChecksumField);
    EXPECT_NE(shown, "0");
    EXPECT_EQ(job.checksum, 5u);

    // In a join the checksum comes from the header, so the field must keep showing 12. The click
    // is refused because the button is disabled, and the direct command then goes past that check
    // to reach the handler itself.
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 2;
    header.sourceName = "x.bin";
    header.checksum = 12;
    load(makeSegmentOne(temp.file("xbin"), header));
    EXPECT_FALSE(window.click(kCheckChecksumButton));
    main->onCommand(kCheckChecksumButton);  // a notification that reaches it anyway
    EXPECT_EQ(window.itemText(kChecksumField), "12");
}

// A count of 1 can be planned but not started. The refusal has to come before the job begins,
// which is why the phase stays idle and no job timer runs.
TEST_F(MainWindowTest, EnterWithTooFewSegmentsSaysSo) {
    open();
    load(makeFile("data.bin", 100000));
    ASSERT_TRUE(window.replaceText(kCountField, "1"));
    ASSERT_EQ(job.segmentCount, 1u);
    ASSERT_TRUE(window.pressEnter());
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().text(kNoticeLine2), "Must be at least two segments");
    EXPECT_FALSE(dialogs.last().isVisible(kNoticeCancel));
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_FALSE(window.timerPeriod(kJobTimer).has_value());
}

// Enter is delivered to the window, but without an input it must neither start a job nor raise a
// notice.
TEST_F(MainWindowTest, StartIsIgnoredWithoutAnInput) {
    open();
    ASSERT_TRUE(window.pressEnter());
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
}

// Changes one setting through a list and one through the system menu, so that both ways of
// changing the record are shown to reach the saved file.
TEST_F(MainWindowTest, EscapeSavesTheSettingsAndCloses) {
    open();
    ASSERT_TRUE(window.choose(kMemoryList, 0));
    ASSERT_TRUE(window.chooseSystemMenuItem(kOnTopToggleCommand));
    ASSERT_TRUE(window.pressEscape());
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_TRUE(shell.quitPosted());
    ASSERT_TRUE(settingsFileExists());
    // A fresh record filled from disk, so the checks see what was written and not the settings
    // still in memory.
    SettingsRecord stored;
    loadSettings(platform, folders.dataFolder, stored);
    EXPECT_EQ(stored.memoryMode, MemoryMode::Maximum);
    EXPECT_EQ(stored.stayOnTop, 1u);
}

TEST_F(MainWindowTest, CloseBoxDoesNotSaveTheSettings) {
    open();
    // A changed setting gives the window something it could save, so the absent file shows that
    // this way of closing skips the save.
    ASSERT_TRUE(window.choose(kMemoryList, 0));
    ASSERT_TRUE(window.pressCloseBox());
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_TRUE(shell.quitPosted());
    EXPECT_FALSE(settingsFileExists());
}

// Toggles twice, since the window state and the stored setting have to change together in both
// directions.
TEST_F(MainWindowTest, OnTopToggleFlipsTheTopmostState) {
    open();
    EXPECT_FALSE(window.isTopmost());
    ASSERT_TRUE(window.chooseSystemMenuItem(kOnTopToggleCommand));
    EXPECT_TRUE(window.isTopmost());
    EXPECT_EQ(settings.stayOnTop, 1u);
    ASSERT_TRUE(window.chooseSystemMenuItem(kOnTopToggleCommand));
    EXPECT_FALSE(window.isTopmost());
    EXPECT_EQ(settings.stayOnTop, 0u);
    EXPECT_FALSE(window.chooseSystemMenuItem(61536));  // Close: default processing
}

TEST_F(MainWindowTest, WizardButtonSavesTheSettingsBeforeTheWizardOpens) {
    open();
    bool savedBefore = false;
    // The order is recorded from inside the wizard's run. Looking for the file after the click
    // could not tell a save before the wizard from one after it.
    wizard.onRun = [&] { savedBefore = settingsFileExists(); };
    ASSERT_TRUE(window.click(kWizardButton));
    EXPECT_EQ(wizard.runs, 1u);
    EXPECT_TRUE(savedBefore);
    // The main window is hidden while the wizard runs and shown again once it returns.
    EXPECT_FALSE(wizard.windowShownDuringRun);
    EXPECT_TRUE(window.isShown());
    EXPECT_EQ(settings.wizardAtStart, 1u);
}

TEST_F(MainWindowTest, OpenFileDialogOffersTwoFiltersAndLoadsTheChoice) {
    open();
    // An empty answer plays a dialog closed without a choice, after which no input may be loaded.
    shell.queueOpenFile(std::nullopt);
    ASSERT_TRUE(window.click(kInputChooseButton));
    EXPECT_FALSE(job.inputReady);
    ASSERT_EQ(shell.openFileRequests().size(), 1u);
    const headless::ShellRequest request = shell.openFileRequests().front();
    // The command line's first argument, read at start-up, was empty.
    EXPECT_EQ(request.initialPath, "");
    EXPECT_EQ(request.filters, (std::vector<std::pair<std::string, std::string>>{
                                   {"All Files", "*.*"}, {"Zarn Files", "*.Zrn"}}));

    const std::string path = makeFile("chosen.dat", 4000);
    shell.queueOpenFile(path);
    ASSERT_TRUE(window.click(kInputChooseButton));
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(window.itemText(kFileField), path);
}

TEST_F(MainWindowTest, OutputChooseNeedsAnInput) {
    open();
    // Without an input the button is disabled, so it is enabled by force to reach the handler
    // behind it.
    window.enableItem(kOutputChooseButton, true);
    shell.queueFolder(temp.file("picked"));
    ASSERT_TRUE(window.click(kOutputChooseButton));
    // The folder dialog does open, as the recorded request shows, but its answer is dropped and
    // the output stays at the Desktop.
    EXPECT_EQ(window.itemText(kOutputField), desktop());
    EXPECT_EQ(shell.folderRequests().front().title, "Select Output Folder:");

    load(makeFile("song.mp3", 4000));
    shell.queueFolder(temp.file("picked"));
    ASSERT_TRUE(window.click(kOutputChooseButton));
    // With an input loaded, the source's bare name is added inside the picked folder, and the
    // field and the job agree on the result.
    EXPECT_EQ(window.itemText(kOutputField), inside(temp.file("picked"), "song"));
    EXPECT_EQ(job.outputFolder, inside(temp.file("picked"), "song"));
}

// No input is loaded here, so neither button may depend on one.
TEST_F(MainWindowTest, HelpAndAboutAlwaysAct) {
    open();
    ASSERT_TRUE(window.click(kHelpButton));
    EXPECT_EQ(platform.openedDocuments(),
              (std::vector<std::string>{folders.programFolder + "ReadMe.htm"}));
    ASSERT_TRUE(window.click(kAboutButton));
    EXPECT_EQ(shell.aboutShown(), 1u);
}

// Checks the order of the two places searched. At first only the share folder holds the guide and
// is used; once a copy exists beside the program, the next click opens that one, so the search
// runs again on each click.
TEST_F(MainWindowTest, HelpOpensTheGuideOfAnInstalledCopyFromItsShareFolder) {
    std::filesystem::create_directories(temp.path() / "share");
    zarn::testing::writeBytes(temp.file("share/ReadMe.htm"), {'<'});
    platform.setPlaces({.desktopFolder = desktop(), .installedShareFolder = temp.file("share")});
    open();
    ASSERT_TRUE(window.click(kHelpButton));
    EXPECT_EQ(platform.openedDocuments(),
              (std::vector<std::string>{
                  (temp.path() / "share" / "ReadMe.htm").make_preferred().string()}));

    // A guide beside the program comes first.
    zarn::testing::writeBytes(folders.programFolder + "ReadMe.htm", {'<'});
    ASSERT_TRUE(window.click(kHelpButton));
    EXPECT_EQ(platform.openedDocuments().back(), folders.programFolder + "ReadMe.htm");
}

// The encrypt flag lives in the job and the description flag in the settings, and each box also
// enables the field that belongs to it. The encrypt box is clicked twice to show that the field is
// disabled again.
TEST_F(MainWindowTest, EncryptAndUseBoxesSetTheirFlags) {
    open();
    load(makeFile("x.bin", 4000));
    ASSERT_TRUE(window.click(kEncryptBox));
    EXPECT_TRUE(job.encrypt);
    EXPECT_TRUE(window.isEnabled(kKeyField));
    ASSERT_TRUE(window.click(kEncryptBox));
    EXPECT_FALSE(job.encrypt);
    EXPECT_FALSE(window.isEnabled(kKeyField));
    ASSERT_TRUE(window.click(kUseDescriptionBox));
    EXPECT_EQ(settings.useDescription, 1u);
    EXPECT_TRUE(window.isEnabled(kDescriptionField));
}

}  // namespace
}  // namespace zarn::ui::testing

namespace zarn::ui::testing {
namespace {

// The input is loaded and could be started, so the idle phase shows that the focused button took
// the key in place of the start button.
TEST_F(MainWindowTest, EnterOnAFocusedButtonPressesThatButton) {
    open();
    load(makeFile("data.bin", 100000));
    ASSERT_TRUE(window.focus(kAboutButton));
    ASSERT_TRUE(window.pressEnter());
    EXPECT_EQ(shell.aboutShown(), 1u);
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_FALSE(window.timerPeriod(kJobTimer).has_value());
}

// A split whose worker waits at the overwrite question of its first segment, before any
// data moves, so that only the test writes the job's phase and progress until it lets
// the worker go on (which then abandons the job).
class HeldJobTest : public MainWindowTest {
protected:
    // Starts a real split and returns once its worker is waiting inside the overwrite question.
    // From then on the caller may write the phase and progress, and has to end with releaseJob().
    void startHeldJob() {
        settings.destinationKind = DestinationKind::Folder;
        open();
        load(makeFile("data.bin", 3 * 1024 * 1024));
        ASSERT_TRUE(window.replaceText(kOutputField, temp.file("out")));
        std::filesystem::create_directories(temp.path() / "out");
        // Has the name of the split's first segment, so the worker must ask before it writes
        // anything.
        makeFile("out/data0001.zrn", 10);
        // Runs on the worker's thread, as the test thread is looping on asked_ meanwhile. It holds
        // the worker there until release_ is set, then answers Cancel.
        dialogs.queueResponder([this](HeadlessWindow& notice) {
            asked_ = true;
            // A time limit, so that a test which stops early does not leave the worker waiting
            // forever.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!release_ && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            notice.click(kNoticeCancel);
        });
        // A single segment would be refused at the start. No overwrite question would then come,
        // and the wait for asked_ below has no limit of its own.
        ASSERT_GE(job.segmentCount, 2u);
        ASSERT_TRUE(window.click(kStartButton));
        while (!asked_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read only after asked_ is set, when the worker stands still, so this is the phase it
        // expects to find again.
        heldPhase_ = job.phase.load();
    }

    // Lets the worker go and runs the job to its end. The phase is put back before release_ is
    // set, because the worker goes on as soon as it sees the flag. The test restores the progress
    // values it changed before calling this.
    void releaseJob() {
        job.phase.store(heldPhase_);
        release_ = true;
        runJobToEnd();
        EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
        EXPECT_EQ(notices2(), (std::vector<std::string>{"Overwrite it?"}));
    }

private:
    // Set by the worker and read by the test, while release_ goes the other way; both are atomic
    // because two threads use them.
    std::atomic<bool> asked_{false};
    std::atomic<bool> release_{false};
    std::uint32_t heldPhase_ = 0;
};

// Where the worker has told no totals, the phase alone moves the bar.
TEST_F(HeldJobTest, ProgressBarFollowsThePhase) {
    startHeldJob();
    // A total of zero stands for a worker that has told none; the old value is kept for the
    // release.
    const std::uint64_t heldTotal = job.progress.bytesTotal.exchange(0);
    struct Step {
        std::uint32_t phase;
        std::uint32_t position;
    };
    // Below 100 the bar stays empty; from 100 to 200 it shows the phase less 100, so 137 gives 37.
    for (const Step step :
         {Step{10, 0}, Step{11, 0}, Step{100, 0}, Step{137, 37}, Step{199, 99}, Step{200, 100}}) {
        job.setPhase(step.phase);
        // The bar is redrawn by the job's timer, so setting the phase has no visible effect until
        // it fires.
        ASSERT_TRUE(window.fireTimer(kJobTimer));
        EXPECT_EQ(window.position(kProgressBar), step.position) << step.phase;
        // Done is seen, but the job ends only once the worker has returned.
        EXPECT_TRUE(window.timerPeriod(kJobTimer).has_value());
    }
    job.progress.bytesTotal.store(heldTotal);
    releaseJob();
}

// Two DVD-sized segments: the phase stands at one value for the whole of each, which
// takes minutes, while the bar moves on with the bytes.
TEST_F(HeldJobTest, ProgressBarMovesWithTheBytesInsideALongSegment) {
    startHeldJob();
    constexpr std::uint64_t kDvd = 4'700'000'000ull;
    const std::uint64_t heldTotal = job.progress.bytesTotal.load();
    const std::uint32_t heldCount = job.progress.segmentCount.load();
    job.progress.bytesTotal.store(2 * kDvd);
    job.progress.segmentCount.store(2);
    struct Step {
        std::uint32_t phase;
        std::uint64_t bytesMoved;
        std::uint32_t position;
    };
    std::uint32_t shown = 0;
    // Each of the two segments owns half the bar. In phase 133 a quarter of the first segment's
    // bytes shows 8, half shows 16 and all of them 33, the phase less 100. The second segment
    // starts at 50 and reaches 83 in phase 183 in the same way.
    for (const Step step :
         {Step{133, 0, 0}, Step{133, kDvd / 4, 8}, Step{133, kDvd / 2, 16}, Step{133, kDvd, 33},
          Step{183, kDvd, 50}, Step{183, kDvd + kDvd / 2, 66}, Step{183, 2 * kDvd, 83},
          Step{200, 2 * kDvd, 100}}) {
        job.setPhase(step.phase);
        job.progress.bytesMoved.store(step.bytesMoved);
        ASSERT_TRUE(window.fireTimer(kJobTimer));
        EXPECT_EQ(window.position(kProgressBar), step.position) << step.bytesMoved;
        // The exact positions already rise in this table; this check states the rule itself, so
        // that changed steps must keep to it.
        EXPECT_GE(window.position(kProgressBar), shown) << "the bar went back";
        shown = window.position(kProgressBar);
    }
    // The worker was held before any data moved, so zero is the value it left here.
    job.progress.bytesMoved.store(0);
    job.progress.bytesTotal.store(heldTotal);
    job.progress.segmentCount.store(heldCount);
    releaseJob();
}

// What the user types into the size and count fields stays as typed, digit by digit, with
// BackSpace and Delete; a request raised to its least (an empty field, a first digit) is
// planned but not written over what the user is typing.
struct TypingCase {
    const char* name;
    int field;
    // Characters removed from the end before typing starts.
    unsigned backSpaces;
    int deleteAt;  // -1: no Delete
    const char* typed;
    // The field's text straight after typing, while it still has the focus.
    const char* shown;
    const char* shownAfterLeaving;
};

class MainWindowTypingTest : public MainWindowTest,
                             public ::testing::WithParamInterface<TypingCase> {};

// Edits one field the way a user would, then moves the focus away, checking the text both times:
// neither the planner nor leaving the field may rewrite it, except to bring a count down to the
// most allowed.
TEST_P(MainWindowTypingTest, TypedNumberStaysAsTyped) {
    const TypingCase& c = GetParam();
    open();
    load(makeFile("movie.avi", 9210000));
    const std::string before = window.itemText(c.field);
    for (unsigned i = 0; i < c.backSpaces; ++i)
        ASSERT_TRUE(window.deleteLastCharacter(c.field));
    if (c.deleteAt >= 0) {
        ASSERT_TRUE(window.deleteCharacterAt(c.field, static_cast<std::size_t>(c.deleteAt)));
    }
    ASSERT_TRUE(window.typeText(c.field, c.typed));
    EXPECT_EQ(window.itemText(c.field), c.shown) << "was " << before;
    // Only the count can be compared with the job directly; for the size field this stays 0 and is
    // not checked.
    const std::uint32_t planned = c.field == kCountField ? job.segmentCount : 0;
    // An emptied field holds no number, and std::stoul would throw on it.
    if (c.field == kCountField && std::string(c.shown) != "") {
        EXPECT_EQ(planned, std::stoul(c.shown));
    }
    ASSERT_TRUE(window.focus(kStartButton));
    EXPECT_EQ(window.itemText(c.field), c.shownAfterLeaving);
}

// 9210000 bytes are about 8994.1 KB, just over ten times 899, hence the count of 11. The size
// field starts at 899, so three BackSpaces empty it, and Delete at position 1 takes out the middle
// digit and leaves 89.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowTypingTest,
    ::testing::Values(
        // The count shows 11 for this file at EMail: BackSpace twice empties it.
        TypingCase{"countRetyped", kCountField, 2, -1, "12", "12", "12"},
        TypingCase{"countEmptied", kCountField, 2, -1, "", "", ""},
        TypingCase{"countAboveTheMost", kCountField, 2, -1, "10001", "10000", "10000"},
        TypingCase{"sizeRetyped", kSizeField, 3, -1, "500", "500", "500"},
        TypingCase{"sizeOneDigitAtATime", kSizeField, 3, -1, "1", "1", "1"},
        TypingCase{"sizeDeleteInTheMiddle", kSizeField, 0, 1, "", "89", "89"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ui::testing
