#include "app/options.h"

#include <algorithm>
#include <string>

#include "engine/input_inspection.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void applyOption(JobContext& context, const std::string& argument) {
    JobRecord& job = context.job;
    const std::string_view text = argument;
    // Only the input option is matched without regard to case.
    if (lowerCaseAscii(text.substr(0, 3)) == "/i=") {
        // The first input that could be taken stays; later ones are not even looked at.
        if (job.inputReady) return;
        job.inputPath = std::string(text.substr(3));
        inspectInput(context, nullptr);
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

void readOptions(JobContext& context, const ArgumentSource& arguments) {
    std::string argument;
    for (std::uint32_t n = 1;; ++n) {
        // An empty argument ends the options as a missing one does, and a line with
        // unbalanced quotes gives none at all.
        if (arguments.argument(n, argument) != ArgumentStatus::Found) return;
        applyOption(context, argument);
    }
}

}  // namespace zarn
