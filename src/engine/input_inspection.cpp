#include "engine/input_inspection.h"

#include <array>
#include <memory>
#include <optional>

#include "engine/integrity_record.h"
#include "engine/output_resolution.h"
#include "engine/segment_format.h"
#include "engine/set_recovery.h"
#include "planning/segment_count.h"
#include "text/legacy_text.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

constexpr const char* kFirstFileMissing = "Cannot find first file!";
constexpr const char* kOtherVersionLine1 = "These files were Zarned by a different version.";
constexpr const char* kOtherVersionLine3 = "Do you wish to attempt to UnZarn them anyway?";
constexpr const char* kNoUsableName = "No usable file name in first file!";
constexpr const char* kDamagedCount = "The first file's header is damaged.";
constexpr const char* kIsAFolderText = "is a folder";
constexpr const char* kNotReadableText = "cannot be read";

Notices& noticesOf(JobContext& context, InputDisplay* display) {
    return display != nullptr ? display->notices() : context.notices;
}

// With a window the text of its output field decides, and the field is rewritten only when
// resolveOutputFolder gives back a folder to show.
void resolveOutput(JobContext& context, InputDisplay* display) {
    if (display == nullptr) {
        resolveBatchOutputFolder(context);
        return;
    }
    if (const auto shown = resolveOutputFolder(context, display->outputFieldText())) {
        display->showOutputFolder(*shown);
    }
}

// A folder is no input, though some systems let it be opened for reading. When the
// file cannot be opened, `why` says so in the system's words.
std::unique_ptr<File> openInput(Platform& platform, const std::string& path, std::string& why) {
    const auto attributes = platform.attributesOf(path);
    if (attributes && (*attributes & kAttributeDirectory) != 0) {
        why = kIsAFolderText;
        return nullptr;
    }
    clearSystemError();
    std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) {
        const int code = lastSystemError();
        why = code != 0 ? platform.errorText(code) : std::string(kNotReadableText);
    }
    return file;
}

void showPlain(JobContext& context, InputDisplay* display, const char* line2,
               std::string reason = {}) {
    context.notice.reset();
    context.notice.mode = NoticeMode::Plain;
    context.notice.line2 = line2;
    context.notice.reason = std::move(reason);
    noticesOf(context, display).run(context.notice);
}

void showDamagedCount(JobContext& context, InputDisplay* display, std::uint32_t count) {
    context.notice.reset();
    context.notice.mode = NoticeMode::Plain;
    context.notice.line2 = kDamagedCount;
    context.notice.line3 = "It counts " + unsignedDecimalText(count) +
                           " segments; a set has 1 to " + unsignedDecimalText(kMaxSegments) + ".";
    noticesOf(context, display).run(context.notice);
}

// How a refusal names the segment 1 it looked at: the input itself when that was named.
std::string firstSegmentNamed(const JobRecord& job, const std::string& firstPath) {
    if (firstPath == job.inputPath) return "it";
    return "its first segment " + firstPath;
}

// Blocks until the notice is answered; any answer but Continue refuses the set.
bool userWantsOtherVersion(JobContext& context, InputDisplay* display) {
    context.notice.reset();
    context.notice.mode = NoticeMode::Confirm;
    context.notice.line1 = kOtherVersionLine1;
    context.notice.line3 = kOtherVersionLine3;
    noticesOf(context, display).run(context.notice);
    return context.notice.answer == NoticeAnswer::Continue;
}

void inspectSplit(JobContext& context, InputDisplay* display) {
    JobRecord& job = context.job;
    job.checkedBasePath.reset();
    std::unique_ptr<File> file = openInput(context.platform, job.inputPath, job.inputRefusal);
    if (file == nullptr) return;
    job.fileSize = file->length();
    file.reset();
    if (job.fileSize == 0) {
        job.inputRefusal = "is empty";
        return;
    }

    if (display != nullptr) {
        display->showSplitFile(job.fileSize, job.inputPath);
    }
    job.splitMode = true;
    if (display != nullptr) display->showDesktopOutput(context.platform.desktopFolder());
    job.inputReady = true;
    if (display != nullptr) display->showSplitDisplay();
    job.sourceName = fileNamePart(job.inputPath, context.platform.pathSeparator());
    resolveOutput(context, display);
}

