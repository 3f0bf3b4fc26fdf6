#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "persist/settings_record.h"
#include "platform/platform.h"

namespace zarn {

inline constexpr const char* kSettingsFileName = "dZarn.dat";
// An 8-byte magic, then a 50-byte block: the seven fields, the recovery volumes and 18
// reserved zero bytes.
inline constexpr std::size_t kSettingsMagicSize = 8;
inline constexpr std::size_t kSettingsBlockSize = 50;
inline constexpr std::size_t kSettingsFileSize = kSettingsMagicSize + kSettingsBlockSize;

// The choices of a first start, when there is no settings file.
[[nodiscard]] SettingsRecord defaultSettings();

// Replaces out-of-range list choices by their defaults; the on/off fields stay as they are.
void validateSettings(SettingsRecord& settings);

// The settings these bytes hold, validated. The magic is not compared here; fields the
// bytes do not supply, wholly or in part, are 0 where they stop.
[[nodiscard]] SettingsRecord settingsFromFileBytes(std::span<const std::uint8_t> bytes);

[[nodiscard]] std::array<std::uint8_t, kSettingsFileSize> settingsFileBytes(
    const SettingsRecord& settings);

// Whether bytes can be a settings file this program wrote: its magic and the whole
// record. Anything else is damaged or not ours, and holds no settings.
[[nodiscard]] bool settingsFileIsWhole(std::span<const std::uint8_t> bytes);

enum class SettingsSource {
    Defaults,  // there was no settings file
    File,
    // The file failed its own checks (settingsFileIsWhole): the defaults hold.
    IgnoredFile,
};

// Fills settings from dataFolder's settings file, or with the defaults when there is
// none or it fails its checks, then validates them; tells which.
SettingsSource loadSettings(Platform& platform, const std::string& dataFolder,
                            SettingsRecord& settings);

// Writes the settings file; a file that cannot be written is not reported.
void saveSettings(Platform& platform, const std::string& dataFolder,
                  const SettingsRecord& settings);

}  // namespace zarn
