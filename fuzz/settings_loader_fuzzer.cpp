// Any bytes as a settings file: what loads is always within range, survives a save
// unchanged, and the file read gives what the bytes alone give.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "persist/settings_file.h"
#include "platform/platform.h"

namespace {

struct Harness {
    Harness() : platform(zarn::makeSystemPlatform()) {
        std::random_device device;
        folder = std::filesystem::temp_directory_path() /
                 ("zarn-fuzz-settings-" + std::to_string(device()));
        std::filesystem::create_directories(folder);
    }
    ~Harness() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    [[nodiscard]] std::string dataFolder() const {
        return folder.string() + platform->pathSeparator();
    }

    std::unique_ptr<zarn::Platform> platform;
    std::filesystem::path folder;
};

// A broken rule ends the run with its line, so a crash file says which rule it broke.
void holds(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "rule broken at line %d\n", line);
    std::abort();
}
#define check(condition) holds((condition), __LINE__)

bool same(const zarn::SettingsRecord& a, const zarn::SettingsRecord& b) {
    return a.wizardAtStart == b.wizardAtStart && a.rebuildMethod == b.rebuildMethod &&
           a.destinationKind == b.destinationKind && a.useChecksum == b.useChecksum &&
           a.useDescription == b.useDescription && a.stayOnTop == b.stayOnTop &&
           a.memoryMode == b.memoryMode && a.recoveryVolumes == b.recoveryVolumes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::span<const std::uint8_t> bytes(data, size);

    const zarn::SettingsRecord decoded = zarn::settingsFromFileBytes(bytes);
    check(decoded.rebuildMethod <= zarn::RebuildMethod::BatchFile &&
          decoded.destinationKind <= zarn::DestinationKind::SameAsSource &&
          decoded.memoryMode <= zarn::MemoryMode::Half &&
          decoded.recoveryVolumes <= zarn::kMaxRecoveryVolumes);
    const auto saved = zarn::settingsFileBytes(decoded);
    check(saved.size() == zarn::kSettingsFileSize);
    check(same(zarn::settingsFromFileBytes(saved), decoded));
    // The magic, seven words and the volume count; the spare bytes after them stay zero.
    for (std::size_t i = zarn::kSettingsMagicSize + 8 * 4; i < saved.size(); ++i)
        check(saved[i] == 0);

    {
        std::ofstream out(harness.folder / zarn::kSettingsFileName,
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A file that fails its own checks holds no settings: the defaults stand in its place.
    zarn::SettingsRecord loaded;
    const zarn::SettingsSource source =
        zarn::loadSettings(*harness.platform, harness.dataFolder(), loaded);
    if (zarn::settingsFileIsWhole(bytes)) {
        check(source == zarn::SettingsSource::File);
        check(same(loaded, decoded));
    } else {
        check(source == zarn::SettingsSource::IgnoredFile);
        check(same(loaded, zarn::defaultSettings()));
    }
    return 0;
}
