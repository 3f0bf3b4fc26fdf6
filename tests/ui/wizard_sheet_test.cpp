#include "wizard_fixture.h"

namespace zarn::ui::testing {
namespace {

// ---------------------------------------------------------------- page order

struct OrderCase {
    // Becomes part of the test's name through the generator below, so it must be unique and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    bool join;
    // Page numbers in the order Next reaches them, beginning with the page the sheet opens on. A
    // join goes 0, 2, 3 because it has no use for the method page.
    std::vector<int> forward;
    // Pages reached by Back, starting after the last page, which is left out: a split standing on
    // page 3 sees 2, 1, 0.
    std::vector<int> back;
};

class WizardOrderTest : public WizardTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WizardOrderTest, NextAndBackVisitThePagesOfTheDirection) {
    const OrderCase& c = GetParam();
    openMain();
    std::string input = makeFile("holiday.avi", 300000);
    if (c.join) {
        makeSet("holiday.avi", 300000, temp.file("set"));
        // Any member can stand for the set: segment 2 is chosen here, not the first one.
        input = path(temp.file("set"), "holi0002.zrn");
    }
    // The answer has to be queued before the click on the choose button, which opens the dialog
    // that takes it.
    shell.queueOpenFile(input);
    // A failed ASSERT inside this lambda returns from the lambda only. The checks placed after
    // runWizard in the tests below still run then, so one early failure can bring others after it.
    runWizard([&](HeadlessSheet& sheet) {
        EXPECT_EQ(sheet.caption(), "Zarn 1.5");
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_EQ(job.splitMode, !c.join);
        // Indexed by page number, not by step. The second step of a join stands on page 2 and so
        // reads buttons[2], Back with Next; an index by step would read the method page's entry.
        const std::vector<unsigned> buttons{kWizardNext, kWizardBack | kWizardNext,
                                            kWizardBack | kWizardNext, kWizardBack | kWizardFinish};
        for (std::size_t i = 0; i < c.forward.size(); ++i) {
            EXPECT_EQ(sheet.currentPage(), c.forward[i]) << "forward step " << i;
            EXPECT_EQ(sheet.buttons(), buttons[static_cast<std::size_t>(c.forward[i])]);
            if (i + 1 < c.forward.size()) {
                ASSERT_TRUE(sheet.pressNext());
            }
        }
        EXPECT_FALSE(sheet.pressNext()) << "the last page offers Finish, not Next";
        for (std::size_t i = 0; i < c.back.size(); ++i) {
            ASSERT_TRUE(sheet.pressBack());
            EXPECT_EQ(sheet.currentPage(), c.back[i]) << "back step " << i;
        }
        EXPECT_FALSE(sheet.pressBack()) << "the first page offers no Back";
        // A page exists only once it has been visited, so a null method page proves that the join
        // passed it by instead of showing it briefly.
        EXPECT_EQ(sheet.page(kMethodPage) != nullptr, !c.join);
        sheet.pressCancel();
    });
}

INSTANTIATE_TEST_SUITE_P(Directions, WizardOrderTest,
                         ::testing::Values(OrderCase{"split", false, {0, 1, 2, 3}, {2, 1, 0}},
                                           OrderCase{"join", true, {0, 2, 3}, {2, 0}}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- the file page

TEST_F(WizardTest, FilePageOffersNextOnlyOnceAFileIsTaken) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    shell.queueOpenFile(source);
    runWizard([&](HeadlessSheet& sheet) {
        // With nothing loaded the page opens with no button on at all, and pressNext reports false
        // because there is no Next to press.
        HeadlessWindow& page = sheet.current();
        EXPECT_EQ(page.itemText(kFileField), "");
        EXPECT_EQ(sheet.buttons(), 0u);
        EXPECT_FALSE(sheet.pressNext());
        ASSERT_TRUE(page.click(file_page::kChooseButton));
        EXPECT_EQ(page.itemText(kFileField), source);
        EXPECT_EQ(page.tooltip(kFileField), "File to be Zarned");
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        // The open-file dialog belongs to the page and starts on the job's path.
        ASSERT_EQ(shell.openFileRequests().size(), 1u);
        EXPECT_EQ(shell.openFileRequests()[0].initialPath, "");
        sheet.pressCancel();
    });
}

// One choice the file page must refuse, with the notices it may show for it. Missing and empty
// files are refused silently; only a set without its first segment is given a reason.
struct UnusableCase {
    const char* name;
    const char* file;
    std::size_t size;  // 0: not made at all
    std::vector<std::string> notices;
};

class WizardUnusableFileTest : public WizardTest,
                               public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(WizardUnusableFileTest, ChoosingItLeavesNoNext) {
    // A good file is chosen first, so that Next is on and the job is loaded before the bad choice.
    // Without it the final checks would pass on a page that had merely never loaded anything.
    const UnusableCase& c = GetParam();
    openMain();
    const std::string good = makeFile("good.avi", 300000);
    std::string chosen = temp.file(c.file);
    if (c.size > 0) chosen = makeFile(c.file, c.size);
    // Size 0 already means that no file is made, so the empty case asks for 1 byte and then writes
    // the file again with no content.
    if (std::string(c.name) == "empty") zarn::testing::writeBytes(chosen, {});
    // The queued answers are used in order: the first click on the choose button gets the good
    // file, the second the unusable one.
    shell.queueOpenFile(good);
    shell.queueOpenFile(chosen);
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_EQ(sheet.buttons(), kWizardNext);
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        // The refused choice also takes away the good file loaded before it; the page does not
        // fall back to the earlier input.
        EXPECT_FALSE(job.inputReady);
        EXPECT_EQ(sheet.buttons(), 0u);
        EXPECT_FALSE(sheet.pressNext());
        sheet.pressCancel();
    });
    // Covers both choices, so it also shows that taking the good file raised no notice.
    EXPECT_EQ(notices2(), c.notices);
}

