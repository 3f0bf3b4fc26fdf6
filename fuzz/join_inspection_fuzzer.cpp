// Any bytes, of any length, as segment 1 of a set given to a batch join: the inspection
// must load them or refuse them, never crash, and never take a name that leaves the
// output folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/input_inspection.h"
#include "engine/notices.h"
#include "engine/output_resolution.h"
#include "engine/segment_format.h"
#include "platform/platform.h"
#include "text/text_routines.h"

namespace {

// The version question is answered Continue, so that foreign bytes are read on.
class ContinuingNotices final : public zarn::Notices {
public:
    void run(zarn::NoticeState& state) override {
        state.answer = zarn::NoticeAnswer::Continue;
        state.reset();
    }
};

struct Harness {
    Harness() : platform(zarn::makeSystemPlatform()) {
        std::random_device device;
        folder =
            std::filesystem::temp_directory_path() / ("zarn-fuzz-join-" + std::to_string(device()));
        std::filesystem::create_directories(folder);
    }
    ~Harness() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::unique_ptr<zarn::Platform> platform;
    ContinuingNotices notices;
    std::filesystem::path folder;
};

// A broken rule ends the run with its line, so a crash file says which rule it broke.
void holds(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "rule broken at line %d\n", line);
    std::abort();
}
#define check(condition) holds((condition), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::filesystem::path first = harness.folder / "repo0001.zrn";
    {
        std::ofstream out(first, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    zarn::NoticeState notice;
    zarn::JobRecord job;
    zarn::SettingsRecord settings;
    zarn::EngineOptions options;
    zarn::JobContext context{*harness.platform, harness.notices, notice, job, settings, options};
    job.inputPath = (harness.folder / "repo0007.ZRN").string();
    job.outputFolder = "/out";
    zarn::inspectInput(context, nullptr);

    check(job.currentPhase() == zarn::JobPhase::Idle);
    if (job.inputReady) {
        check(!job.splitMode);
        check(!job.sourceName.empty() && job.sourceName != "." && job.sourceName != "..");
        check(job.sourceName.find('/') == std::string::npos);
        check(job.sourceName.find('\\') == std::string::npos);
        // A stored text of the old code page takes up to three bytes a character in UTF-8.
        check(job.sourceName.size() <= 3 * zarn::kHeaderTextWidth &&
              job.description.size() <= 3 * zarn::kHeaderTextWidth);
        check(job.segmentSizeKB >= 1);
        check(job.outputFolder == "/out" + std::string(1, harness.platform->pathSeparator()) +
                                      zarn::folderNameFor(job.sourceName));
        check(job.fileAttributes <= 0xFFFF);
    }
    return 0;
}
