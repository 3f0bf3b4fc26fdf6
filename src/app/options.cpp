#include "app/options.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/input_inspection.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Notes the set an inspection hands over to be rebuilt.
class HandedRepair final : public SetRepairTaker {
public:
    explicit HandedRepair(bool taken) : taken_(taken) {}
    [[nodiscard]] bool takeSetRepair(const std::string& segmentBasePath) override {
        if (taken_) basePath = segmentBasePath;
        return taken_;
    }
    std::optional<std::string> basePath;

private:
    bool taken_;
};

// Rebuilding a lost segment 1 reads the whole set: it runs as a job, with the progress
// line any job has, and the input is inspected again once the set is whole, still in its
// place among the options (an /o= after it goes on to name the folder).
void takeInput(JobContext& context, const ArmedJobRunner& runJob) {
    JobRecord& job = context.job;
    HandedRepair handed(static_cast<bool>(runJob));
    inspectInput(context, nullptr, &handed);
    if (!handed.basePath) return;
    job.repairBasePath = std::move(*handed.basePath);
    job.setPhase(JobPhase::Armed);
    runJob();
    job.repairBasePath.clear();
    job.progress.reset();
    job.setPhase(JobPhase::Idle);
    // A set that could not be rebuilt has said why, and the result stays for the process
    // to end with.
    if (!job.recoveryChecked) return;
    inspectInput(context, nullptr, nullptr);
    // Every segment is whole again: the join need not read them all a second time.
    if (job.inputReady) job.recoveryChecked = true;
}

void applyOption(JobContext& context, const std::string& argument, const ArmedJobRunner& runJob) {
    JobRecord& job = context.job;
    const std::string_view text = argument;
    // Only the input option is matched without regard to case.
    if (lowerCaseAscii(text.substr(0, 3)) == "/i=") {
        // The first input that could be taken stays; later ones are not even looked at.
        if (job.inputReady) return;
        job.inputPath = std::string(text.substr(3));
        takeInput(context, runJob);
    } else if (startsWith(text, "/o=")) {
        job.outputFolder = std::string(text.substr(3));
    } else if (startsWith(text, "/q")) {
        job.quiet = true;
    } else if (startsWith(text, "/s=")) {
        job.segmentSizeKB = segmentSizeFromOption(text.substr(3));
    } else if (startsWith(text, "/r=")) {
        context.settings.recoveryVolumes = recoveryVolumesFromOption(text.substr(3));
    } else if (startsWith(text, "/v=")) {
        job.verifyPath = std::string(text.substr(3));
    }
}

}  // namespace

std::uint32_t segmentSizeFromOption(std::string_view value) {
    const auto size = static_cast<std::uint32_t>(parseDecimal(value));
    if (size > kMaxOptionSegmentKB) return kMaxOptionSegmentKB;
    if (size == 0) return 1;
    return size;
}

std::uint32_t recoveryVolumesFromOption(std::string_view value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(parseDecimal(value), kMaxRecoveryVolumes));
}

void readOptions(JobContext& context, const ArgumentSource& arguments,
                 const ArmedJobRunner& runJob) {
    std::string argument;
    for (std::uint32_t n = 1;; ++n) {
        // An empty argument ends the options as a missing one does, and a line with
        // unbalanced quotes gives none at all.
        if (arguments.argument(n, argument) != ArgumentStatus::Found) return;
        applyOption(context, argument, runJob);
    }
}

}  // namespace zarn
