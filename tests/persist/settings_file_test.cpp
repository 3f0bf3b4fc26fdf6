/*
 * Checks how settings travel between a SettingsRecord and the small binary file that keeps them.
 * Tests either save through saveSettings and look at the raw bytes, or write raw bytes with
 * fileWith and load them. The fixture ties both ways to one temporary folder and one platform,
 * whose faults and call counts show what happens when the file cannot be opened or replaced.
 * Loading a file that is missing, unreadable or not whole gives the defaults, while decoding bare
 * bytes takes whatever is present and leaves the rest at zero.
 */
#include "persist/settings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::TempFolder;

// Builds a file image: eight bytes of magic, then the words from offset 8 with the lowest byte
// first, so 0x01020304 is stored as 04 03 02 01. Words not given are zero, because the resize pads
// the image to its full size; words beyond that size would be cut off.
std::vector<std::uint8_t> fileWith(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes = {'Z', 'A', 'R', 'N', '1', '5', '0', '0'};
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    bytes.resize(kSettingsFileSize, 0);
    return bytes;
}

// Compares field by field, so a field added to the record must be added here as well, or the tests
// that rely on this would pass over it.
bool sameSettings(const SettingsRecord& a, const SettingsRecord& b) {
    return a.wizardAtStart == b.wizardAtStart && a.rebuildMethod == b.rebuildMethod &&
           a.destinationKind == b.destinationKind && a.useChecksum == b.useChecksum &&
           a.useDescription == b.useDescription && a.stayOnTop == b.stayOnTop &&
           a.memoryMode == b.memoryMode && a.recoveryVolumes == b.recoveryVolumes;
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::string folder() const {
        return temp.path().string() + static_cast<char>(std::filesystem::path::preferred_separator);
    }
    std::string file() const { return temp.file("dZarn.dat"); }

    // Drops the source that loadSettings returns; a test that needs it has to call loadSettings
    // itself.
    SettingsRecord load() {
        SettingsRecord settings;
        settings.wizardAtStart = 77;  // anything the load must replace
        loadSettings(platform, folder(), settings);
        return settings;
    }

    TempFolder temp;
    FailingPlatform platform;
};

