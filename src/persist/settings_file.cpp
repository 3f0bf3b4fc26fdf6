#include "persist/settings_file.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace zarn {

namespace {

constexpr std::string_view kSettingsMagic = "ZARN1500";
// The seven words of the original record, then the recovery volumes in the first of the
// spare bytes: a copy that knows only seven leaves them alone when it reads, and writes
// them back as zeros, which is no volumes.
constexpr std::size_t kFieldCount = 8;

std::uint32_t wordAt(std::span<const std::uint8_t> block, std::size_t offset) {
    return static_cast<std::uint32_t>(block[offset]) |
           static_cast<std::uint32_t>(block[offset + 1]) << 8 |
           static_cast<std::uint32_t>(block[offset + 2]) << 16 |
           static_cast<std::uint32_t>(block[offset + 3]) << 24;
}

void putWord(std::span<std::uint8_t> block, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The record's fields as the words stored in their order.
std::array<std::uint32_t, kFieldCount> wordsOf(const SettingsRecord& settings) {
    return {settings.wizardAtStart,
            static_cast<std::uint32_t>(settings.rebuildMethod),
            static_cast<std::uint32_t>(settings.destinationKind),
            settings.useChecksum,
            settings.useDescription,
            settings.stayOnTop,
            static_cast<std::uint32_t>(settings.memoryMode),
            settings.recoveryVolumes};
}

SettingsRecord settingsOfWords(const std::array<std::uint32_t, kFieldCount>& words) {
    SettingsRecord settings;
    settings.wizardAtStart = words[0];
    settings.rebuildMethod = static_cast<RebuildMethod>(words[1]);
    settings.destinationKind = static_cast<DestinationKind>(words[2]);
    settings.useChecksum = words[3];
    settings.useDescription = words[4];
    settings.stayOnTop = words[5];
    settings.memoryMode = static_cast<MemoryMode>(words[6]);
    settings.recoveryVolumes = words[7];
    return settings;
}

}  // namespace

SettingsRecord defaultSettings() {
    return SettingsRecord{};
}

void validateSettings(SettingsRecord& settings) {
    const SettingsRecord defaults = defaultSettings();
    if (settings.destinationKind > DestinationKind::SameAsSource) {
        settings.destinationKind = defaults.destinationKind;
    }
    if (settings.memoryMode > MemoryMode::Half) settings.memoryMode = defaults.memoryMode;
    if (settings.recoveryVolumes > kMaxRecoveryVolumes) {
        settings.recoveryVolumes = defaults.recoveryVolumes;
    }
    if (settings.rebuildMethod > RebuildMethod::BatchFile) {
        settings.rebuildMethod = defaults.rebuildMethod;
    }
}

SettingsRecord settingsFromFileBytes(std::span<const std::uint8_t> bytes) {
    // The block is read as far as the file goes over a record of zeros, so a short file
    // leaves the rest at 0, not at the defaults of a first start.
    std::array<std::uint8_t, kSettingsBlockSize> block{};
    if (bytes.size() > kSettingsMagicSize) {
        const std::size_t present = std::min(bytes.size() - kSettingsMagicSize, block.size());
        std::copy_n(bytes.begin() + kSettingsMagicSize, present, block.begin());
    }
    std::array<std::uint32_t, kFieldCount> words{};
    for (std::size_t i = 0; i < kFieldCount; ++i)
        words[i] = wordAt(block, 4 * i);
    SettingsRecord settings = settingsOfWords(words);
    validateSettings(settings);
    return settings;
}

std::array<std::uint8_t, kSettingsFileSize> settingsFileBytes(const SettingsRecord& settings) {
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::copy(kSettingsMagic.begin(), kSettingsMagic.end(), bytes.begin());
    const auto words = wordsOf(settings);
    const std::span<std::uint8_t> block = std::span(bytes).subspan(kSettingsMagicSize);
    for (std::size_t i = 0; i < kFieldCount; ++i)
        putWord(block, 4 * i, words[i]);
    return bytes;
}

bool settingsFileIsWhole(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSettingsFileSize &&
           std::equal(kSettingsMagic.begin(), kSettingsMagic.end(), bytes.begin());
}

SettingsSource loadSettings(Platform& platform, const std::string& dataFolder,
                            SettingsRecord& settings) {
    const std::string path = dataFolder + kSettingsFileName;
    // A folder of that name is no settings file, though some systems let it be opened.
    const auto attributes = platform.attributesOf(path);
    std::unique_ptr<File> file;
    if (attributes && (*attributes & kAttributeDirectory) == 0) {
        file = platform.openForReading(path, Sharing::Exclusive);
    }
    if (file == nullptr) {
        settings = defaultSettings();
        return SettingsSource::Defaults;
    }
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    const std::size_t got = file->readInto(bytes);
    const std::span<const std::uint8_t> read = std::span(bytes).first(got);
    // Zeros, a cut file or another program's file would turn the checksum off and pick
    // lists at random: what fails the file's own checks is no choice of the user's.
    if (!settingsFileIsWhole(read)) {
        settings = defaultSettings();
        return SettingsSource::IgnoredFile;
    }
    settings = settingsFromFileBytes(read);
    return SettingsSource::File;
}

void saveSettings(Platform& platform, const std::string& dataFolder,
                  const SettingsRecord& settings) {
    const auto bytes = settingsFileBytes(settings);
    // Written whole under a temporary name and renamed, so a crash never leaves a
    // half-written file where the next start reads.
    (void)platform.replaceFileContents(dataFolder + kSettingsFileName, bytes);
}

}  // namespace zarn
