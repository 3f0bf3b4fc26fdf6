/*
 * Checks what the main window shows after a file is loaded, for a split and for a join. Each test
 * opens the window, loads an ordinary file or a first segment built from a header, and compares
 * the fields with the fixture's job. A split fills the size, count and slider from its plan, while
 * a join shows the header's values and leaves the plan fields alone. Some tests load twice or set
 * a field beforehand, to show what a load keeps and what it replaces.
 */
#include "main_window_fixture.h"

#include "text/text_routines.h"

namespace zarn::ui::testing {
namespace {

// The slider's upper end is the file's whole KB: 1234567 / 1024 is about 1205.6, which gives 1205.
// The two segments then take 603 KB each.
TEST_F(MainWindowTest, SplitLoadShowsSizeNameAndPlannedCount) {
    open();
    const std::string path = makeFile("holiday.avi", 1234567);
    load(path);
    EXPECT_TRUE(job.inputReady);
    EXPECT_TRUE(job.splitMode);
    EXPECT_EQ(window.itemText(kSizeText), "1, 234, 567");
    EXPECT_EQ(window.itemText(kStartButton), "Go Zarn!");
    EXPECT_EQ(window.itemText(kNameField), "holiday.avi");
    EXPECT_EQ(window.itemText(kChecksumField), "0");
    // The preset's size stays in the field while the plan spreads the file evenly.
    EXPECT_EQ(window.itemText(kSizeField), "899");
    EXPECT_EQ(window.itemText(kCountField), "2");
    EXPECT_EQ(job.segmentCount, 2u);
    EXPECT_EQ(job.segmentSizeKB, 603u);
    EXPECT_EQ(window.range(kCountSlider), (std::pair<std::uint32_t, std::uint32_t>{1, 1205}));
    // Named folder, the default destination: the Desktop, then the bare name inside it.
    EXPECT_EQ(window.itemText(kOutputField), inside(desktop(), "holiday"));
    EXPECT_TRUE(window.isEnabled(kStartButton));
}

// One file size and preset, with the field texts and slider end they should give. The slider end
// is the file's whole KB, held between 1 and 10000.
struct SizeCase {
    const char* name;
    std::uint64_t bytes;
    int preset;
    const char* sizeField;
    const char* countField;
    std::uint32_t sliderMaximum;
};

class SplitSizes : public MainWindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SplitSizes, FillTheSizeAndCountFieldsAndTheSlider) {
    const SizeCase& c = GetParam();
    open();
    // The preset is selected before the load, because the load plans from it.
    window.selectListItem(kPresetList, c.preset);
    const std::string path = temp.file("source.bin");
    zarn::testing::writeBytes(path, {1});
    // Growing a one-byte file gives it the wanted length without building megabytes of content in
    // memory.
    std::filesystem::resize_file(path, c.bytes);
    load(path);
    EXPECT_EQ(window.itemText(kSizeField), c.sizeField);
    EXPECT_EQ(window.itemText(kCountField), c.countField);
    EXPECT_EQ(window.range(kCountSlider).second, c.sliderMaximum);
    EXPECT_EQ(window.range(kCountSlider).first, 1u);
}

// 20 MB are 20480 KB, and 20480 / 899 is about 22.8, so 23 segments, while the slider is cut off
// at 10000. 5000 bytes hold 4 whole KB, which becomes both the size shown and the slider's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSizes,
    ::testing::Values(
        // Smaller than the preset: the file's whole KB in one segment.
        SizeCase{"SmallerThanThePreset", 5000, 1, "4", "1", 4},
        SizeCase{"SliderStopsAtTenThousand", 20u * 1024 * 1024, 1, "899", "23", 10000},
        // Under 1 KB: the slider still has a range, and the plan asks for one segment.
        SizeCase{"UnderOneKilobyte", 700, 1, "2", "1", 1},
        // No preset size: the whole file's KB, one segment.
        SizeCase{"ManualGivesTheWholeFile", 3u * 1024 * 1024, 0, "3072", "1", 3072}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, LongSourceNamesShowTheirLastThirtyCharacters) {
    open();
    // 44 characters, so the first 14 are cut and the shown name begins with "456789ABC". The end
    // is kept, and with it the extension.
    const std::string name = "abcdefghij0123456789ABCDEFGHIJ0123456789.bin";
    load(makeFile(name, 2048));
    EXPECT_EQ(window.itemText(kNameField), rightText(name, 30));

    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 2;
    // Also 44 characters. The name shown for a join is the source name from the header, not that
    // of the segment file that was loaded.
    header.sourceName = "J0123456789abcdefghij0123456789ABCDEFGHI.doc";
    header.fileSize = 10;
    load(makeSegmentOne(temp.file("abcd"), header));
    EXPECT_EQ(window.itemText(kNameField), rightText(header.sourceName, 30));
}

// A failed load resets the size text and checksum and disables the start button, so the name and
// caption left from the first file cannot be acted on.
TEST_F(MainWindowTest, FailedLoadKeepsTheLastNameAndCaption) {
    open();
    load(makeFile("first.txt", 4096));
    load(temp.file("missing.txt"));
    EXPECT_FALSE(job.inputReady);
    EXPECT_EQ(window.itemText(kNameField), "first.txt");
    EXPECT_EQ(window.itemText(kStartButton), "Go Zarn!");
    EXPECT_EQ(window.itemText(kSizeText), "XXX");
    EXPECT_EQ(window.itemText(kChecksumField), "0");
    EXPECT_FALSE(window.isEnabled(kStartButton));
}

TEST_F(MainWindowTest, JoinLoadShowsTheHeaderAndLeavesThePlanFields) {
    open();
    load(makeFile("first.txt", 3000 * 1024));
    // The split's plan is noted before the join is loaded; the header's count of 4 must not show
    // up in these fields.
    const std::string size = window.itemText(kSizeField);
    const std::string count = window.itemText(kCountField);

    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 4;
    header.sourceName = "report.doc";
    header.fileSize = 1000000;
    header.checksum = 77;
    header.description = "Quarterly figures";
    // The description is shown and its box ticked only because this flag is set; the next test
    // loads one with the flag off.
    header.descriptionFlag = 1;
    load(makeSegmentOne(temp.file("repo"), header));
    EXPECT_FALSE(job.splitMode);
    EXPECT_EQ(window.itemText(kSizeText), "1, 000, 000");
    EXPECT_EQ(window.itemText(kChecksumField), "77");
    EXPECT_EQ(window.itemText(kDescriptionField), "Quarterly figures");
    EXPECT_TRUE(window.isItemChecked(kUseDescriptionBox));
    EXPECT_EQ(window.itemText(kSizeField), size);
    EXPECT_EQ(window.itemText(kCountField), count);
    EXPECT_EQ(window.itemText(kStartButton), "Go UnZarn!");
    EXPECT_EQ(window.tooltip(kStartButton), "Start UnZarning");
    EXPECT_EQ(window.tooltip(kOutputChooseButton), "Select Folder for Restored File");
}

TEST_F(MainWindowTest, JoinWithTheDescriptionFlagOffShowsNoDescription) {
    open();
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 2;
    header.sourceName = "a.bin";
    header.fileSize = 10;
    header.description = "stored but switched off";
    header.descriptionFlag = 0;
    // Text already in the field shows that the load clears it, and does not just skip a
    // description that is switched off.
    window.setItemText(kDescriptionField, "typed before");
    load(makeSegmentOne(temp.file("setA"), header));
    EXPECT_EQ(window.itemText(kDescriptionField), "");
    EXPECT_FALSE(window.isItemChecked(kUseDescriptionBox));
}

TEST_F(MainWindowTest, JoinShowsTheEncryptFlagWithoutChangingIt) {
    open();
    // Set on the job directly, without the box, so that a ticked box afterwards must come from the
    // load showing the job's flag. The key field is enabled to match.
    job.encrypt = true;
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 2;
    header.sourceName = "a.bin";
    header.fileSize = 10;
    load(makeSegmentOne(temp.file("setB"), header));
    EXPECT_TRUE(window.isItemChecked(kEncryptBox));
    EXPECT_TRUE(job.encrypt);
    EXPECT_TRUE(window.isEnabled(kKeyField));
}

}  // namespace
}  // namespace zarn::ui::testing
