// Any bytes as a settings file: what loads is always within range, survives a save
// unchanged, and the file read gives what the bytes alone give.

#include <cstddef>
#include <cstdint>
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

void check(bool condition) {
    if (!condition) std::abort();
}

bool same(const zarn::SettingsRecord& a, const zarn::SettingsRecord& b) {
    return a.wizardAtStart == b.wizardAtStart && a.rebuildMethod == b.rebuildMethod &&
           a.destinationKind == b.destinationKind && a.useChecksum == b.useChecksum &&
           a.useDescription == b.useDescription && a.stayOnTop == b.stayOnTop &&
           a.memoryMode == b.memoryMode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::span<const std::uint8_t> bytes(data, size);

    const zarn::SettingsRecord decoded = zarn::settingsFromFileBytes(bytes);
    check(decoded.rebuildMethod <= 1 && decoded.destinationKind <= 3 && decoded.memoryMode <= 2);
    const auto saved = zarn::settingsFileBytes(decoded);
    check(saved.size() == zarn::kSettingsFileSize);
    check(same(zarn::settingsFromFileBytes(saved), decoded));
    for (std::size_t i = 36; i < saved.size(); ++i)
        check(saved[i] == 0);

    {
        std::ofstream out(harness.folder / zarn::kSettingsFileName,
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zarn::SettingsRecord loaded;
    zarn::loadSettings(*harness.platform, harness.dataFolder(), loaded);
    check(same(loaded, decoded));
    return 0;
}
