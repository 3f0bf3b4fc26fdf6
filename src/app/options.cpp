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

// Checking a set against its recovery files reads the whole set: it runs as a job, with the
// progress line any job has, and the input is inspected again once the set is whole, still in its
// place among the options (an /o= after it goes on to name the folder).
void takeInput(JobContext& context, const ArmedJobRunner& runJob) {
    JobRecord& job = context.job;
    HandedRepair handed(static_cast<bool>(runJob));
    inspectInput(context, nullptr, &handed);
    if (!handed.basePath) return;
    job.repairBasePath = std::move(handed.basePath);
    job.setPhase(JobPhase::Armed);
    runJob();
    job.repairBasePath.reset();
    job.progress.reset();
    job.setPhase(JobPhase::Idle);
    // A set that could not be rebuilt has said why, and the result stays for the process
    // to end with.
    if (!job.recoveryChecked) return;
    inspectInput(context, nullptr, nullptr);
    // Every segment is whole again: the join need not read them all a second time.
    if (job.inputReady) job.recoveryChecked = true;
}

void warn(const OptionWarnings& warnings, const std::optional<std::string>& line) {
    if (line && warnings) warnings(*line);
}

void applyOption(JobContext& context, std::uint32_t n, const std::string& argument,
                 const ArmedJobRunner& runJob, const OptionWarnings& warnings) {
    JobRecord& job = context.job;
    const std::string_view text = argument;
    // Only the input option is matched without regard to case.
    if (lowerCaseAscii(text.substr(0, 3)) == "/i=") {
        // The first input that could be taken stays; later ones are not even looked at.
        if (job.inputReady) {
            warn(warnings, argument + ": an input is already taken; ignored");
            return;
        }
        job.inputPath = std::string(text.substr(3));
        takeInput(context, runJob);
    } else if (text == "/o=-") {
        job.toStandardOutput = true;
    } else if (startsWith(text, "/o=")) {
        job.toStandardOutput = false;
        job.outputFolder = std::string(text.substr(3));
    } else if (startsWith(text, "/q")) {
        warn(warnings, quietSpellingWarning(text));
        job.quiet = true;
    } else if (startsWith(text, "/s=")) {
        warn(warnings, segmentSizeWarning(text));
        job.segmentSizeKB = segmentSizeFromOption(text.substr(3));
    } else if (startsWith(text, "/r=")) {
        warn(warnings, recoveryVolumesWarning(text));
        context.settings.recoveryVolumes = recoveryVolumesFromOption(text.substr(3));
    } else if (startsWith(text, "/v=")) {
        if (text.size() == 3) warn(warnings, argument + ": no segment given; ignored");
        job.verifyPath = std::string(text.substr(3));
    } else {
        warn(warnings, unknownArgumentWarning(n, text));
    }
}

// Says which arguments an empty one or unbalanced quotes keep from being read.
void warnOfUnreadArguments(const ArgumentSource& arguments, std::uint32_t n, ArgumentStatus status,
                           const OptionWarnings& warnings) {
    if (status == ArgumentStatus::UnbalancedQuotes) {
        warn(warnings, std::string("the command line holds an odd number of double quotes; "
                                   "no option is applied"));
        return;
    }
    if (status != ArgumentStatus::EmptyArgument) return;
    std::uint32_t after = 0;
    std::string unread;
    for (std::uint32_t m = n + 1;; ++m) {
        const ArgumentStatus next = arguments.argument(m, unread);
        if (next != ArgumentStatus::Found && next != ArgumentStatus::EmptyArgument) break;
        ++after;
    }
    if (after == 0) return;
    warn(warnings, "argument " + std::to_string(n) + " is empty, which ends the options; the " +
                       std::to_string(after) + " after it are ignored");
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

void readOptions(JobContext& context, const ArgumentSource& arguments, const ArmedJobRunner& runJob,
                 const OptionWarnings& warnings) {
    std::string argument;
    for (std::uint32_t n = 1;; ++n) {
        // An empty argument ends the options as a missing one does, and a line with
        // unbalanced quotes gives none at all.
        const ArgumentStatus status = arguments.argument(n, argument);
        if (status != ArgumentStatus::Found) {
            warnOfUnreadArguments(arguments, n, status, warnings);
            break;
        }
        applyOption(context, n, argument, runJob, warnings);
    }
    // A path given alone is the window's to load; a job without a window passes it by.
    const JobRecord& job = context.job;
    if ((job.inputReady || !job.verifyPath.empty()) &&
        arguments.argument(1, argument) == ArgumentStatus::Found && !isOptionArgument(argument) &&
        !unknownArgumentWarning(1, argument)) {
        warn(warnings, argument + ": ignored: a path without /i= is loaded only by the window");
    }
}

}  // namespace zarn
