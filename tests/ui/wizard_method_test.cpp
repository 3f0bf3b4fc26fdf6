#include "wizard_fixture.h"

namespace zarn::ui::testing {
namespace {

// 9,210,000 bytes lie between 899 and 900 KB times 10240, so 900 KB and 899 KB plan
// different counts: 10 and 11.
constexpr std::size_t kSourceSize = 9210000;

class WizardMethodTest : public WizardTest {
protected:
    // Loads the source in the main window, opens the wizard and goes to the method page.
    void onMethodPage(std::uint64_t size, const std::function<void(HeadlessSheet&)>& act) {
        openMain();
        load(makeSizedFile("holiday.avi", size));
        runWizard([&](HeadlessSheet& sheet) {
            ASSERT_TRUE(sheet.pressNext());
            ASSERT_EQ(sheet.currentPage(), kMethodPage);
            act(sheet);
            sheet.pressCancel();
        });
    }
};

TEST_F(WizardMethodTest, PageStartsWithEMailAndPlansWith900KB) {
    onMethodPage(kSourceSize, [&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        EXPECT_TRUE(page.isItemChecked(presetChoices()[0].id));
        EXPECT_EQ(page.itemText(kSizeField), "900");
        EXPECT_EQ(page.itemText(kCountField), "10");
        EXPECT_FALSE(page.isEnabled(kSizeField));
        EXPECT_FALSE(page.isEnabled(kCountField));
        EXPECT_EQ(job.segmentCount, 10u);
        EXPECT_EQ(job.segmentSizeKB, 900u);
        EXPECT_TRUE(job.inputReady);
    });
}

struct ChoiceCase {
    const char* name;
    std::uint64_t fileSize;
    int choice;
    const char* typedSize;   // into the size field after the choice, or null
    const char* typedCount;  // into the count field after the choice, or null
    const char* sizeText;
    const char* countText;
    std::uint32_t segmentSizeKB;
    std::uint32_t segmentCount;
    bool sizeEnabled;
    bool countEnabled;
};

class WizardChoiceTest : public WizardMethodTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WizardChoiceTest, ChoicePlansTheJob) {
    const ChoiceCase& c = GetParam();
    onMethodPage(c.fileSize, [&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(c.choice));
        if (c.typedSize != nullptr) {
            ASSERT_TRUE(page.replaceText(kSizeField, c.typedSize));
        }
        if (c.typedCount != nullptr) {
            ASSERT_TRUE(page.replaceText(kCountField, c.typedCount));
        }
        for (const int id : wizardRadioGroup(kMethodPage)) {
            EXPECT_EQ(page.isItemChecked(id), id == c.choice) << "radio " << id;
        }
        EXPECT_EQ(page.itemText(kSizeField), c.sizeText);
        EXPECT_EQ(page.itemText(kCountField), c.countText);
        EXPECT_EQ(job.segmentSizeKB, c.segmentSizeKB);
        EXPECT_EQ(job.segmentCount, c.segmentCount);
        EXPECT_EQ(page.isEnabled(kSizeField), c.sizeEnabled);
        EXPECT_EQ(page.isEnabled(kCountField), c.countEnabled);
        EXPECT_TRUE(job.inputReady);
    });
}