// wasWhole: whether the set last loaded was known to be whole.
void inspectJoin(JobContext& context, InputDisplay* display, SetRepairTaker* repairs,
                 bool wasWhole) {
    JobRecord& job = context.job;
    const std::string base = segmentBasePathOf(job.inputPath);
    const std::string firstPath = segmentPath(base, 1);
    // A window loads its input again whenever a notification of its file field comes: the
    // check made of this set holds for it until another set is inspected, and so does what
    // was learnt since (a Verify that found damage leaves the repair to the join).
    const bool checkedEarlier = job.checkedBasePath == base;
    bool whole = checkedEarlier && wasWhole;
    if (!checkedEarlier) job.checkedBasePath.reset();
    // A set checked earlier whose segment 1 gives no usable header now has changed since:
    // it is checked again, before anything is said of its header.
    const auto checkAgain = [&] {
        if (!checkedEarlier) return false;
        job.checkedBasePath.reset();
        inspectJoin(context, display, repairs, false);
        return true;
    };
    // Segment 1 holds the header the join starts from. With recovery files beside the set,
    // the set is checked and repaired before the header is read: one read from a damaged or
    // swapped segment 1 would give the file another name, size, checksum or count, and the
    // repair would come too late to change them.
    if (!checkedEarlier &&
        hasRecoveryFiles(context.platform,
                         recoveryPlaceOf(base, context.platform.pathSeparator()))) {
        if (repairs != nullptr && repairs->takeSetRepair(base)) return;
        const SetRepairStep step =
            repairSetBeforeJoin(context, noticesOf(context, display), nullptr, base);
        // A repair that could not be done has said why, and its result stays for a batch
        // run to end with.
        if (step == SetRepairStep::Stopped) {
            job.inputRefusal =
                context.platform.fileExists(firstPath)
                    ? std::string("its set could not be repaired from the recovery files")
                    : firstSegmentNamed(job, firstPath) +
                          " is missing and could not be rebuilt from the recovery files";
            return;
        }
        whole = true;
        job.checkedBasePath = base;
    }
    std::string why;
    std::unique_ptr<File> file = openInput(context.platform, firstPath, why);
    if (file == nullptr) {
        if (checkAgain()) return;
        // The name looked for says what is wrong with a segment named by hand, or a set
        // whose names were changed.
        showPlain(context, display, kFirstFileMissing,
                  context.platform.fullPathOf(firstPath) + ": " + why);
        job.inputRefusal = firstSegmentNamed(job, firstPath) + " " +
                           (why == kIsAFolderText ? why : "cannot be opened: " + why);
        return;
    }
    job.segmentBasePath = base;

    // The fields the header does not reach keep what the record held; the counts, the
    // flag, the size and the attributes start from 0, the checksum already is 0.
    SegmentHeader header;
    header.segmentCount = 0;
    header.descriptionFlag = 0;
    header.description = job.description;
    header.sourceName = job.sourceName;
    header.fileSize = 0;
    header.checksum = job.checksum;
    header.times = job.times;
    header.fileAttributes = 0;
    std::array<std::uint8_t, kSegmentHeaderSize> headerBytes{};
    const std::size_t headerRead = file->readInto(headerBytes);
    const auto readBytes = std::span<const std::uint8_t>(headerBytes).first(headerRead);
    overlaySegmentHeader(readBytes, header);
    const std::optional<IntegrityRecord> record = decodeIntegrityRecord(readBytes);
    const std::uint64_t firstLength = file->length();
    file.reset();

    if (!magicMatches(header.magic)) {
        if (checkAgain()) return;
        if (!userWantsOtherVersion(context, display)) {
            job.inputRefusal = firstSegmentNamed(job, firstPath) +
                               " does not start like a segment: ZARN1500 expected at its start";
            return;
        }
    }

    // No segment number past 9999 can be named, so no set can hold more; every loop of
    // the join runs over this count, which a damaged or hostile header could make endless.
    if (header.segmentCount == 0 || header.segmentCount > kMaxSegments) {
        if (checkAgain()) return;
        showDamagedCount(context, display, header.segmentCount);
        job.inputRefusal = firstSegmentNamed(job, firstPath) + " has a damaged header";
        return;
    }

    // The stored name becomes a path in the output folder: it must name a file there.
    const std::optional<std::string> name =
        safeSourceName(headerTextAsUtf8(header.sourceName), context.platform.pathSeparator());
    if (!name) {
        if (checkAgain()) return;
        showPlain(context, display, kNoUsableName);
        job.inputRefusal = "the file name stored in " + firstPath + " cannot be used";
        return;
    }

    job.segmentCount = header.segmentCount;
    context.settings.useDescription = header.descriptionFlag;
    job.description = headerTextAsUtf8(header.description);
    job.sourceName = *name;
    job.fileSize = header.fileSize;
    job.checksum = header.checksum;
    job.times = header.times;
    job.fileAttributes = header.fileAttributes;
    job.segmentSizeKB = derivedSegmentSizeKB(firstLength);
    job.integrityRecord = record;
    // The join need not read the whole set a second time.
    job.recoveryChecked = whole;

    if (display != nullptr) display->showJoinDisplay();
    job.splitMode = false;
    job.inputReady = true;
    resolveOutput(context, display);
    if (display != nullptr) display->applyEnablingRules();
}

}  // namespace

// Only /i= is matched in either case: "/I=x" is an option and "/O=x" is not. "/quiet" matches
// through its first two characters, "/Quiet" does not. A text shorter than a prefix is compared
// whole, so an empty one is no option.
bool isOptionArgument(std::string_view argument) {
    const std::string_view prefix = argument.substr(0, 3);
    return lowerCaseAscii(prefix) == "/i=" || prefix == "/o=" || prefix == "/s=" ||
           argument.substr(0, 2) == "/q";
}

// The display is also the repair taker; a null display gives a null taker.
void inspectInput(JobContext& context, InputDisplay* display) {
    inspectInput(context, display, display);
}

void inspectInput(JobContext& context, InputDisplay* display, SetRepairTaker* repairs) {
    JobRecord& job = context.job;
    if (job.currentPhase() != JobPhase::Idle || job.inputReady) return;

    job.setPhase(JobPhase::Loading);
    job.checksum = 0;
    job.integrityRecord.reset();
    const bool wasWhole = job.recoveryChecked;
    job.recoveryChecked = false;
    job.inputRefusal.clear();
    if (display != nullptr) display->showLoading();

    if (job.inputPath.size() < 4) {
        job.inputRefusal = "a path of fewer than 4 characters is never taken as an input";
        job.setPhase(JobPhase::Idle);
        return;
    }

    if (isSegmentPath(job.inputPath)) {
        inspectJoin(context, display, repairs, wasWhole);
    } else {
        inspectSplit(context, display);
    }

    if (display != nullptr) {
        if (job.inputReady) display->showName(job.sourceName);
        display->showChecksum(job.checksum);
    }
    job.setPhase(JobPhase::Idle);
}

}  // namespace zarn
