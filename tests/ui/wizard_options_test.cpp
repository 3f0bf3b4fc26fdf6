/*
 * Walks the wizard to its options page and checks what the page shows, which controls it switches
 * on or off, and what Finish leaves in the settings and the job. onOptionsPage carries a split
 * there with a fixed output folder, runs the test's function and cancels the sheet. If that
 * function pressed Finish, the armed job is then run to its end, so tests can look at the written
 * files after the helper returns. The encrypt and description boxes change the records at once,
 * while the texts and the recovery count are checked after Finish. The join test steers the sheet
 * itself.
 */
#include "wizard_fixture.h"

namespace zarn::ui::testing {
namespace {

namespace op = options_page;

class WizardOptionsTest : public WizardTest {
protected:
    // Loads a split in the main window, where the test has set its choices, and goes to
    // the options page.
    void onOptionsPage(const std::function<void()>& inMainWindow,
                       const std::function<void(HeadlessSheet&)>& act) {
        openMain();
        load(makeFile("holiday.avi", 300000));
        // Runs between the load and the wizard, so the test's choices in the main window are in
        // place by the time the page is made.
        inMainWindow();
        runWizard([&](HeadlessSheet& sheet) {
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_TRUE(sheet.current().click(destination_page::kSelectedFolderChoice));
            ASSERT_TRUE(sheet.current().replaceText(kOutputField, temp.file("out")));
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_EQ(sheet.currentPage(), kOptionsPage);
            act(sheet);
            sheet.pressCancel();
        });
        // The job is armed here when the test pressed Finish, and it runs now that the sheet has
        // closed. After a plain Cancel it is expected to be idle, with nothing to run.
        if (job.currentPhase() != JobPhase::Idle) runJobToEnd();
    }
};

TEST_F(WizardOptionsTest, SplitShowsWhatTheRecordsHold) {
    settings.useChecksum = 0;
    settings.useDescription = 1;
    onOptionsPage(
        [&] {
            ASSERT_TRUE(window.click(kEncryptBox));
            ASSERT_TRUE(window.replaceText(kKeyField, "secret"));
            ASSERT_TRUE(window.replaceText(kDescriptionField, "Summer 2004"));
        },
        [&](HeadlessSheet& sheet) {
            HeadlessWindow& page = sheet.current();
            EXPECT_TRUE(page.isItemChecked(op::kUseZarnChoice));
            EXPECT_FALSE(page.isItemChecked(op::kBatchFileChoice));
            EXPECT_FALSE(page.isItemChecked(op::kUseChecksumBox));
            EXPECT_TRUE(page.isItemChecked(op::kEncryptBox));
            EXPECT_TRUE(page.isItemChecked(op::kDescriptionBox));
            EXPECT_EQ(page.itemText(op::kKeyField), "secret");
            EXPECT_EQ(page.itemText(op::kDescriptionField), "Summer 2004");
            // The fields are made off, ticked boxes or not, and stay off on the page's
            // first showing; "Use Zarn" switches each on as its box says.
            EXPECT_FALSE(page.isEnabled(op::kKeyField));
            EXPECT_FALSE(page.isEnabled(op::kDescriptionField));
            for (const int id :
                 {op::kUseZarnChoice, op::kBatchFileChoice, op::kEncryptBox, op::kDescriptionBox}) {
                EXPECT_TRUE(page.isEnabled(id)) << id;
            }
            // In a split this is the last page: Finish takes the place of Next.
            EXPECT_EQ(sheet.buttons(), kWizardBack | kWizardFinish);
            // The radio is already checked, so the click changes no choice; it is made for its
            // handler, which turns the fields on.
            ASSERT_TRUE(page.click(op::kUseZarnChoice));
            EXPECT_TRUE(page.isEnabled(op::kKeyField));
            EXPECT_TRUE(page.isEnabled(op::kDescriptionField));
            // Leaving and coming back keeps what the page showed.
            ASSERT_TRUE(page.click(op::kDescriptionBox));
            // The fields-off rule is for the first showing. On return the key field stays on, and
            // the description field is off because its box was cleared.
            ASSERT_TRUE(sheet.pressBack());
            ASSERT_TRUE(sheet.pressNext());
            EXPECT_FALSE(sheet.current().isEnabled(op::kDescriptionField));
            EXPECT_TRUE(sheet.current().isEnabled(op::kKeyField));
        });
}

// The recovery volumes beside Use CRC start from the setting, and Finish stores what the
// field says (bounded) for the split it starts.
TEST_F(WizardOptionsTest, RecoveryVolumesGoFromThePageToTheSplit) {
    settings.recoveryVolumes = 3;
    onOptionsPage([] {},
                  [&](HeadlessSheet& sheet) {
                      HeadlessWindow& page = sheet.current();
                      EXPECT_EQ(page.itemText(op::kRecoveryField), "3");
                      EXPECT_TRUE(page.isEnabled(op::kRecoveryField));
                      ASSERT_TRUE(page.replaceText(op::kRecoveryField, "1"));
                      ASSERT_TRUE(sheet.pressFinish());
                      // Checked with the job not yet run, so it is Finish that stores the count, 1
                      // in place of 3.
                      EXPECT_EQ(settings.recoveryVolumes, 1u);
                  });
    const std::vector<std::string> files = filesIn(temp.file("out"));
    // The name starts with the first four letters of holiday. The file exists once the helper has
    // run the job, so it cannot be looked for inside the page function.
    EXPECT_EQ(std::count(files.begin(), files.end(), "holi.vol00+01.par2"), 1);
}

TEST_F(WizardOptionsTest, FieldsStayOffUntilTheirBoxesAreTicked) {
    settings.useDescription = 0;
    onOptionsPage([] {},
                  [&](HeadlessSheet& sheet) {
                      HeadlessWindow& page = sheet.current();
                      EXPECT_FALSE(page.isItemChecked(op::kEncryptBox));
                      EXPECT_TRUE(page.isItemChecked(op::kUseChecksumBox));
                      EXPECT_FALSE(page.isEnabled(op::kKeyField));
                      EXPECT_FALSE(page.isEnabled(op::kDescriptionField));

                      // A click on the box writes the record and switches its field together; the
                      // encrypt flag lives in the job, the description flag in the settings. No
                      // click on Use Zarn is needed for this.
                      ASSERT_TRUE(page.click(op::kEncryptBox));
                      EXPECT_TRUE(job.encrypt);
                      EXPECT_TRUE(page.isEnabled(op::kKeyField));
                      ASSERT_TRUE(page.click(op::kDescriptionBox));
                      EXPECT_EQ(settings.useDescription, 1u);
                      EXPECT_TRUE(page.isEnabled(op::kDescriptionField));
                      ASSERT_TRUE(page.click(op::kEncryptBox));
                      EXPECT_FALSE(job.encrypt);
                      EXPECT_FALSE(page.isEnabled(op::kKeyField));
                  });
}

TEST_F(WizardOptionsTest, BatchFileSwitchesTheOptionsOffAndUseZarnBack) {
    onOptionsPage([] {},
                  [&](HeadlessSheet& sheet) {
                      HeadlessWindow& page = sheet.current();
                      ASSERT_TRUE(page.click(op::kEncryptBox));
                      ASSERT_TRUE(page.click(op::kDescriptionBox));
                      ASSERT_TRUE(page.click(op::kBatchFileChoice));
                      EXPECT_FALSE(page.isItemChecked(op::kUseZarnChoice));
                      for (const int id : {op::kKeyField, op::kDescriptionField, op::kEncryptBox,
                                           op::kDescriptionBox}) {
                          EXPECT_FALSE(page.isEnabled(id)) << id;
                      }
                      // Switching the controls off leaves the recorded ticks alone. That lets Use
                      // Zarn bring back both fields later; the encrypt flag is dropped at Finish
                      // instead.
                      EXPECT_TRUE(job.encrypt);
                      EXPECT_EQ(settings.useDescription, 1u);

                      // Shown again, the page keeps the choice and what it switched off.
                      ASSERT_TRUE(sheet.pressBack());
                      ASSERT_TRUE(sheet.pressNext());
                      EXPECT_FALSE(page.isEnabled(op::kEncryptBox));

                      ASSERT_TRUE(page.click(op::kUseZarnChoice));
                      for (const int id : {op::kKeyField, op::kDescriptionField, op::kEncryptBox,
                                           op::kDescriptionBox}) {
                          EXPECT_TRUE(page.isEnabled(id)) << id;
                      }
                  });
}

struct FinishCase {
    const char* name;
    bool batchFile;
    bool checksum;
    std::size_t keyLength;
    std::size_t descriptionLength;
    // Lengths the job must hold after Finish: a key is cut to 299 characters and a description to
    // 249.
    std::size_t keyStored;
    std::size_t descriptionStored;
};

class WizardFinishTest : public WizardOptionsTest,
                         public ::testing::WithParamInterface<FinishCase> {};

TEST_P(WizardFinishTest, FinishStoresThePageAndArmsTheJob) {
    const FinishCase& c = GetParam();
    // Starts ticked, so the single click below clears it in the cases without a checksum.
    settings.useChecksum = 1;
    onOptionsPage([] {},
                  [&](HeadlessSheet& sheet) {
                      HeadlessWindow& page = sheet.current();
                      // Each box is ticked before its text is typed, since its field is off until
                      // then.
                      ASSERT_TRUE(page.click(op::kEncryptBox));
                      ASSERT_TRUE(page.replaceText(op::kKeyField, std::string(c.keyLength, 'k')));
                      ASSERT_TRUE(page.click(op::kDescriptionBox));
                      ASSERT_TRUE(page.replaceText(op::kDescriptionField,
                                                   std::string(c.descriptionLength, 'd')));
                      if (!c.checksum) {
                          ASSERT_TRUE(page.click(op::kUseChecksumBox));
                      }
                      if (c.batchFile) {
                          // Comes last because this choice switches off the boxes and fields used
                          // above.
                          ASSERT_TRUE(page.click(op::kBatchFileChoice));
                      }
                      ASSERT_TRUE(sheet.pressFinish());
                      // The job is armed, not yet started: the sheet has only just closed.
                      EXPECT_EQ(job.currentPhase(), JobPhase::Armed);
                      EXPECT_EQ(settings.rebuildMethod,
                                c.batchFile ? RebuildMethod::BatchFile : RebuildMethod::Program);
                      // Holds for the batch file case too: its eight-character key is stored
                      // although encryption ends up off.
                      EXPECT_EQ(job.keyText, std::string(c.keyStored, 'k'));
                      EXPECT_EQ(job.description, std::string(c.descriptionStored, 'd'));
                      EXPECT_EQ(settings.useChecksum, c.checksum ? 1u : 0u);
                      // Segments rebuilt by the script are never scrambled.
                      EXPECT_EQ(job.encrypt, !c.batchFile);
                  });
    const std::vector<std::string> files = filesIn(temp.file("out"));
    EXPECT_EQ(std::count(files.begin(), files.end(), "UnZarn.bat"), c.batchFile ? 1 : 0);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

// longTexts goes over both limits, 400 cut to 299 and 300 to 249, while textsAtTheirLimits has
// exactly 299 and 249 and must lose nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WizardFinishTest,
    ::testing::Values(FinishCase{"program", false, true, 8, 20, 8, 20},
                      FinishCase{"longTexts", false, false, 400, 300, 299, 249},
                      FinishCase{"textsAtTheirLimits", false, true, 299, 249, 299, 249},
                      FinishCase{"batchFile", true, true, 8, 20, 8, 20}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

// A join rebuilds what the set stored: the page shows the description, switched off, and
// Finish hands it to the job.
TEST_F(WizardTest, JoinShowsTheStoredDescriptionAndFinishKeepsIt) {
    settings.useDescription = 1;
    openMain();
    // Longer than the 249 characters Finish keeps, so the test can tell the stored text, shown
    // whole on the page, from the cut one given to the job.
    const std::string description(280, 'x');
    load(makeFile("film.mkv", 300000));
    ASSERT_TRUE(window.replaceText(kDescriptionField, description));
    ASSERT_TRUE(window.replaceText(kOutputField, temp.file("set")));
    ASSERT_TRUE(window.replaceText(kCountField, "2"));
    ASSERT_TRUE(window.click(kStartButton));
    runJobToEnd();
    ASSERT_EQ(filesIn(temp.file("set")).size(), 2u);

    // Turned off after the split, so a ticked box on the page can come from the set alone.
    settings.useDescription = 0;
    shell.queueOpenFile(path(temp.file("set"), "film0001.zrn"));
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.current().click(destination_page::kSelectedFolderChoice));
        ASSERT_TRUE(sheet.current().replaceText(kOutputField, temp.file("joined")));
        ASSERT_TRUE(sheet.pressNext());
        HeadlessWindow& page = sheet.current();
        EXPECT_TRUE(page.isItemChecked(op::kDescriptionBox));
        EXPECT_EQ(page.itemText(op::kDescriptionField), description);
        for (const int id : {op::kUseZarnChoice, op::kBatchFileChoice, op::kDescriptionBox,
                             op::kDescriptionField}) {
            EXPECT_FALSE(page.isEnabled(id)) << id;
        }
        EXPECT_TRUE(page.isEnabled(op::kEncryptBox));
        // A join writes no volumes: it uses whatever lies beside its set.
        EXPECT_FALSE(page.isEnabled(op::kRecoveryField));
        ASSERT_TRUE(sheet.pressFinish());
        EXPECT_EQ(job.description, description.substr(0, 249));
    });
    // The helper that runs an armed job is not used here, so the test runs the join itself.
    runJobToEnd();
    EXPECT_EQ(zarn::testing::readBytes(path(temp.file("joined"), "film.mkv")).size(), 300000u);
    // The notice with the description is the last dialog but one; the index needs at least two
    // dialogs to have been shown.
    EXPECT_EQ(dialogs.shown()[dialogs.count() - 2].text(kNoticeTextView),
              description.substr(0, 249));
}

}  // namespace
}  // namespace zarn::ui::testing
