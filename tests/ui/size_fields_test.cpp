/*
 * Checks how the segment size field, the count field and the presets keep each other up to date.
 * Writing either field calls its handler at once, and a plan from one field may write the other,
 * so unguarded plans would set each other off. job.inputReady is the guard: a plan must hold it
 * down during its own writes and leave it set afterwards. The tests compare the job's numbers, the
 * field texts and the number of writes to notice a second plan.
 */
#include "ui/size_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_ports.h"
#include "ui/shared_controls.h"

namespace zarn::ui {
namespace {

using zarn::testing::FakeWindow;

// The size and count fields as both windows have them: each write runs the field's
// handler at once, which plans only while the ready flag is set, as the windows' do.
class SizeFieldsTest : public ::testing::Test {
protected:
    SizeFieldsTest() {
        job.inputReady = true;
        job.fileSize = 10'000'000;
        job.segmentSizeKB = 900;
        job.segmentCount = 2;
        window.onTextSet(kSizeField, [this](std::string_view) {
            if (job.inputReady) planFromSizeField(job, window);
        });
        window.onTextSet(kCountField, [this](std::string_view) {
            if (job.inputReady) planFromCountField(job, window);
        });
    }

    // Writes a field as a user would, with the handlers on; the writes are counted from
    // here, the typed one included.
    void type(int id, const std::string& text) {
        // Both counts are taken before the write, because the handler runs inside setItemText and
        // its writes have to be counted too.
        sizeWritesBefore = window.textHistory(kSizeField).size();
        countWritesBefore = window.textHistory(kCountField).size();
        window.setItemText(id, text);
    }
    [[nodiscard]] std::size_t sizeWrites() const {
        return window.textHistory(kSizeField).size() - sizeWritesBefore;
    }
    [[nodiscard]] std::size_t countWrites() const {
        return window.textHistory(kCountField).size() - countWritesBefore;
    }

    JobRecord job;
    FakeWindow window;
    std::size_t sizeWritesBefore = 0;
    std::size_t countWritesBefore = 0;
};

TEST_F(SizeFieldsTest, TypedSizePlansTheCountOnceAndLeavesTheFlagSet) {
    type(kSizeField, "900");
    EXPECT_TRUE(job.inputReady);
    // 900 KB is 921,600 bytes, and 10,000,000 / 921,600 = 10.85, so 11 segments. Spread evenly,
    // each takes about 909,091 bytes or 887.8 KB, rounded up to 888.
    EXPECT_EQ(job.segmentCount, 11u);
    EXPECT_EQ(job.segmentSizeKB, 888u);
    // The plan writes this field with its handler attached. Had that handler planned in turn, the
    // size field would read 888 instead of 900.
    EXPECT_EQ(window.itemText(kCountField), "11");
    // The field keeps the request; the evened-out size is not shown.
    EXPECT_EQ(window.itemText(kSizeField), "900");
}

TEST_F(SizeFieldsTest, ARaisedSizeIsWrittenBackOnlyWhenItDiffersFromTheOldOne) {
    struct Case {
        const char* text;
        std::uint32_t oldKB;
        const char* shown;
    };
    // A size below 2, or a text that is no number, is raised to 2. The raised size is compared
    // with the job's old one, not with the text: an empty field becomes 2 when the old size was
    // 900, but stays empty when it was already 2.
    const Case cases[] = {{"", 900, "2"}, {"abc", 900, "2"},   {"1", 900, "2"},    {"", 2, ""},
                          {"0", 2, "0"},  {"900", 900, "900"}, {"900", 512, "900"}};
    for (const auto& c : cases) {
        // With the flag down the handler does not plan on this write, which could change the text
        // before the call under test.
        job.inputReady = false;
        window.setItemText(kSizeField, c.text);
        job.segmentSizeKB = c.oldKB;
        job.inputReady = true;
        planFromSizeField(job, window);
        EXPECT_EQ(window.itemText(kSizeField), c.shown) << "'" << c.text << "'";
    }
}

TEST_F(SizeFieldsTest, TypedCountPlansTheSizeAndShowsAClampedCount) {
    type(kCountField, "327");
    EXPECT_EQ(job.segmentCount, 327u);
    EXPECT_EQ(window.itemText(kCountField), "327");
    EXPECT_EQ(window.itemText(kSizeField), std::to_string(job.segmentSizeKB));
    // 10,000,000 bytes in 327 parts is 29.9 KB each, rounded up to 30. Planning back from 30 KB
    // would give 326 segments, so the size field's handler must not run on this write.
    EXPECT_EQ(sizeWrites(), 1u);

    type(kCountField, "");
    // An empty count is taken as 2, the least, just as 20000 further down is held to 10000, the
    // most.
    EXPECT_EQ(job.segmentCount, 2u);
    EXPECT_EQ(window.itemText(kCountField), "2");
    EXPECT_EQ(window.itemText(kSizeField), "4883");

    type(kCountField, "20000");
    EXPECT_EQ(window.itemText(kCountField), "10000");
    EXPECT_TRUE(job.inputReady);
}

TEST_F(SizeFieldsTest, ChosenCountGoesIntoTheCountFieldAndPlansTheSize) {
    planFromChosenCount(job, window, 5);
    EXPECT_EQ(window.itemText(kCountField), "5");
    EXPECT_EQ(job.segmentCount, 5u);
    // A fifth of the file is 2,000,000 bytes or 1953.1 KB, rounded up to 1954.
    EXPECT_EQ(window.itemText(kSizeField), "1954");
    EXPECT_EQ(job.segmentSizeKB, 1954u);
    EXPECT_TRUE(job.inputReady);
}

TEST_F(SizeFieldsTest, PresetLargerThanTheFileShowsOneSegmentWithoutPlanning) {
    job.fileSize = 500'000;
    // This write must not plan, as that would write the size field. Without a call to type(),
    // sizeWrites() counts from the start of the test and has to be 0 at the end.
    job.inputReady = false;
    window.setItemText(kCountField, "2");
    job.inputReady = true;
    const PresetPlan plan = choosePreset(job, window, 1);
    // 500,000 / 1024 = 488.3: the size is that of the whole file, here rounded down, unlike the
    // size planned from a count.
    EXPECT_EQ(plan.segmentSizeKB, 488u);
    EXPECT_EQ(window.itemText(kCountField), "1");
    EXPECT_EQ(sizeWrites(), 0u);
    EXPECT_EQ(job.segmentCount, 2u) << "the count field's handler ran";
    EXPECT_TRUE(job.inputReady);

    // Entry 0 gives a size of 0 and leaves the count field as it was.
    const PresetPlan fits = choosePreset(job, window, 0);
    EXPECT_EQ(fits.segmentSizeKB, 0u);
    EXPECT_EQ(window.itemText(kCountField), "1");
}

}  // namespace
}  // namespace zarn::ui
