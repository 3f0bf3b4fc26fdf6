// Any bytes as the recovery file of a small set: the reader must scan them, take their
// packets and judge the set they describe without crashing, and a check and a repair
// must read and write nothing but the set's own segments, of sizes the set can have.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/platform_recovery_files.h"
#include "platform/platform.h"
#include "recovery/gf16.h"
#include "recovery/set_repair.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSegmentLengths[] = {3000, 1200};

std::vector<char> segmentBytes(std::size_t index) {
    std::vector<char> bytes(kSegmentLengths[index]);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + index * 13) & 0xFF);
    return bytes;
}

struct Harness {
    Harness() : platform(zarn::makeSystemPlatform()), files(*platform) {
        std::random_device device;
        folder = fs::temp_directory_path() / ("zarn-fuzz-recovery-" + std::to_string(device()));
        fs::create_directories(folder);
        shape.segmentPrefix = "set.";
        shape.extension = ".zrn";
        shape.longestHeader = 652;
    }
    ~Harness() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The folder holds the two segments as made, and the recovery file alone.
    void reset(const std::uint8_t* data, std::size_t size) {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        for (std::size_t i = 0; i < 2; ++i) {
            const std::vector<char> bytes = segmentBytes(i);
            std::ofstream(folder / ("set.000" + std::to_string(i + 1) + ".zrn"), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::ofstream(folder / "set.par2", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::unique_ptr<zarn::Platform> platform;
    zarn::PlatformRecoveryFiles files;
    zarn::recovery::SetShape shape;
    fs::path folder;
};

// A broken rule ends the run with its line, so a crash file says which rule it broke.
void holds(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "rule broken at line %d\n", line);
    std::abort();
}
#define rule(condition) holds((condition), __LINE__)

void checkJudged(const zarn::recovery::SetCheck& judged, const Harness& harness) {
    if (!judged.setFound) return;
    rule(judged.foreignReason.empty());
    rule(judged.files.size() <= 9999);
    for (const zarn::recovery::FileCheck& file : judged.files) {
        rule(zarn::recovery::segmentNumberIn(harness.shape, file.name).has_value());
        rule(file.slices <= zarn::recovery::kMaximumInputSlices);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    harness.reset(data, size);
    const std::string folder = harness.folder.string();
    const char separator = harness.platform->pathSeparator();

    // A repair that may rebuild what is missing but replaces nothing damaged: whatever it
    // does, the folder holds the recovery file and the set's own segments only. Its check
    // is the one a Verify runs; that is run on its own only where a set was found.
    zarn::recovery::SetRepair repairing(harness.files, folder, separator, "set", harness.shape);
    zarn::recovery::PassProgress repairProgress;
    (void)repairing.repair(repairProgress,
                           [](const std::string&, const std::string&) { return false; });
    checkJudged(repairing.lastCheck(), harness);
    if (repairing.lastCheck().setFound) {
        zarn::recovery::SetRepair checking(harness.files, folder, separator, "set", harness.shape);
        zarn::recovery::PassProgress progress;
        checkJudged(checking.check(progress), harness);
    }
    for (const auto& entry : fs::recursive_directory_iterator(harness.folder)) {
        const std::string name = entry.path().filename().string();
        rule(entry.is_regular_file());
        rule(entry.path().parent_path() == harness.folder);
        rule(name == "set.par2" || zarn::recovery::segmentNumberIn(harness.shape, name));
    }
    return 0;
}
