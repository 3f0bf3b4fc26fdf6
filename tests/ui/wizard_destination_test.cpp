/*
 * Drives the wizard's destination page on a headless sheet and checks how its folder choices,
 * output field and removable-media box reach the settings and the job. onDestinationPage loads a
 * split, steps to the page, runs the test's function and cancels the sheet. The join and follow
 * tests steer the sheet themselves, as they need another input or a return to the first page. A
 * choice shows in the field and the stored kind at once, while the job is looked at after the page
 * is left.
 */
#include "text/text_routines.h"
#include "wizard_fixture.h"

namespace zarn::ui::testing {
namespace {

using namespace destination_page;

class WizardDestinationTest : public WizardTest {
protected:
    // Loads a split of holiday.avi in the main window and goes to the destination page.
    void onDestinationPage(const std::function<void(HeadlessSheet&)>& act) {
        openMain();
        source = makeFile("holiday.avi", 300000);
        load(source);
        runWizard([&](HeadlessSheet& sheet) {
            // An ASSERT failing inside act leaves just act, so Cancel still ends the sheet. One
            // failing in this function skips the Cancel, and runWizard then reports the sheet as
            // left open.
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_EQ(sheet.currentPage(), kDestinationPage);
            act(sheet);
            sheet.pressCancel();
        });
    }

    // Valid once onDestinationPage has made the file, as source is empty before that; call it
    // inside the page function.
    [[nodiscard]] std::string sourceFolder() const {
        return folderPart(source, platform.pathSeparator());
    }

    std::string source;
};

struct ChoiceCase {
    const char* name;
    int choice;
    // The output field afterwards: 'D' the Desktop, 'S' the source's folder, and a
    // following 'N' the named folder appended.
    const char* field;
    // Coarser than the choice: desktop and selected both store Folder, and both named choices
    // store NamedFolder, so a later start cannot tell them apart by the kind.
    DestinationKind kind;
    bool folderChoosable;
};

class WizardDestinationChoiceTest : public WizardDestinationTest,
                                    public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WizardDestinationChoiceTest, ChoiceSetsTheFieldAndTheKind) {
    const ChoiceCase& c = GetParam();
    onDestinationPage([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(c.choice));
        std::string expected = c.field[0] == 'D' ? desktop() : sourceFolder();
        // A one-letter code has its terminating null at index 1, so it does not match 'N'. For
        // "DN" the file holiday.avi gives the Desktop path with holiday appended, without the
        // extension.
        if (c.field[1] == 'N') expected = path(expected, "holiday");
        EXPECT_EQ(page.itemText(kOutputField), expected);
        EXPECT_EQ(settings.destinationKind, c.kind);
        for (const int id : wizardRadioGroup(kDestinationPage)) {
            EXPECT_EQ(page.isItemChecked(id), id == c.choice) << "radio " << id;
        }
        EXPECT_EQ(page.isEnabled(kOutputField), c.folderChoosable);
        EXPECT_EQ(page.isEnabled(kChooseButton), c.folderChoosable);

        // The fixture stores the Folder kind, with which the box starts clear, so one click ticks
        // it. The job is looked at after Next, when the page has handed over its fields.
        ASSERT_TRUE(page.click(kRemovableMediaBox));
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(job.outputFolder, expected);
        EXPECT_TRUE(job.promptPerSegment);
    });
}