// Sizes: 9,210,000 bytes are 8,994 KB. 6,000,000,000 bytes are 5,859,375 KB, which the
// DVD preset (4,927,999 KB) cuts in two.
INSTANTIATE_TEST_SUITE_P(
    Choices, WizardChoiceTest,
    ::testing::Values(ChoiceCase{"email", kSourceSize, 1102, nullptr, nullptr, "899", "11", 818, 11,
                                 false, false},
                      ChoiceCase{"floppy", kSourceSize, 1103, nullptr, nullptr, "1399", "7", 1285,
                                 7, false, false},
                      ChoiceCase{"dvd", 6000000000ull, 1110, nullptr, nullptr, "4927999", "2",
                                 2929688, 2, false, false},
                      ChoiceCase{"presetLargerThanTheFile", kSourceSize, 1110, nullptr, nullptr,
                                 "8994", "1", 8995, 1, false, false},
                      ChoiceCase{"custom", kSourceSize, method_page::kCustomChoice, "100", nullptr,
                                 "100", "90", 100, 90, true, false},
                      ChoiceCase{"divideByNumber", kSourceSize, method_page::kDivideChoice, nullptr,
                                 "4", "2249", "4", 2249, 4, false, true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(WizardMethodTest, PresetAfterTypingFixesTheFieldsAgain) {
    onMethodPage(kSourceSize, [&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(method_page::kCustomChoice));
        ASSERT_TRUE(page.replaceText(kSizeField, "100"));
        ASSERT_TRUE(page.click(1102));
        EXPECT_EQ(page.itemText(kSizeField), "899");
        EXPECT_EQ(job.segmentCount, 11u);
        EXPECT_FALSE(page.isEnabled(kSizeField));
        EXPECT_FALSE(page.isItemChecked(method_page::kCustomChoice));
    });
}

// The page plans only when its fields are written; a file taken on the first page after
// the page was made is planned again by the choice the page shows.
struct ReplanCase {
    const char* name;
    int choice;  // 0: the page as it started
    const char* typed;
    const char* sizeText;
    const char* countText;
    std::uint32_t segmentCount;
};

class WizardReplanTest : public WizardTest, public ::testing::WithParamInterface<ReplanCase> {};

TEST_P(WizardReplanTest, FileTakenLaterIsPlannedAgain) {
    const ReplanCase& c = GetParam();
    openMain();
    const std::string first = makeSizedFile("holiday.avi", kSourceSize);
    const std::string second = makeSizedFile("small.doc", 2000000);
    shell.queueOpenFile(first);
    shell.queueOpenFile(second);
    runWizard([&](HeadlessSheet& sheet) {
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_TRUE(sheet.pressNext());
        HeadlessWindow& page = sheet.current();
        if (c.choice != 0) {
            ASSERT_TRUE(page.click(c.choice));
        }
        if (c.choice == method_page::kCustomChoice) page.replaceText(kSizeField, c.typed);
        if (c.choice == method_page::kDivideChoice) page.replaceText(kCountField, c.typed);
        ASSERT_TRUE(sheet.pressBack());
        ASSERT_TRUE(sheet.current().click(file_page::kChooseButton));
        ASSERT_EQ(job.fileSize, 2000000u);
        ASSERT_TRUE(sheet.pressNext());
        EXPECT_EQ(page.itemText(kSizeField), c.sizeText);
        EXPECT_EQ(page.itemText(kCountField), c.countText);
        EXPECT_EQ(job.segmentCount, c.segmentCount);
        // Nothing changes when the page is shown again for the same file.
        ASSERT_TRUE(sheet.pressNext());
        ASSERT_TRUE(sheet.pressBack());
        EXPECT_EQ(job.segmentCount, c.segmentCount);
        sheet.pressCancel();
    });
}

// 2,000,000 bytes are 1,953 KB.
INSTANTIATE_TEST_SUITE_P(
    Choices, WizardReplanTest,
    ::testing::Values(ReplanCase{"pageStart", 0, nullptr, "900", "3", 3},
                      ReplanCase{"email", 1102, nullptr, "899", "3", 3},
                      ReplanCase{"presetLargerThanTheFile", 1104, nullptr, "1953", "1", 1},
                      ReplanCase{"custom", method_page::kCustomChoice, "500", "500", "4", 4},
                      ReplanCase{"divideByNumber", method_page::kDivideChoice, "5", "391", "5", 5}),
    [](const ::testing::TestParamInfo<ReplanCase>& info) { return std::string(info.param.name); });

// The page shares the main window's handlers: a count typed digit by digit after
// BackSpace is the count typed, not one with the raised count in front of it.
TEST_F(WizardMethodTest, DivideByNumberTakesTheCountAsTyped) {
    onMethodPage(kSourceSize, [&](HeadlessSheet& sheet) {
        HeadlessWindow& page = sheet.current();
        ASSERT_TRUE(page.click(method_page::kDivideChoice));
        ASSERT_EQ(page.itemText(kCountField), "10");
        ASSERT_TRUE(page.deleteLastCharacter(kCountField));
        ASSERT_TRUE(page.deleteLastCharacter(kCountField));
        ASSERT_TRUE(page.typeText(kCountField, "12"));
        EXPECT_EQ(page.itemText(kCountField), "12");
        EXPECT_EQ(job.segmentCount, 12u);
    });
}

}  // namespace
}  // namespace zarn::ui::testing