INSTANTIATE_TEST_SUITE_P(Files, WizardUnusableFileTest,
                         ::testing::Values(UnusableCase{"missing", "gone.avi", 0, {}},
                                           UnusableCase{"empty", "empty.avi", 1, {}},
                                           UnusableCase{"setWithoutFirstSegment",
                                                        "lost0003.zrn",
                                                        0,
                                                        {"Cannot find first file!"}}),
                         [](const ::testing::TestParamInfo<UnusableCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WizardTest, FileLoadedInTheMainWindowIsShownWithNext) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    // Loaded through the main window before the sheet opens. No open-file answer is queued, so the
    // page can have the path only from what was already loaded.
    load(source);
    runWizard([&](HeadlessSheet& sheet) {
        EXPECT_EQ(sheet.current().itemText(kFileField), source);
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(sheet.currentPage(), kMethodPage);
        sheet.pressCancel();
    });
}

// A set made by another version asks its question at every inspection, so the number of
// questions tells how often the start-up file was inspected.
TEST_F(WizardTest, StartUpFileIsShownAndInspectedOnce) {
    SegmentHeader header = makeSegmentHeader();
    header.magic = {'O', 'T', 'H', 'E', 'R', '1', '0', '0'};
    header.segmentCount = 2;
    header.sourceName = "holiday.avi";
    header.fileSize = 5000;
    makeSegmentOne(temp.file("holi"), header);
    // The argument names segment 2 although the test builds only segment 1: the set is inspected
    // through its first segment, whichever member was given.
    const std::string segment = temp.file("holi0002.zrn");
    arguments.push_back(segment);
    // One answer for the one question expected. A second inspection by the file page would ask
    // again and raise the count checked at the end to 2.
    dialogs.queueNoticeResponse(NoticeResponse::ClickContinue);
    startWithWizard([&](HeadlessSheet& sheet) {
        // At a start with the wizard the main window stays hidden until the sheet has ended; the
        // last check of this test sees it shown.
        EXPECT_FALSE(window.isShown());
        EXPECT_EQ(sheet.current().itemText(kFileField), segment);
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(sheet.currentPage(), kDestinationPage);
        sheet.pressCancel();
    });
    EXPECT_EQ(dialogs.count(), 1u);
    EXPECT_TRUE(window.isShown());
}

// The same notice is expected twice: once from the start-up load, and once from the file page,
// which tries the path again because nothing was loaded. Compare the test above, where a file that
// did load is not inspected a second time.
TEST_F(WizardTest, StartUpFileThatDidNotLoadIsTriedOnceMore) {
    arguments.push_back(temp.file("lost0001.zrn"));
    startWithWizard([&](HeadlessSheet& sheet) {
        EXPECT_EQ(sheet.buttons(), 0u);
        sheet.pressCancel();
    });
    EXPECT_EQ(notices2(),
              (std::vector<std::string>{"Cannot find first file!", "Cannot find first file!"}));
    // The page's notice belongs to the page: the main window is hidden.
    EXPECT_NE(dialogs.last().owner, &window);
}

TEST_F(WizardTest, DroppedFileBecomesTheInputAndADroppedFolderTheOutput) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    runWizard([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        // Only the first of several dropped paths is taken. It is inspected at the drop itself, so
        // the job is ready before Next is pressed.
        ASSERT_TRUE(page.dropFiles({source, temp.file("other.avi")}));
        EXPECT_TRUE(job.inputReady);
        EXPECT_EQ(job.inputPath, source);
        EXPECT_EQ(page.itemText(kFileField), source);
        EXPECT_EQ(sheet.buttons(), kWizardNext);

        const std::string folder = temp.file("outbox");
        ASSERT_TRUE(page.dropFiles({folder}));
        // A dropped folder changes the output folder alone: the input stays loaded and Next stays
        // on.
        EXPECT_EQ(job.outputFolder, folder);
        EXPECT_EQ(job.inputPath, source);
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        sheet.pressCancel();
    });
}