// No folder is picked or typed in these cases, so both choices that allow one still show the
// Desktop the page started with.
INSTANTIATE_TEST_SUITE_P(
    Choices, WizardDestinationChoiceTest,
    ::testing::Values(
        ChoiceCase{"desktop", kDesktopChoice, "D", DestinationKind::Folder, false},
        ChoiceCase{"sameFolder", kSameFolderChoice, "S", DestinationKind::SameAsSource, false},
        ChoiceCase{"namedOnDesktop", kNamedOnDesktopChoice, "DN", DestinationKind::NamedFolder,
                   false},
        ChoiceCase{"namedInSelected", kNamedInFolderChoice, "DN", DestinationKind::NamedFolder,
                   true},
        ChoiceCase{"selected", kSelectedFolderChoice, "D", DestinationKind::Folder, true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    DestinationKind kind;
    // The radio the page checks for the kind. Folder and NamedFolder come back as their Desktop
    // variants.
    int selected;
    const char* field;  // as in ChoiceCase; 'O' the job's output folder
    bool folderChoosable;
    bool removable;
};

class WizardDestinationStartTest : public WizardDestinationTest,
                                   public ::testing::WithParamInterface<StartCase> {};

TEST_P(WizardDestinationStartTest, PageStartsFromTheStoredKind) {
    const StartCase& c = GetParam();
    // Has to precede the wizard run, because the page takes its first choice from this setting. It
    // replaces the Folder kind stored by the fixture's constructor.
    settings.destinationKind = c.kind;
    onDestinationPage([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        std::string expected = c.field[0] == 'D' ? desktop() : sourceFolder();
        // For 'O' the line above has yielded the source's folder, which is replaced here. The text
        // comes from the main window, whose output field has the same id as the page's.
        if (c.field[0] == 'O') expected = window.itemText(kOutputField);
        if (c.field[1] == 'N') expected = path(expected, "holiday");
        EXPECT_EQ(page.itemText(kOutputField), expected);
        for (const int id : wizardRadioGroup(kDestinationPage)) {
            EXPECT_EQ(page.isItemChecked(id), id == c.selected) << "radio " << id;
        }
        EXPECT_EQ(page.isEnabled(kOutputField), c.folderChoosable);
        EXPECT_EQ(page.isItemChecked(kRemovableMediaBox), c.removable);
        EXPECT_TRUE(page.isEnabled(kRemovableMediaBox));
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(job.outputFolder, expected);
        EXPECT_EQ(job.promptPerSegment, c.removable);
    });
}

// A Floppy kind has no choice of its own: the folder is chosen freely and each segment
// after the first waits for the next medium.
INSTANTIATE_TEST_SUITE_P(Kinds, WizardDestinationStartTest,
                         ::testing::Values(StartCase{"folder", DestinationKind::Folder,
                                                     kDesktopChoice, "D", false, false},
                                           StartCase{"namedFolder", DestinationKind::NamedFolder,
                                                     kNamedOnDesktopChoice, "DN", false, false},
                                           StartCase{"sameAsSource", DestinationKind::SameAsSource,
                                                     kSameFolderChoice, "S", false, false},
                                           StartCase{"floppy", DestinationKind::Floppy,
                                                     kSelectedFolderChoice, "O", true, true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

// Back must store the page just as Next does. The selected-folder choice comes first because it
// turns the output field on.
TEST_F(WizardDestinationTest, GoingBackStoresTheFieldAndTheRemovableBox) {
    onDestinationPage([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(kSelectedFolderChoice));
        ASSERT_TRUE(page.replaceText(kOutputField, temp.file("typed")));
        ASSERT_TRUE(page.click(kRemovableMediaBox));
        ASSERT_TRUE(sheet.pressBack());
        EXPECT_EQ(sheet.currentPage(), kMethodPage);
        EXPECT_EQ(job.outputFolder, temp.file("typed"));
        EXPECT_TRUE(job.promptPerSegment);
    });
}

TEST_F(WizardDestinationTest, OutputFieldIsCutTo599Characters) {
    onDestinationPage([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(kSelectedFolderChoice));
        ASSERT_TRUE(page.replaceText(kOutputField, std::string(700, 'f')));
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(job.outputFolder, std::string(599, 'f'));
    });
}

TEST_F(WizardDestinationTest, ChosenFolderGetsTheNamedFolder) {
    settings.destinationKind = DestinationKind::NamedFolder;
    shell.queueFolder(temp.file("chosen"));
    onDestinationPage([&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(kNamedInFolderChoice));
        ASSERT_TRUE(page.click(kChooseButton));
        EXPECT_EQ(page.itemText(kOutputField), path(temp.file("chosen"), "holiday"));
        // One request after two clicks: picking the radio alone opens no folder dialog.
        ASSERT_EQ(shell.folderRequests().size(), 1u);
        EXPECT_EQ(shell.folderRequests()[0].title, "Select Output Folder:");
    });
}

TEST_F(WizardDestinationTest, RemovableBoxIsOffInAJoin) {
    // Does not use onDestinationPage, which loads a split. The main window has to exist first
    // because makeSet splits film.mkv through its controls.
    openMain();
    makeSet("film.mkv", 300000, temp.file("set"));
    load(path(temp.file("set"), "film0001.zrn"));
    runWizard([&](HeadlessSheet& sheet) {
        // One Next is enough here: a join skips the method page and goes from the file page
        // straight to the destination.
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_EQ(sheet.currentPage(), kDestinationPage);
        EXPECT_FALSE(sheet.current().isEnabled(kRemovableMediaBox));
        // In a join the named folder is the set's source name.
        ASSERT_TRUE(sheet.current().click(kNamedOnDesktopChoice));
        // The segment is film0001.zrn, yet the folder is film, taken from film.mkv.
        EXPECT_EQ(sheet.current().itemText(kOutputField), path(desktop(), "film"));
        sheet.pressCancel();
    });
}

// The folders that follow from the input follow a file taken on the first page after
// the destination page was made; a folder the user chose stays.
struct FollowCase {
    const char* name;
    int choice;
    bool expectFollows;
};

class WizardDestinationFollowTest : public WizardTest,
                                    public ::testing::WithParamInterface<FollowCase> {};

TEST_P(WizardDestinationFollowTest, NewFileMovesTheFoldersThatFollowIt) {
    const FollowCase& c = GetParam();
    openMain();
    std::filesystem::create_directories(temp.path() / "other");
    const std::string first = makeFile("holiday.avi", 300000);
    const std::string second = path(temp.file("other"), "report.doc");
    zarn::testing::writeBytes(second, zarn::testing::patternBytes(5000, 1));
    // Answers are taken in order: the first click on the choose button loads holiday.avi, the
    // second report.doc.
    shell.queueOpenFile(first);
    shell.queueOpenFile(second);
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.pressNext());
        // This reference is used again after the trip back to the first page, so it relies on the
        // sheet keeping the same window for the page.
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(c.choice));
        const std::string before = page.itemText(kOutputField);
        ASSERT_TRUE(sheet.pressBack());
        ASSERT_TRUE(sheet.pressBack());
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.pressNext());
        const std::string after = page.itemText(kOutputField);
        if (c.expectFollows) {
            EXPECT_NE(after, before);
            const bool named = c.choice != kSameFolderChoice;
            // With kSameFolderChoice the field becomes the folder "other" itself. Both named
            // choices keep the Desktop and swap the appended name, from holiday to report.
            const std::string base = c.choice == kSameFolderChoice ? temp.file("other") : desktop();
            EXPECT_EQ(after, named ? path(base, "report") : base);
        } else {
            EXPECT_EQ(after, before);
        }
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(job.outputFolder, after);
        sheet.pressCancel();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Choices, WizardDestinationFollowTest,
    ::testing::Values(FollowCase{"sameFolder", kSameFolderChoice, true},
                      FollowCase{"namedOnDesktop", kNamedOnDesktopChoice, true},
                      FollowCase{"namedInSelected", kNamedInFolderChoice, true},
                      FollowCase{"desktop", kDesktopChoice, false},
                      FollowCase{"selected", kSelectedFolderChoice, false}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ui::testing