TEST_F(SettingsFileTest, AMissingFileGivesTheDefaults) {
    const SettingsRecord settings = load();
    EXPECT_EQ(settings.wizardAtStart, 0u);
    EXPECT_EQ(settings.rebuildMethod, RebuildMethod::Program);
    EXPECT_EQ(settings.destinationKind, DestinationKind::NamedFolder);
    EXPECT_EQ(settings.useChecksum, 1u);
    EXPECT_EQ(settings.useDescription, 0u);
    EXPECT_EQ(settings.stayOnTop, 0u);
    EXPECT_EQ(settings.memoryMode, MemoryMode::Half);
    // A failed open must not leave a file counted as open.
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(SettingsFileTest, SavedSettingsLoadBack) {
    // The fields set below all differ from the defaults, so a load that fell back to the defaults
    // would not pass for a round trip.
    SettingsRecord saved;
    saved.wizardAtStart = 1;
    saved.rebuildMethod = RebuildMethod::BatchFile;
    saved.destinationKind = DestinationKind::SameAsSource;
    saved.useChecksum = 0;
    saved.useDescription = 5;  // on/off fields keep any value
    saved.stayOnTop = 1;
    saved.memoryMode = MemoryMode::Maximum;
    saveSettings(platform, folder(), saved);

    EXPECT_TRUE(sameSettings(load(), saved));
}

TEST_F(SettingsFileTest, TheFileHasFiftyEightBytesWithZeroReserve) {
    SettingsRecord settings = defaultSettings();
    settings.stayOnTop = 1;
    // The second round saves over an existing file, which must neither grow nor change.
    for (int round = 0; round < 2; ++round) {
        saveSettings(platform, folder(), settings);
        const auto bytes = testing::readBytes(file());
        ASSERT_EQ(bytes.size(), 58u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZARN1500");
        // The words follow the record: wizard, rebuild, destination, checksum, description, on
        // top, memory. Apart from the 1 for staying on top these are the defaults, so NamedFolder
        // and Half are both stored as 2.
        EXPECT_EQ(bytes, fileWith({0, 0, 2, 1, 0, 1, 2}));
        // The seven words end at 8 + 7 * 4 = 36, which leaves 22 bytes of reserve.
        for (std::size_t i = 36; i < 58; ++i)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
}

// The recovery volumes live in the first spare word after the seven: the file keeps its
// 58 bytes, a file from an older copy (zeros there) means none, and a value out of range
// is none as well.
TEST_F(SettingsFileTest, TheRecoveryVolumesTakeTheFirstSpareWord) {
    SettingsRecord settings = defaultSettings();
    settings.recoveryVolumes = 3;
    saveSettings(platform, folder(), settings);
    auto bytes = testing::readBytes(file());
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 36, bytes.begin() + 40),
              (std::vector<std::uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(load().recoveryVolumes, 3u);
    // The limit itself is accepted, but one more gives 0: a value out of range is dropped, not
    // lowered to the limit.
    for (const auto& [stored, loaded] :
         {std::pair{0u, 0u}, std::pair{kMaxRecoveryVolumes, kMaxRecoveryVolumes},
          std::pair{kMaxRecoveryVolumes + 1, 0u}, std::pair{0xFFFFFFFFu, 0u}}) {
        // Rewrites just the four bytes at offset 36, lowest first, so the magic and the other
        // fields stay as saved and the file still counts as whole.
        for (int i = 0; i < 4; ++i)
            bytes[36 + i] = static_cast<std::uint8_t>(stored >> (8 * i));
        testing::writeBytes(file(), bytes);
        EXPECT_EQ(load().recoveryVolumes, loaded) << stored;
    }
    testing::writeBytes(file(), fileWith({0, 0, 2, 1, 0, 1, 2}));
    EXPECT_EQ(load().recoveryVolumes, 0u);
}

TEST_F(SettingsFileTest, SavingGoesThroughAWholeFileReplacement) {
    saveSettings(platform, folder(), defaultSettings());
    EXPECT_EQ(platform.calls(testing::Operation::ReplaceContents), 1u);
    // No plain open shows that the old file is not written in place, where a save that broke off
    // could leave it half written.
    EXPECT_EQ(platform.calls(testing::Operation::Open), 0u);
}

TEST_F(SettingsFileTest, AFailedSaveIsSilentAndKeepsTheOldFile) {
    // Ones in all seven words differ from the defaults in several fields, so a save that got
    // through would show in the bytes.
    testing::writeBytes(file(), fileWith({1, 1, 1, 1, 1, 1, 1}));
    platform.failNext(testing::Operation::ReplaceContents);

    saveSettings(platform, folder(), defaultSettings());

    EXPECT_EQ(testing::readBytes(file()), fileWith({1, 1, 1, 1, 1, 1, 1}));
}

// The expected record is what the bytes decode to on their own. For a file that is not whole,
// loadSettings gives the defaults instead.
struct StoredCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    SettingsRecord expected;
};

// Takes raw numbers in file order and casts them unchecked, so a row can be read against its
// fileWith list. The recovery volumes are not among them and keep the value the record type gives
// them.
SettingsRecord record(std::uint32_t wizard, std::uint32_t rebuild, std::uint32_t destination,
                      std::uint32_t checksum, std::uint32_t description, std::uint32_t onTop,
                      std::uint32_t memory) {
    return SettingsRecord{wizard,
                          static_cast<RebuildMethod>(rebuild),
                          static_cast<DestinationKind>(destination),
                          checksum,
                          description,
                          onTop,
                          static_cast<MemoryMode>(memory)};
}

// Cuts an image to its first bytes: 8 keep the magic alone, 16 keep two words as well. A count
// above the size would append zeros.
std::vector<std::uint8_t> firstBytes(std::vector<std::uint8_t> bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

class StoredSettingsTest : public SettingsFileTest,
                           public ::testing::WithParamInterface<StoredCase> {};

// Sends the same bytes down two paths. With the magic alone, loadSettings reports an ignored file
// and gives the defaults, while settingsFromFileBytes gives zeros.
TEST_P(StoredSettingsTest, LoadsAsStoredAndValidated) {
    testing::writeBytes(file(), GetParam().bytes);
    // A file that fails its own checks (the magic, the whole record) holds no settings:
    // 58 zeros would turn the checksum off.
    const bool whole = settingsFileIsWhole(GetParam().bytes);
    SettingsRecord loaded;
    EXPECT_EQ(loadSettings(platform, folder(), loaded),
              whole ? SettingsSource::File : SettingsSource::IgnoredFile);
    EXPECT_TRUE(sameSettings(loaded, whole ? GetParam().expected : defaultSettings()));
    // The bytes alone, as the fuzzer feeds them, decode by the same rule.
    EXPECT_TRUE(sameSettings(settingsFromFileBytes(GetParam().bytes), GetParam().expected));
}

// In the first row rebuild 2, destination 7 and memory 0xFFFFFFFF are out of range and become 0, 2
// and 2; the second row holds the highest values accepted, 1, 3 and 2. FieldCutShort keeps two
// bytes after the magic, 04 and 03, which read as 0x0304.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettingsTest,
    ::testing::Values(
        StoredCase{"OutOfRangeLists", fileWith({0, 2, 7, 1, 0, 0, 0xFFFFFFFFu}),
                   record(0, 0, 2, 1, 0, 0, 2)},
        StoredCase{"LargestValidLists", fileWith({0, 1, 3, 0, 0, 0, 2}),
                   record(0, 1, 3, 0, 0, 0, 2)},
        StoredCase{"OnOffFieldsAsStored", fileWith({9, 0, 0, 0xFFFFFFFFu, 2, 3, 1}),
                   record(9, 0, 0, 0xFFFFFFFFu, 2, 3, 1)},
        // Whatever the file does not hold stays 0, not at the first-start defaults.
        StoredCase{"MagicOnly", firstBytes(fileWith({1, 1, 1, 1, 1, 1, 1}), 8),
                   record(0, 0, 0, 0, 0, 0, 0)},
        StoredCase{"EmptyFile", {}, record(0, 0, 0, 0, 0, 0, 0)},
        StoredCase{"ShorterThanTheMagic", {'Z', 'A'}, record(0, 0, 0, 0, 0, 0, 0)},
        StoredCase{"TwoFields", firstBytes(fileWith({1, 1, 1, 1, 1, 1, 1}), 16),
                   record(1, 1, 0, 0, 0, 0, 0)},
        // A field cut short takes the bytes present as its lowest ones.
        StoredCase{"FieldCutShort", firstBytes(fileWith({0x01020304u}), 10),
                   record(0x0304u, 0, 0, 0, 0, 0, 0)},
        StoredCase{"OtherMagic",
                   [] {
                       auto b = fileWith({1, 1, 1, 1, 1, 1, 1});
                       b[0] = 'Q';
                       return b;
                   }(),
                   record(1, 1, 1, 1, 1, 1, 1)},
        StoredCase{"Zeros", std::vector<std::uint8_t>(58, 0), record(0, 0, 0, 0, 0, 0, 0)},
        StoredCase{"LongerFile",
                   [] {
                       auto b = fileWith({0, 1, 0, 1, 0, 1, 0});
                       // The filler starts at byte 58, behind the zero padding, so it does not
                       // reach the recovery volumes at offset 36.
                       b.resize(200, 0xAB);
                       return b;
                   }(),
                   record(0, 1, 0, 1, 0, 1, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, AFolderInPlaceOfTheFileGivesTheDefaults) {
    std::filesystem::create_directory(file());
    EXPECT_TRUE(sameSettings(load(), defaultSettings()));
}

TEST_F(SettingsFileTest, AFileThatCannotBeOpenedGivesTheDefaults) {
    testing::writeBytes(file(), fileWith({1, 1, 1, 1, 1, 1, 1}));
    // The file on disk is whole and holds other values, so the defaults can come only from the
    // failed open.
    platform.failNext(testing::Operation::Open);
    EXPECT_TRUE(sameSettings(load(), defaultSettings()));
}

}  // namespace
}  // namespace zarn