TEST_F(WizardTest, TitleLineHasItsOwnFont) {
    openMain();
    runWizard([&](HeadlessSheet& sheet) {
        const std::optional<FontSpec> font = sheet.font(kFilePage, file_page::kTitleText);
        // Must be an ASSERT, since the lines below read through the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->face, "Times New Roman");
        EXPECT_EQ(font->height, 30);
        EXPECT_EQ(font->weight, 50);
        EXPECT_EQ(sheet.current().itemText(file_page::kTitleText), "Welcome To Zarn!");
        sheet.pressCancel();
    });
}

// Every later page works from what the inspection found: a path typed over the chosen
// one must not reach the job uninspected, and a typed path that cannot be used keeps the
// sheet on the page until the field changes.
TEST_F(WizardTest, TypedPathIsInspectedBeforeTheSheetGoesOn) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    const std::string other = makeFile("small.doc", 5000);
    shell.queueOpenFile(source);
    runWizard([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(file_page::kChooseButton));
        ASSERT_TRUE(page.replaceText(kFileField, temp.file("nothing.doc")));
        // Typing is not inspected, but what is typed can be tried.
        EXPECT_EQ(job.fileSize, 300000u);
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        // pressNext tells that the button was there to press, not that the page changed. Here it
        // returns true while the inspection of the missing file holds the sheet on the file page.
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(sheet.currentPage(), kFilePage);
        // The earlier file, holiday.avi, is no longer ready either, so a failed typed path cannot
        // leave the job running on the file chosen before it.
        EXPECT_FALSE(job.inputReady);
        EXPECT_EQ(sheet.buttons(), 0u);

        ASSERT_TRUE(page.replaceText(kFileField, other));
        EXPECT_EQ(sheet.buttons(), kWizardNext);
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(sheet.currentPage(), kMethodPage);
        EXPECT_EQ(job.inputPath, other);
        EXPECT_EQ(job.fileSize, 5000u);
        sheet.pressCancel();
    });
}

TEST_F(WizardTest, TypedUsablePathGoesOnAsItsDirection) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    makeSet("film.mkv", 300000, temp.file("set"));
    const std::string segment = path(temp.file("set"), "film0003.zrn");
    shell.queueOpenFile(source);
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        // The chosen file set the job up for a split. Typing a segment's path turns it into a join
        // when Next inspects it, so the sheet goes straight to the destination page and the source
        // name comes from the set.
        ASSERT_TRUE(sheet.current().replaceText(kFileField, segment));
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(sheet.currentPage(), kDestinationPage);
        EXPECT_FALSE(job.splitMode);
        EXPECT_EQ(job.inputPath, segment);
        EXPECT_EQ(job.sourceName, "film.mkv");
        sheet.pressCancel();
    });
}

// ---------------------------------------------------------------- the three endings

enum class Ending { Finish, Cancel, CloseWizard };

// One way to leave the wizard. The phase is a lower bound for Finish and an exact value for the
// other two endings; only Close Wizard writes the settings file.
struct EndingCase {
    const char* name;
    Ending ending;
    JobPhase phaseAfter;
    bool settingsWritten;
};

