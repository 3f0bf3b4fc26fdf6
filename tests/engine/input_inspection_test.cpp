/*
 * Writes small source files and segment sets into a temporary folder, runs inspectInput on a path
 * and checks what it leaves in the job record, the settings, the window and the notices. The
 * fixture's context refers to records the tests can reach, so a test fills them with leftovers,
 * calls inspect and reads the same records back. A segment path leads to segment 1 of its set and
 * a join, while another path leads to a split. A recording display turns window calls into a list
 * of texts, so that their order can be compared too. A table of failure cases then checks which
 * fields a refused input changes and which it leaves alone.
 */
#include "engine/input_inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/integrity_record.h"
#include "engine/segment_format.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::ScriptedNotices;
using testing::TempFolder;

// The notice texts are compared letter for letter. This one is expected in the notice's second
// line, the two below in its first and third.
constexpr const char* kMissingFirst = "Cannot find first file!";
constexpr const char* kOtherVersion1 = "These files were Zarned by a different version.";
constexpr const char* kOtherVersion3 = "Do you wish to attempt to UnZarn them anyway?";

// What the window side of an inspection was asked to show, in order.
class RecordingDisplay final : public InputDisplay {
public:
    // Keeps a reference, so the notices must outlive the display.
    explicit RecordingDisplay(Notices& notices) : notices_(notices) {}

    // Hands out the object given at construction, which may be another one than the context's;
    // that lets a test tell which of the two was asked.
    Notices& notices() override { return notices_; }
    std::string outputFieldText() override { return outputField; }
    // Changes the field without adding a step, so the expected step lists say nothing about this
    // call.
    void showOutputFolder(std::string_view folder) override { outputField = folder; }
    void showLoading() override { steps.push_back("loading"); }
    void showSplitFile(std::uint64_t fileSize, std::string_view inputPath) override {
        steps.push_back("splitFile " + std::to_string(fileSize) + " " + std::string(inputPath));
    }
    void showDesktopOutput(std::string_view desktopFolder) override {
        steps.push_back("desktop " + std::string(desktopFolder));
        // The desktop folder also becomes the field's text, so a later outputFieldText call
        // returns it. That is how a split in a window ends up with an output folder under the
        // desktop.
        outputField = desktopFolder;
    }
    void showSplitDisplay() override { steps.push_back("splitDisplay"); }
    void showJoinDisplay() override { steps.push_back("joinDisplay"); }
    void applyEnablingRules() override { steps.push_back("enabling"); }
    void showName(std::string_view sourceName) override {
        steps.push_back("name " + std::string(sourceName));
    }
    void showChecksum(std::uint32_t checksum) override {
        steps.push_back("checksum " + std::to_string(checksum));
    }

    std::string outputField;
    std::vector<std::string> steps;

private:
    Notices& notices_;
};

// Starts from makeSegmentHeader for the parts not set here, then gives the fields values that
// differ from each other, so that two fields mixed up in reading would show.
SegmentHeader sampleHeader() {
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 3;
    header.descriptionFlag = 1;
    header.description = "holiday pictures";
    header.sourceName = "report.doc";
    header.fileSize = 0x1'0000'0005ull;  // past 4 GiB: the high half counts
    header.checksum = 0xDEADBEEF;
    header.times = {111, 222, 333};
    header.fileAttributes = 0x21;
    return header;
}

// A segment 1: the header, then dataBytes of data. Made at its full size at once: GCC 12
// warns of a copy out of bounds in a resize after the header's bytes.
std::vector<std::uint8_t> withData(const std::array<std::uint8_t, kSegmentHeaderSize>& header,
                                   std::size_t dataBytes) {
    // With dataBytes of 0 the result is exactly the header, which the tests of short files then
    // cut further.
    std::vector<std::uint8_t> bytes(header.size() + dataBytes, 0x5A);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
}

std::vector<std::uint8_t> headerBytes(const SegmentHeader& header, std::size_t dataBytes) {
    return withData(encodeSegmentHeader(header), dataBytes);
}

// A path in the test folder with the system's separators, as the program builds them.
std::string native(const TempFolder& temp, const std::string& name) {
    // make_preferred also turns the slash inside a name such as "sets/repo" into the system's
    // separator. Without it the text comparisons with paths from the job record would fail on
    // Windows.
    return (temp.path() / name).make_preferred().string();
}