class WizardEndingTest : public WizardTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(WizardEndingTest, EndsAsItShould) {
    const EndingCase& c = GetParam();
    const std::string source = makeFile("holiday.avi", 300000);
    const std::string out = temp.file("out");
    shell.queueOpenFile(source);
    startWithWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        if (c.ending == Ending::CloseWizard) {
            // What the pages wrote stays, whatever the ending.
            ASSERT_TRUE(sheet.pressNext());
            // A custom size gives values that differ from the preset's: 100 typed here ends as 98
            // KB in the job. 98 * 1024 is 100352 bytes, so the 300000 bytes of the source need 3
            // segments, as checked below.
            ASSERT_TRUE(sheet.current().click(method_page::kCustomChoice));
            ASSERT_TRUE(sheet.current().replaceText(kSizeField, "100"));
            ASSERT_TRUE(sheet.pressBack());
            ASSERT_TRUE(sheet.current().click(file_page::kCloseWizardButton));
            EXPECT_EQ(sheet.ending(), SheetEnding::Closed);
            // The click has ended the sheet, so the steps of the other endings must not run on it.
            return;
        }
        // Two Nexts pass the method page with its preset untouched and reach the destination page;
        // the third, after the folder is typed, reaches the last page, where Finish is offered.
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.current().click(destination_page::kSelectedFolderChoice));
        ASSERT_TRUE(sheet.current().replaceText(kOutputField, out));
        ASSERT_TRUE(sheet.pressNext());
        if (c.ending == Ending::Finish) {
            // EMail is larger than the file: one segment, which only the main window's own
            // start button would refuse.
            EXPECT_EQ(job.segmentCount, 1u);
            ASSERT_TRUE(sheet.pressFinish());
        } else {
            ASSERT_TRUE(sheet.pressCancel());
        }
    });
    // The comparison for Finish relies on the phases that follow Armed having larger values than
    // it.
    if (c.ending == Ending::Finish) {
        // Finish arms the job and the main window starts it at once: its worker thread
        // may already be past Armed; the job's end is looked at below.
        EXPECT_GE(static_cast<std::uint32_t>(job.currentPhase()),
                  static_cast<std::uint32_t>(c.phaseAfter));
    } else {
        EXPECT_EQ(job.currentPhase(), c.phaseAfter);
    }
    EXPECT_EQ(settingsFileExists(), c.settingsWritten);
    EXPECT_TRUE(window.isShown());
    if (c.settingsWritten) {
        const std::vector<std::uint8_t> bytes =
            zarn::testing::readBytes(folders.dataFolder + kSettingsFileName);
        EXPECT_EQ(bytes.size(), kSettingsFileSize);
        // So the next start opens the main window.
        EXPECT_EQ(savedSettings().wizardAtStart, 0u);
        EXPECT_EQ(job.segmentCount, 3u);
        EXPECT_EQ(job.segmentSizeKB, 98u);
    }
    if (c.ending != Ending::Finish) {
        // The main window's own fields still show what it had, nothing loaded, and its
        // rules follow them: the file the wizard loaded is not the window's to start.
        EXPECT_EQ(window.itemText(kFileField), "None Selected");
        EXPECT_EQ(window.itemText(kSizeText), "XXX");
        EXPECT_FALSE(window.isEnabled(kStartButton));
        EXPECT_FALSE(window.isEnabled(kSizeField));
        EXPECT_FALSE(window.isEnabled(kUseChecksumBox));
        // Enter, which gives command 1 whether or not the button is on, starts nothing.
        ASSERT_TRUE(window.pressEnter());
        // Enter is refused without a word: no dialog, no worker thread, and the phase does not
        // move.
        EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
        EXPECT_EQ(dialogs.count(), 0u);
        EXPECT_EQ(platform.threadsStarted(), 0u);
    }
    if (c.ending == Ending::Cancel) {
        // Cancel undoes nothing the pages wrote to the job, though it saves no settings.
        EXPECT_EQ(job.outputFolder, out);
    }
    if (c.ending == Ending::Finish) {
        // The job runs in the main window at once.
        EXPECT_EQ(window.timerPeriod(kJobTimer), 500u);
        EXPECT_TRUE(window.isVisible(kProgressBar));
        EXPECT_FALSE(window.isVisible(kHelpButton));
        runJobToEnd();
        // The single segment counted on the last page is also all that the finished job leaves in
        // the folder.
        EXPECT_EQ(filesIn(out), (std::vector<std::string>{"holi0001.zrn"}));
        EXPECT_EQ(notices2(), (std::vector<std::string>{"Finished"}));
        EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WizardEndingTest,
    ::testing::Values(EndingCase{"finish", Ending::Finish, JobPhase::Armed, false},
                      EndingCase{"cancel", Ending::Cancel, JobPhase::Idle, false},
                      EndingCase{"closeWizard", Ending::CloseWizard, JobPhase::Idle, true}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(WizardTest, WizardButtonOpensItAgainAndEachRunMakesItsPagesAnew) {
    openMain();
    const std::string source = makeFile("holiday.avi", 300000);
    load(source);
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.pressNext());
        // Moves the choice off the preset, so that the second run can show the page starting from
        // its first preset again instead of keeping this one.
        ASSERT_TRUE(sheet.current().click(method_page::kCustomChoice));
        sheet.pressCancel();
    });
    runWizard([&](HeadlessSheet& sheet) {
        // Null until the page is visited in this run: nothing of the first run's method page is
        // carried over.
        EXPECT_EQ(sheet.page(kMethodPage), nullptr);
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_TRUE(sheet.current().isItemChecked(presetChoices()[0].id));
        EXPECT_FALSE(sheet.current().isItemChecked(method_page::kCustomChoice));
        sheet.pressCancel();
    });
    EXPECT_EQ(sheets.runs(), 2u);
    // The button turned the setting on and saved it before each run.
    EXPECT_EQ(savedSettings().wizardAtStart, 1u);
}

}  // namespace
}  // namespace zarn::ui::testing