// Segment `number` of the set "repo" in the folder "sets".
std::string segmentIn(const TempFolder& temp, int number) {
    // Pads to four digits for numbers from 1 to 99: 3 gives "0003" and 12 gives "0012", but 100
    // would give five digits.
    return native(temp, "sets/repo" + std::string(number < 10 ? "000" : "00") +
                            std::to_string(number) + ".zrn");
}

// A folder text as the output resolution appends to it.
std::string under(const std::string& folder, const std::string& name) {
    // Plain text joining on purpose: the folder's own slashes stay as they are, so "/out" and
    // "report" give "/out\report" on Windows, where native would change both separators.
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

// Members are constructed in the order they are declared, so context has to stay last: it is built
// from the six objects above it.
class InputInspectionTest : public ::testing::Test {
protected:
    InputInspectionTest() : context{platform, notices, notice, job, settings, options} {
        std::filesystem::create_directories(temp.path() / "sets");
        // This folder is not created, since the tests compare the output folder as text.
        job.outputFolder = "/out";
        // A fixed desktop folder keeps the expected texts the same on every machine.
        platform.setPlaces({.desktopFolder = "/home/u/Desktop"});
    }

    // Clears inputReady because inspectInput does nothing while it is set. The rest of the record
    // is left as it stands, so a second call in one test starts from what the first one left.
    void inspect(const std::string& path, InputDisplay* display = nullptr) {
        job.inputPath = path;
        job.inputReady = false;
        inspectInput(context, display);
    }

    std::string segment(int number) const { return segmentIn(temp, number); }

    TempFolder temp;
    FailingPlatform platform;
    ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    JobContext context;
};

// ---- split

TEST_F(InputInspectionTest, AnOrdinaryFileBecomesASplit) {
    const std::string source = native(temp, "report.doc");
    testing::writeBytes(source, testing::patternBytes(1234, 1));
    // A leftover value, so that the 0 expected below shows the inspection cleared it.
    job.checksum = 77;

    inspect(source);

    EXPECT_TRUE(job.inputReady);
    EXPECT_TRUE(job.splitMode);
    EXPECT_EQ(job.fileSize, 1234u);
    EXPECT_EQ(job.sourceName, "report.doc");
    EXPECT_EQ(job.checksum, 0u);
    // Without a window the folder in the job record is the base, and the source's name without its
    // extension is added to it.
    EXPECT_EQ(job.outputFolder, under("/out", "report"));
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(InputInspectionTest, ASplitShowsItsStepsInTheWindow) {
    const std::string source = native(temp, "report.doc");
    testing::writeBytes(source, testing::patternBytes(1234, 1));
    RecordingDisplay display(notices);

    inspect(source, &display);

    // The whole list is compared, so an extra call fails the test as well: a split must not apply
    // the enabling rules, which a join does.
    EXPECT_EQ(display.steps, (std::vector<std::string>{"loading", "splitFile 1234 " + source,
                                                       "desktop /home/u/Desktop", "splitDisplay",
                                                       "name report.doc", "checksum 0"}));
    // With a window the destination kind decides: named folder by default.
    EXPECT_EQ(job.outputFolder, under("/home/u/Desktop", "report"));
}

TEST_F(InputInspectionTest, ASegmentPathInAnyCaseBecomesAJoinOfItsSet) {
    testing::writeBytes(segment(1), headerBytes(sampleHeader(), 10 * 1024 + 100));
    // This file does not exist; only segment 1 was written. The inspection replaces the last eight
    // characters, "0003.ZRN", with "0001.zrn" and keeps what is before them as the base path.
    const std::string chosen = native(temp, "sets/repo0003.ZRN");

    inspect(chosen);

    ASSERT_TRUE(job.inputReady);
    EXPECT_FALSE(job.splitMode);
    EXPECT_EQ(job.segmentBasePath, native(temp, "sets/repo"));
    // The path stays the one that was chosen, although the fields come from segment 1.
    EXPECT_EQ(job.inputPath, chosen);
    EXPECT_EQ(job.segmentCount, 3u);
    // The header's description flag overwrites the user's setting.
    EXPECT_EQ(settings.useDescription, 1u);
    EXPECT_EQ(job.description, "holiday pictures");
    EXPECT_EQ(job.sourceName, "report.doc");
    EXPECT_EQ(job.fileSize, 0x1'0000'0005ull);
    EXPECT_EQ(job.checksum, 0xDEADBEEFu);
    EXPECT_EQ(job.times.creation, 111u);
    EXPECT_EQ(job.times.lastAccess, 222u);
    EXPECT_EQ(job.times.lastWrite, 333u);
    EXPECT_EQ(job.fileAttributes, 0x21u);
    // 652 + 10340 bytes: 10 whole KB.
    EXPECT_EQ(job.segmentSizeKB, 10u);
    EXPECT_EQ(job.outputFolder, under("/out", "report"));
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
    EXPECT_EQ(platform.openFiles(), 0);
    // Segment 1 has to be the first file opened; trying the chosen path first would fail here.
    EXPECT_EQ(platform.openedPaths().front(), segment(1));
}

TEST_F(InputInspectionTest, AJoinShowsItsStepsInTheWindow) {
    testing::writeBytes(segment(1), headerBytes(sampleHeader(), 2048));
    RecordingDisplay display(notices);
    // With a window, the text of its output field is the base of the output folder, in place of
    // the "/out" in the job record. A join does not replace it with the desktop.
    display.outputField = "/data";

    inspect(segment(2), &display);

    EXPECT_EQ(display.steps,
              (std::vector<std::string>{"loading", "joinDisplay", "enabling", "name report.doc",
                                        "checksum " + std::to_string(0xDEADBEEFu)}));
    EXPECT_EQ(job.outputFolder, under("/data", "report"));
}

// Segment 1 of a set whose header carries an integrity record.
std::vector<std::uint8_t> headerBytesWithRecord(const IntegrityRecord& record,
                                                std::size_t dataBytes) {
    auto encoded = encodeSegmentHeader(sampleHeader());
    // The record goes into the bytes of the encoded header itself, so this has to come before the
    // data is added. It reports false when there is no room, but the short sample name leaves
    // enough.
    EXPECT_TRUE(encodeIntegrityRecord(record, encoded));
    return withData(encoded, dataBytes);
}

// The hash belongs to no real data, which does not matter here: an inspection takes the record
// over without comparing it with the segments. The size of 2 KB fits the 2048 data bytes the tests
// write with it.
IntegrityRecord scrambledRecord() {
    IntegrityRecord record;
    record.segmentSizeKB = 2;
    record.hash.fill(0x3C);
    record.scrambled = true;
    return record;
}

// A record left from an earlier set would make a join check its result against the wrong hash, so
// it must go even when the new input is refused.
TEST_F(InputInspectionTest, TakesTheIntegrityRecordAndClearsItOnEveryInspection) {
    testing::writeBytes(segment(1), headerBytesWithRecord(scrambledRecord(), 2048));
    inspect(segment(1));
    ASSERT_TRUE(job.inputReady);
    EXPECT_EQ(job.integrityRecord, scrambledRecord());

    struct Case {
        const char* what;
        std::function<std::string()> prepare;
        // Whether the input is accepted. The record has to be gone in either case.
        bool taken;
    } const cases[] = {
        {"a set without a record",
         [&] {
             testing::writeBytes(segment(1), headerBytes(sampleHeader(), 2048));
             return segment(1);
         },
         true},
        {"a damaged record",
         [&] {
             auto bytes = headerBytesWithRecord(scrambledRecord(), 2048);
             // The record takes bytes 570 to 613, and its CRC-32 covers the first 40 of them. Byte
             // 600 is among those, so one flipped bit makes the CRC-32 wrong and the record is
             // ignored, while the set itself still loads.
             bytes[600] ^= 1;
             testing::writeBytes(segment(1), bytes);
             return segment(1);
         },
         true},
        {"a header cut short of the record's end",
         [&] {
             auto bytes = headerBytesWithRecord(scrambledRecord(), 0);
             // The record ends at byte 614, so this cuts off the last byte of its CRC-32. The name
             // and the segment count lie before the cut, which is enough for the set to be taken.
             bytes.resize(613);
             testing::writeBytes(segment(1), bytes);
             return segment(1);
         },
         true},
        {"a source file",
         [&] {
             testing::writeBytes(native(temp, "film.avi"), testing::patternBytes(100, 1));
             return native(temp, "film.avi");
         },
         true},
        {"a missing first segment", [&] { return native(temp, "gone0002.zrn"); }, false},
        {"a path too short", [] { return std::string("a.z"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a record in the job; otherwise the check at the end would pass
        // without anything having been cleared.
        testing::writeBytes(segment(1), headerBytesWithRecord(scrambledRecord(), 2048));
        inspect(segment(1));
        ASSERT_TRUE(job.integrityRecord.has_value());
        // prepare has to run this late because several cases overwrite the segment 1 just
        // inspected.
        inspect(c.prepare());
        EXPECT_EQ(job.inputReady, c.taken);
        EXPECT_FALSE(job.integrityRecord.has_value());
    }
}

// Runs the same set without and with a record and compares the window steps. A scrambled record
// must not switch encrypt on or bring up a notice; the choice of a key stays with the user.
TEST_F(InputInspectionTest, AScrambledRecordChangesNothingTheInspectionShows) {
    std::vector<std::string> steps[2];
    for (const bool withRecord : {false, true}) {
        testing::writeBytes(segment(1), withRecord ? headerBytesWithRecord(scrambledRecord(), 2048)
                                                   : headerBytes(sampleHeader(), 2048));
        // A new display for each pass, so that the steps of the first do not run into the second.
        RecordingDisplay display(notices);
        job.encrypt = false;
        inspect(segment(1), &display);
        ASSERT_TRUE(job.inputReady);
        EXPECT_FALSE(job.encrypt);
        EXPECT_EQ(job.sourceName, "report.doc");
        EXPECT_EQ(job.segmentSizeKB, 2u);
        steps[withRecord ? 1 : 0] = display.steps;
    }
    EXPECT_EQ(steps[1], steps[0]);
    EXPECT_EQ(notices.count(), 0u);
}

TEST_F(InputInspectionTest, AFlagOfZeroStillFillsTheDescription) {
    SegmentHeader header = sampleHeader();
    header.descriptionFlag = 0;
    testing::writeBytes(segment(1), headerBytes(header, 10));
    // Set to the opposite of the header's flag, so the 0 below can only come from the header.
    settings.useDescription = 1;

    inspect(segment(1));

    ASSERT_TRUE(job.inputReady);
    EXPECT_EQ(settings.useDescription, 0u);
    EXPECT_EQ(job.description, "holiday pictures");
}

// Only the part after the last slash is kept, so "../../etc/cron.d/job.txt" becomes "job.txt". The
// output folder is made from the reduced name, which keeps it under the folder that was chosen.
TEST_F(InputInspectionTest, AStoredNameWithFoldersIsReducedToItsFileName) {
    SegmentHeader header = sampleHeader();
    header.sourceName = "../../etc/cron.d/job.txt";
    testing::writeBytes(segment(1), headerBytes(header, 10));

    inspect(segment(1));

    ASSERT_TRUE(job.inputReady);
    EXPECT_EQ(job.sourceName, "job.txt");
    EXPECT_EQ(job.outputFolder, under("/out", "job"));
}

// These bytes are not valid UTF-8, so they cannot be taken over as they are.
TEST_F(InputInspectionTest, TextsOfAnOlderWriterAreReadAsWindows1252) {
    SegmentHeader header = sampleHeader();
    header.sourceName = "caf\xE9 \x80.txt";  // café €.txt in Windows-1252
    header.description = "\x93holiday\x94";  // curly quotes
    testing::writeBytes(segment(1), headerBytes(header, 10));

    inspect(segment(1));

    ASSERT_TRUE(job.inputReady);
    // The single byte E9 becomes C3 A9, and 80 becomes the three bytes E2 82 AC.
    EXPECT_EQ(job.sourceName, "caf\xC3\xA9 \xE2\x82\xAC.txt");
    EXPECT_EQ(job.description, "\xE2\x80\x9Choliday\xE2\x80\x9D");
}

TEST_F(InputInspectionTest, ASecondCallWithoutClearingInputReadyDoesNothing) {
    const std::string source = native(temp, "report.doc");
    testing::writeBytes(source, testing::patternBytes(100, 1));
    inspect(source);
    ASSERT_TRUE(job.inputReady);
    const std::string folder = job.outputFolder;

    job.inputPath = native(temp, "other.doc");
    // Called directly, because inspect would clear inputReady, the flag this test needs to stay
    // set.
    inspectInput(context, nullptr);

    EXPECT_EQ(job.outputFolder, folder);
    EXPECT_EQ(job.sourceName, "report.doc");
}

TEST_F(InputInspectionTest, AShortPathLooksForSegmentOneInTheCurrentFolder) {
    // Five characters are fewer than the eight of a number and its extension, so nothing remains
    // for a base and the path of segment 1 is just "0001.zrn".
    inspect("a.zrn");
    ASSERT_FALSE(platform.openedPaths().empty());
    EXPECT_EQ(platform.openedPaths().front(), "0001.zrn");
    EXPECT_EQ(job.segmentBasePath, "");
}

TEST_F(InputInspectionTest, AnOtherVersionAnsweredContinueReadsTheDataAsAHeader) {
    // A segment of the batch-file method has no header: its data is taken for one.
    std::vector<std::uint8_t> raw(800, 'q');
    // Where the count would be, data that happens to make a count a set can have.
    raw[8] = 3;
    // The count is read with its low byte first, so 3, 0, 0, 0 gives 3. Left as letters it would
    // be far above 9999 and the header would be refused as damaged.
    raw[9] = raw[10] = raw[11] = 0;
    testing::writeBytes(segment(1), raw);
    // The answer has to be waiting before the call, since the notice is answered inside it.
    notices.queueAnswer(NoticeAnswer::Continue);

    inspect(segment(1));

    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().mode, NoticeMode::Confirm);
    EXPECT_EQ(notices.last().line1, kOtherVersion1);
    EXPECT_EQ(notices.last().line3, kOtherVersion3);
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(job.segmentCount, 3u);
    // The name field runs from byte 314 to 614. With no NUL in it, all 300 bytes are the name.
    EXPECT_EQ(job.sourceName, std::string(300, 'q'));
}

TEST_F(InputInspectionTest, AHeaderCutShortLeavesTheFieldsItDoesNotReach) {
    SegmentHeader header = sampleHeader();
    auto bytes = headerBytes(header, 0);
    bytes.resize(614 + 4);  // ends after the low half of the size
    testing::writeBytes(segment(1), bytes);
    // Leftovers in the fields past the cut show which of them the inspection resets and which it
    // leaves alone.
    job.times = {7, 8, 9};
    job.fileAttributes = 0xFFFF;

    inspect(segment(1));

    ASSERT_TRUE(job.inputReady);
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(job.sourceName, "report.doc");
    // The header's size is 0x1'0000'0005. Its high half is cut off and counts as 0, so only the 5
    // remains.
    EXPECT_EQ(job.fileSize, 5u);
    EXPECT_EQ(job.checksum, 0u);
    // The times keep what the job record held before, whereas the checksum and the attributes come
    // out as 0.
    EXPECT_EQ(job.times.creation, 7u);
    EXPECT_EQ(job.times.lastWrite, 9u);
    EXPECT_EQ(job.fileAttributes, 0u);
    // The file has 618 bytes, less than one KB, yet the segment size comes out as 1 and not 0.
    EXPECT_EQ(job.segmentSizeKB, 1u);
}

// ---- what a failed attempt leaves

struct FailureCase {
    // Also the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Prepares the files and records; returns the path to inspect.
    std::function<std::string(const TempFolder&)> prepare;
    std::uint32_t phaseBefore;
    bool readyBefore;
    const char* noticeLine1;  // nullptr: no notice
    const char* noticeLine2;
    // Given as the default answer, so it has no effect in the cases that show no notice.
    NoticeAnswer answer;
    // False where the phase or inputReady stops the inspection at its start; once it gets past
    // those, the old checksum is cleared even if the input is then refused.
    bool checksumCleared;
    // True once segment 1 was there to be read. A missing first segment leaves the earlier base
    // path in place.
    bool baseSetToNew;
};

class InspectionFailureTest : public InputInspectionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InspectionFailureTest, LoadsNothingAndChangesOnlyWhatItMust) {
    const FailureCase& c = GetParam();
    // The values from here on stand for an earlier input. They differ from what the cases would
    // load, so a field taken over too early shows up.
    job.sourceName = "earlier.bin";
    job.segmentBasePath = "/earlier/base";
    job.fileSize = 999;
    job.checksum = 1234;
    job.outputFolder = "/out";
    settings.useDescription = 1;
    notices.setDefaultAnswer(c.answer);
    const std::string path = c.prepare(temp);
    job.setPhase(c.phaseBefore);

    job.inputPath = path;
    job.inputReady = c.readyBefore;
    // Goes around inspect, which would clear the inputReady value the case has set.
    inspectInput(context, nullptr);

    EXPECT_EQ(job.inputReady, c.readyBefore);
    // The phase has to be back at its starting value, or a refused input would block the next
    // inspection, as the cases that start in another phase show.
    EXPECT_EQ(job.phase.load(), c.phaseBefore);
    EXPECT_EQ(job.sourceName, "earlier.bin");
    EXPECT_EQ(job.outputFolder, "/out");
    EXPECT_EQ(settings.useDescription, 1u);
    EXPECT_EQ(job.checksum, c.checksumCleared ? 0u : 1234u);
    EXPECT_EQ(job.segmentBasePath, c.baseSetToNew ? native(temp, "sets/repo") : "/earlier/base");
    if (c.noticeLine2 == nullptr && c.noticeLine1 == nullptr) {
        EXPECT_EQ(notices.count(), 0u);
    } else {
        ASSERT_EQ(notices.count(), 1u);
        // A line left as nullptr in the case is expected to be empty in the notice.
        EXPECT_EQ(notices.last().line1, c.noticeLine1 ? c.noticeLine1 : "");
        EXPECT_EQ(notices.last().line2, c.noticeLine2 ? c.noticeLine2 : "");
        // No display was passed, so the notice has no window to belong to.
        EXPECT_FALSE(notices.last().hadOwner);
    }
    EXPECT_EQ(platform.openFiles(), 0);
}

// A source that would load without trouble, so in the cases using it the refusal comes from the
// state of the job alone.
std::string writeSource(const TempFolder& temp, std::size_t bytes) {
    const std::string path = native(temp, "source.avi");
    testing::writeBytes(path, testing::patternBytes(bytes, 3));
    return path;
}

constexpr auto kIdle = static_cast<std::uint32_t>(JobPhase::Idle);
constexpr const char* kDamagedCount = "The first file's header is damaged.";

// Only the count is wrong, and it is put in segment 1 while the returned path names segment 2,
// which does not exist. Counts from 1 to 9999 are possible, as a segment number has four digits.
std::string setCounting(const TempFolder& temp, std::uint32_t count) {
    auto header = sampleHeader();
    header.segmentCount = count;
    testing::writeBytes(segmentIn(temp, 1), headerBytes(header, 5));
    return segmentIn(temp, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InspectionFailureTest,
    ::testing::Values(
        FailureCase{"JobArmed", [](const TempFolder& t) { return writeSource(t, 10); },
                    static_cast<std::uint32_t>(JobPhase::Armed), false, nullptr, nullptr,
                    NoticeAnswer::Continue, false, false},
        FailureCase{"AlreadyLoading", [](const TempFolder& t) { return writeSource(t, 10); },
                    static_cast<std::uint32_t>(JobPhase::Loading), false, nullptr, nullptr,
                    NoticeAnswer::Continue, false, false},
        FailureCase{"InputStillReady", [](const TempFolder& t) { return writeSource(t, 10); },
                    kIdle, true, nullptr, nullptr, NoticeAnswer::Continue, false, false},
        FailureCase{"PathShorterThanFour", [](const TempFolder&) { return std::string("a.b"); },
                    kIdle, false, nullptr, nullptr, NoticeAnswer::Continue, true, false},
        FailureCase{"SourceMissing", [](const TempFolder& t) { return native(t, "missing.avi"); },
                    kIdle, false, nullptr, nullptr, NoticeAnswer::Continue, true, false},
        FailureCase{"SourceIsAFolder",
                    [](const TempFolder& t) {
                        // A folder exists under the path but cannot be read as a source, so it
                        // ends like a missing file, without a notice.
                        std::filesystem::create_directory(t.path() / "folder.avi");
                        return native(t, "folder.avi");
                    },
                    kIdle, false, nullptr, nullptr, NoticeAnswer::Continue, true, false},
        FailureCase{"FirstSegmentMissing", [](const TempFolder& t) { return segmentIn(t, 4); },
                    kIdle, false, nullptr, kMissingFirst, NoticeAnswer::Continue, true, false},
        FailureCase{"OtherVersionCancelled",
                    [](const TempFolder& t) {
                        // 700 bytes are enough for a full header of 652, so it is the wrong magic
                        // and not a short file that brings up the question.
                        testing::writeBytes(segmentIn(t, 1), std::vector<std::uint8_t>(700, 1));
                        return segmentIn(t, 2);
                    },
                    kIdle, false, kOtherVersion1, nullptr, NoticeAnswer::Cancel, true, true},
        FailureCase{"OtherVersionClosedWithoutAnswer",
                    [](const TempFolder& t) {
                        auto header = sampleHeader();
                        header.magic[7] = '1';  // ZARN1501
                        testing::writeBytes(segmentIn(t, 1), headerBytes(header, 5));
                        return segmentIn(t, 1);
                    },
                    kIdle, false, kOtherVersion1, nullptr, NoticeAnswer::NoAnswer, true, true},
        FailureCase{"StoredNameUnusable",
                    [](const TempFolder& t) {
                        auto header = sampleHeader();
                        // The part after the last slash is "..", which names a folder and leaves
                        // no file name to use.
                        header.sourceName = "sets/..";
                        testing::writeBytes(segmentIn(t, 1), headerBytes(header, 5));
                        return segmentIn(t, 1);
                    },
                    kIdle, false, nullptr, "No usable file name in first file!",
                    NoticeAnswer::Continue, true, true},
        FailureCase{"StoredNameEmpty",
                    [](const TempFolder& t) {
                        auto header = sampleHeader();
                        header.sourceName = "";
                        testing::writeBytes(segmentIn(t, 1), headerBytes(header, 5));
                        return segmentIn(t, 1);
                    },
                    kIdle, false, nullptr, "No usable file name in first file!",
                    NoticeAnswer::Continue, true, true},
        // A count no set can have would make the join loop over it without end.
        FailureCase{"CountOfZero", [](const TempFolder& t) { return setCounting(t, 0); }, kIdle,
                    false, nullptr, kDamagedCount, NoticeAnswer::Continue, true, true},
        FailureCase{"CountPastTheLastNumber",
                    [](const TempFolder& t) { return setCounting(t, 10000); }, kIdle, false,
                    nullptr, kDamagedCount, NoticeAnswer::Continue, true, true},
        FailureCase{"CountOfAllOnes",
                    [](const TempFolder& t) { return setCounting(t, 0xFFFFFFFFu); }, kIdle, false,
                    nullptr, kDamagedCount, NoticeAnswer::Continue, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputInspectionTest, AnEmptySourceIsNotTakenAndLeavesTheSizeAtZero) {
    const std::string source = native(temp, "empty.avi");
    testing::writeBytes(source, {});
    // Not 0 beforehand, so the check below proves that the size was written before the file was
    // refused.
    job.fileSize = 999;
    RecordingDisplay display(notices);

    inspect(source, &display);

    EXPECT_FALSE(job.inputReady);
    EXPECT_EQ(job.fileSize, 0u);
    EXPECT_EQ(notices.count(), 0u);
    // The size text keeps "XXX" and the checksum field shows 0; no name is shown.
    EXPECT_EQ(display.steps, (std::vector<std::string>{"loading", "checksum 0"}));
}

TEST_F(InputInspectionTest, NoticesBelongToTheInspectingWindowAndIgnoreQuiet) {
    job.quiet = true;
    // Separate from the fixture's notices, so the test can tell whether a notice went to the
    // window or to the context. No segment was written, which brings up the notice about the first
    // file.
    ScriptedNotices windowNotices;
    RecordingDisplay display(windowNotices);

    inspect(segment(1), &display);

    EXPECT_EQ(notices.count(), 0u);
    ASSERT_EQ(windowNotices.count(), 1u);
    EXPECT_EQ(windowNotices.last().line2, kMissingFirst);
}

}  // namespace
}  // namespace zarn
