#include "engine/set_recovery.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "engine/platform_recovery_files.h"
#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine/steady_share.h"
#include "engine/worker_steps.h"
#include "planning/size_planner.h"
#include "recovery/gf16.h"
#include "recovery/set_repair.h"
#include "recovery/volume_writer.h"
#include "text/legacy_text.h"

namespace zarn {

namespace {

constexpr unsigned kProgressPollMilliseconds = 50;
constexpr std::uint32_t kLastSegmentNumber = 9999;

std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the set itself says of its segments, which recovery files read beside it must fit:
// their names from the base path, and the count and size from segment 1's header where it
// can be read.
recovery::SetShape shapeOf(Platform& platform, const std::string& segmentBasePath) {
    recovery::SetShape shape;
    const std::size_t at = platform.pathSeparator() == '\\'
                               ? segmentBasePath.find_last_of("\\/")
                               : segmentBasePath.rfind(platform.pathSeparator());
    shape.segmentPrefix =
        at == std::string::npos ? segmentBasePath : segmentBasePath.substr(at + 1);
    shape.extension = std::string(kSegmentExtension);
    shape.longestHeader = kSegmentHeaderSize;
    std::unique_ptr<File> first =
        platform.openForReading(segmentPath(segmentBasePath, 1), Sharing::OthersMayRead);
    if (!first) return shape;
    SegmentHeader header;
    if (readSegmentHeader(*first, header) != kSegmentHeaderSize || !magicMatches(header.magic))
        return shape;
    if (header.segmentCount == 0 || header.segmentCount > kLastSegmentNumber) return shape;
    shape.headerCount = header.segmentCount;
    shape.headerFileSize = header.fileSize;
    return shape;
}

// A name as a report line shows it: the names come from the recovery files, whose
// maker could otherwise add lines of his own to the report.
std::string oneLine(const std::string& name) {
    return textWithoutControls(name, false);
}

// The state of every segment that is not intact, and what can be done about it.
std::string reportText(const recovery::SetCheck& check, const std::string& base) {
    if (!check.foreignReason.empty()) {
        return "The recovery files of " + base + " were ignored: " + oneLine(check.foreignReason) +
               ".\n";
    }
    if (!check.setFound) {
        return "The recovery files of " + base +
               " could not be read: no intact description of the set was found.\n";
    }
    std::string text;
    std::size_t bad = 0;
    for (const recovery::FileCheck& file : check.files) {
        switch (file.state) {
            case recovery::FileState::Intact:
                continue;
            case recovery::FileState::Renamed:
                text += oneLine(file.name) + ": renamed, found as " + oneLine(file.foundAt) + "\n";
                continue;
            case recovery::FileState::Damaged:
                text += oneLine(file.name) + ": damaged (" +
                        plural(file.badSlices, "slice", "slices") + " of " +
                        std::to_string(file.slices) + ")\n";
                break;
            case recovery::FileState::Missing:
                text += oneLine(file.name) + ": missing\n";
                break;
        }
        ++bad;
    }
    for (const recovery::SetCheck::Gap& gap : check.uncovered) {
        text +=
            oneLine(gap.name) + (gap.onDisk ? ": not covered by the recovery files\n"
                                            : ": missing, and not covered by the recovery files\n");
    }
    for (const std::string& name : check.beyondCount) {
        text += oneLine(name) + ": described by the recovery files, but the set's header counts " +
                plural(check.headerCount, "segment", "segments") + "\n";
    }
    for (const std::string& path : check.damagedRecoveryFiles) {
        text += "Recovery file damaged or unreadable: " + oneLine(path) + "\n";
    }
    if (bad == 0 && text.empty()) {
        return "All " + plural(check.files.size(), "segment", "segments") + " intact.\n";
    }
    if (bad == 0 && (!check.uncovered.empty() || !check.beyondCount.empty())) {
        // What the recovery files describe is intact; only their extent is not the set's.
        return text + plural(check.files.size(), "segment", "segments") +
               " described by the recovery files intact; the set's header counts " +
               std::to_string(check.headerCount) + ".\n";
    }
    text += plural(bad, "segment", "segments") +
            " to rebuild: " + plural(check.missingSlices, "slice", "slices") + " needed, " +
            plural(check.recoverySlices, "recovery slice", "recovery slices") + " found.\n";
    if (!check.repairable()) {
        text += "Not enough recovery data: " +
                plural(check.missingSlices - check.recoverySlices, "more recovery slice",
                       "more recovery slices") +
                " needed.\n";
    }
    return text;
}

void showReport(JobContext& context, Notices& notices, const std::string& text) {
    context.notice.reset();
    context.notice.mode = NoticeMode::TextView;
    context.notice.line1 = text;
    notices.run(context.notice);
}

bool askReplace(JobContext& context, Notices& notices, const std::string& path,
                const std::string& keptAs) {
    context.notice.reset();
    context.notice.mode = NoticeMode::Confirm;
    context.notice.line1 = "Segment damaged: " + path;
    context.notice.line2 = "Replace it with the rebuilt segment?";
    context.notice.line3 = "The damaged file is kept as " + keptAs;
    notices.run(context.notice);
    return context.notice.answer == NoticeAnswer::Continue;
}

// Between the worker's start of a job and its end.
bool jobRunning(const JobRecord& job) {
    const std::uint32_t phase = job.phase.load();
    return phase >= static_cast<std::uint32_t>(JobPhase::Running) &&
           phase < static_cast<std::uint32_t>(JobPhase::Done);
}

// While a job runs, the check or repair of a whole set stops at the job's stop request and
// runs on a thread of its own, so that this one can carry its progress into the job
// record. Outside a job (an inspection on the window's thread, which a question of the
// repair must reach) it runs here and leaves the phase and the request alone.
template <typename Work>
auto watchedPass(JobRecord& job, recovery::PassProgress& progress, Work work) {
    if (!jobRunning(job)) return work();
    progress.stop = &job.stopRequested;
    auto pass = std::async(std::launch::async, std::move(work));
    // The bytes moved stay the bytes read and written, for the rate a terminal shows; the
    // bar follows the share, which a total that changes on the way cannot move back.
    SteadyShare share;
    const auto show = [&] {
        const std::uint64_t total = progress.bytesTotal.load();
        const std::uint64_t done = std::min(progress.bytesDone.load(), total);
        job.progress.bytesTotal.store(total);
        job.progress.bytesMoved.store(done);
        if (total > 0) {
            job.setPhase(static_cast<std::uint32_t>(JobPhase::Progress) +
                         static_cast<std::uint32_t>(99 * share.update(done, total)));
        }
    };
    while (pass.wait_for(std::chrono::milliseconds(kProgressPollMilliseconds)) !=
           std::future_status::ready) {
        show();
    }
    // Once more as the pass ended, so that the bar shows where it got to (a reserve given
    // back at the end fills it) before what follows takes it over.
    show();
    return pass.get();
}

const char* repairFailureText(recovery::RepairResult result) {
    switch (result) {
        case recovery::RepairResult::Unsolvable:
            return "The recovery data cannot rebuild this combination of segments.";
        case recovery::RepairResult::ReadFailed:
            return "A segment or recovery file could not be read.";
        case recovery::RepairResult::WriteFailed:
            return "A rebuilt segment could not be written.";
        case recovery::RepairResult::StillDamaged:
            return "A rebuilt segment does not match its checksum.";
        case recovery::RepairResult::OutOfMemory:
            return "Not enough memory for the recovery data.";
        case recovery::RepairResult::TooMuchWork:
            return "The recovery files ask for far more work than the set holds data; "
                   "they are not used.";
        default:
            return "The set could not be repaired.";
    }
}

}  // namespace

RecoveryLayout recoveryLayoutFor(std::uint64_t firstSegmentLength) {
    RecoveryLayout layout;
    const std::uint64_t length = std::max<std::uint64_t>(firstSegmentLength, 1);
    layout.slicesPerSegment =
        static_cast<std::uint32_t>((length + kLargestSlice - 1) / kLargestSlice);
    const std::uint64_t slice = (length + layout.slicesPerSegment - 1) / layout.slicesPerSegment;
    layout.sliceSize = (slice + 3) / 4 * 4;
    return layout;
}

std::uint64_t mediumHolding(std::uint64_t fileLength) {
    std::uint64_t smallest = 0;
    for (const Preset& preset : kPresets) {
        const std::uint64_t medium = std::uint64_t{preset.storedKB} * 1024;
        if (medium >= fileLength && (smallest == 0 || medium < smallest)) smallest = medium;
    }
    return smallest;
}

std::uint64_t fitToMedium(recovery::VolumeRequest& request, std::uint64_t firstSegmentLength) {
    const std::uint64_t medium = mediumHolding(firstSegmentLength);
    if (medium == 0 || request.volumes == 0) return 0;
    if (recovery::recoveryFileLength(request, request.slicesPerVolume) <= medium) return 0;
    const std::uint64_t segments = std::max<std::size_t>(request.names.size(), 1);
    const auto slices = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max(kSlicesForMedia, request.slicesPerVolume),
                                recovery::kMaximumInputSlices / segments));
    if (slices <= request.slicesPerVolume) return medium;
    recovery::VolumeRequest fitted = request;
    fitted.slicesPerVolume = slices;
    const std::uint64_t slice = (firstSegmentLength + slices - 1) / slices;
    fitted.sliceSize = (slice + 3) / 4 * 4;
    const std::uint64_t description = recovery::recoveryFileLength(fitted, 0);
    const std::uint64_t perSlice = recovery::recoveryFileLength(fitted, 1) - description;
    if (description + perSlice > medium) return medium;
    const std::uint64_t fit = (medium - description) / perSlice;
    fitted.slicesPerFile =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(fit, request.volumes * slices));
    request = std::move(fitted);
    return 0;
}

std::string recoveryBaseOf(const std::string& segmentPrefix) {
    // A prefix such as "big." (from "big.bin") would give "big..par2".
    std::string base = segmentPrefix;
    while (!base.empty() && base.back() == '.')
        base.pop_back();
    return base.empty() ? segmentPrefix : base;
}

RecoveryPlace recoveryPlaceOf(const std::string& segmentBasePath, char separator) {
    // Windows takes '/' between folders as well, and a typed path may hold either.
    const std::size_t at =
        separator == '\\' ? segmentBasePath.find_last_of("\\/") : segmentBasePath.rfind(separator);
    if (at == std::string::npos) return {".", recoveryBaseOf(segmentBasePath)};
    return {segmentBasePath.substr(0, at), recoveryBaseOf(segmentBasePath.substr(at + 1))};
}

bool hasRecoveryFiles(Platform& platform, const RecoveryPlace& place) {
    PlatformRecoveryFiles files(platform);
    return recovery::recoveryFilesExist(files, place.folder, place.base);
}

struct SetRecoveryWriter::State {
    recovery::PassProgress progress;
    // The builder's files, which must outlive it.
    std::unique_ptr<PlatformRecoveryFiles> files;
    std::unique_ptr<recovery::VolumeBuilder> builder;
    std::string indexPath;          // named in a report of a failed write
    std::uint64_t unfitMedium = 0;  // the medium no layout of the volumes fits, in bytes
};

SetRecoveryWriter::SetRecoveryWriter(JobContext& context, JobDisplay* display,
                                     std::uint64_t firstSegmentLength)
    : context_(context), display_(display), state_(std::make_unique<State>()) {
    JobRecord& job = context.job;
    const char separator = context.platform.pathSeparator();
    std::string folder = job.outputFolder;
    while (folder.size() > 1 && folder.back() == separator)
        folder.pop_back();
    const std::string base = recoveryBaseOf(job.segmentPrefix);
    // Recovery files of an earlier set of this name describe segments that are about to be
    // replaced: a later join would take them for damage and "repair" the new set back into
    // the old one. They go, after the same question as any file the split replaces.
    PlatformRecoveryFiles files(context.platform);
    const std::vector<std::string> earlier =
        recovery::recoveryFilesIn(files, folder, separator, base);
    for (const std::string& path : earlier) {
        askOverwrite(context, path);
        if (isAbandoned(job)) return;
    }
    for (const std::string& path : earlier) {
        if (!context.platform.removeFile(path)) {
            reportWriteError(context, failureLine(context.platform, path));
        }
    }
    const std::uint32_t volumes = std::min(context.settings.recoveryVolumes, kMaxRecoveryVolumes);
    if (volumes == 0 || job.segmentCount == 0) return;
    const RecoveryLayout layout = recoveryLayoutFor(firstSegmentLength);
    recovery::VolumeRequest request;
    request.folder = folder;
    request.separator = separator;
    for (std::uint32_t number = 1; number <= job.segmentCount; ++number) {
        request.names.push_back(segmentFileName(job.segmentPrefix, number));
    }
    request.sliceSize = layout.sliceSize;
    request.volumes = volumes;
    request.slicesPerVolume = layout.slicesPerSegment;
    request.base = base;
    request.creator = kRecoveryCreator;
    state_->unfitMedium = fitToMedium(request, firstSegmentLength);
    for (const std::string& path : recovery::recoveryFilePaths(request)) {
        askOverwrite(context, path);
        if (isAbandoned(job)) return;
    }
    state_->indexPath = recovery::recoveryFilePaths(request).front();
    state_->files = std::make_unique<PlatformRecoveryFiles>(context.platform);
    state_->builder = std::make_unique<recovery::VolumeBuilder>(
        *state_->files, std::move(request), state_->progress, firstSegmentLength);
}

SetRecoveryWriter::~SetRecoveryWriter() {
    // A split that stops early leaves no recovery files; the threads stop reading.
    if (state_->builder) state_->progress.cancel = true;
}

recovery::LaneFeed* SetRecoveryWriter::feed() {
    return state_->builder ? state_->builder->feed() : nullptr;
}

void SetRecoveryWriter::segmentComplete(std::uint32_t number) {
    if (state_->builder) state_->builder->fileComplete(number - 1);
}

void SetRecoveryWriter::finish() {
    if (!state_->builder) return;
    JobRecord& job = context_.job;
    showStatus(display_, "Writing recovery volumes");
    // The progress bar moves over the share that the segments left free.
    const std::uint32_t start =
        std::min<std::uint32_t>(99, job.segmentCount * job.percentPerSegment);
    recovery::PassProgress& progress = state_->progress;
    // The writer runs on a thread of its own only so that this one can show how far it got;
    // the wait ends as soon as it is done rather than at the next look.
    std::future<recovery::VolumeResult> writer =
        std::async(std::launch::async, [&builder = *state_->builder] { return builder.finish(); });
    while (writer.wait_for(std::chrono::milliseconds(kProgressPollMilliseconds)) !=
           std::future_status::ready) {
        const std::uint64_t total = progress.bytesTotal.load();
        if (total > 0) {
            const std::uint64_t share =
                (99 - start) * std::min(progress.bytesDone.load(), total) / total;
            job.setPhase(static_cast<std::uint32_t>(JobPhase::Progress) + start +
                         static_cast<std::uint32_t>(share));
        }
    }
    const recovery::VolumeResult result = writer.get();
    const recovery::VolumeFailure failure = state_->builder->failure();
    state_->builder.reset();
    switch (result) {
        case recovery::VolumeResult::Written:
            if (state_->unfitMedium != 0 && !job.quiet) {
                showReport(context_, context_.notices,
                           "The recovery volumes are larger than the medium of " +
                               std::to_string(state_->unfitMedium / 1024) +
                               " KB that holds a segment: keep them on larger media.\n");
            }
            return;
        case recovery::VolumeResult::TooManySlices:
            // The set itself is whole; it only goes without volumes.
            if (!job.quiet) {
                showReport(context_, context_.notices,
                           "No recovery volumes were written: the set has more slices than the "
                           "PAR 2.0 format can hold (32768).\n");
            }
            return;
        case recovery::VolumeResult::OutOfMemory:
            reportMemoryError(context_);
        default:
            // The file that failed and the system's reason, which were noted on the writer's
            // thread.
            noteSystemError(failure.systemError);
            reportWriteError(context_,
                             failureLine(context_.platform,
                                         failure.path.empty() ? state_->indexPath : failure.path,
                                         "the recovery files could not be written"));
    }
}

SetRepairStep repairSetBeforeJoin(JobContext& context, Notices& notices, JobDisplay* display,
                                  const std::string& segmentBasePath) {
    JobRecord& job = context.job;
    const RecoveryPlace place = recoveryPlaceOf(segmentBasePath, context.platform.pathSeparator());
    if (!hasRecoveryFiles(context.platform, place)) return SetRepairStep::Intact;
    showStatus(display, "Checking segments");
    PlatformRecoveryFiles files(context.platform);
    recovery::SetRepair repair(files, place.folder, context.platform.pathSeparator(), place.base,
                               shapeOf(context.platform, segmentBasePath));
    recovery::PassProgress progress;
    const recovery::RepairResult result = watchedPass(job, progress, [&] {
        return repair.repair(progress, [&](const std::string& path, const std::string& keptAs) {
            return askReplace(context, notices, path, keptAs);
        });
    });
    if (jobRunning(job) && job.phase.load() >= static_cast<std::uint32_t>(JobPhase::Progress)) {
        // The join's own progress starts from the beginning of the bar.
        job.progress.reset();
        job.setPhase(JobPhase::Running);
    }
    const recovery::SetCheck& check = repair.lastCheck();
    switch (result) {
        case recovery::RepairResult::NothingToDo:
            return SetRepairStep::Intact;
        case recovery::RepairResult::NoRecoverySet:
            // Recovery files that tell nothing leave the join as it would be without them.
            // Ones ignored as foreign say so in quiet mode too: they were put beside the
            // set by someone, and the join went on without them.
            if (!job.quiet || !check.foreignReason.empty())
                showReport(context, notices, reportText(check, place.base));
            return SetRepairStep::Intact;
        case recovery::RepairResult::Repaired: {
            if (!job.quiet) {
                std::string text = reportText(check, place.base);
                text += "Rebuilt from the recovery volumes:";
                for (const recovery::FileCheck& file : check.files) {
                    if (file.repaired) text += " " + oneLine(file.name);
                }
                showReport(context, notices, text + "\n");
            }
            return SetRepairStep::Repaired;
        }
        case recovery::RepairResult::Declined:
        case recovery::RepairResult::Cancelled:
            job.setResult(ResultCode::Abandoned);
            return SetRepairStep::Stopped;
        case recovery::RepairResult::OutOfMemory:
            reportMemoryError(context);
        case recovery::RepairResult::NotEnoughRecovery:
            // Shown in quiet mode too: the job ends without a file, and this says why.
            showReport(context, notices, reportText(check, place.base));
            job.setResult(ResultCode::RepairFailed);
            return SetRepairStep::Stopped;
        case recovery::RepairResult::WriteFailed: {
            // Not a matter of too few volumes: a segment could not be written. The report
            // names it with the system's reason, noted on the thread that wrote it.
            const recovery::SetRepair::WriteFailure& failure = repair.lastWriteFailure();
            noteSystemError(failure.systemError);
            showReport(
                context, notices,
                reportText(check, place.base) + repairFailureText(result) + "\n" +
                    oneLine(failureLine(context.platform,
                                        failure.path.empty() ? place.folder : failure.path)) +
                    "\n");
            job.setResult(ResultCode::WriteFailed);
            return SetRepairStep::Stopped;
        }
        default:
            showReport(context, notices,
                       reportText(check, place.base) + repairFailureText(result) + "\n");
            job.setResult(ResultCode::RepairFailed);
            return SetRepairStep::Stopped;
    }
}

bool verifySet(JobContext& context, Notices& notices, const std::string& segmentPath) {
    const std::string basePath = segmentBasePathOf(segmentPath);
    const RecoveryPlace place = recoveryPlaceOf(basePath, context.platform.pathSeparator());
    if (basePath.empty() || !hasRecoveryFiles(context.platform, place)) {
        showReport(context, notices,
                   "No recovery files (" + place.base + ".par2, " + place.base +
                       ".vol*.par2) beside " + segmentPath + "\n");
        return false;
    }
    PlatformRecoveryFiles files(context.platform);
    recovery::SetRepair repair(files, place.folder, context.platform.pathSeparator(), place.base,
                               shapeOf(context.platform, basePath));
    recovery::PassProgress progress;
    JobRecord& job = context.job;
    const recovery::SetCheck check =
        watchedPass(job, progress, [&] { return repair.check(progress); });
    // Asked to stop, the Verify says so even where the read happened to end first.
    if (check.cancelled || (jobRunning(job) && job.stopRequested.load())) {
        showReport(context, notices,
                   "Verify cancelled before every segment was read: no segment is reported "
                   "intact.\n");
        job.setResult(ResultCode::Abandoned);
        return false;
    }
    if (check.outOfMemory) reportMemoryError(context);
    showReport(context, notices, reportText(check, place.base));
    return check.wholeSet();
}

void runSetRepair(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    const SetRepairStep step =
        repairSetBeforeJoin(context, context.notices, display, job.repairBasePath.value_or(""));
    job.recoveryChecked = step != SetRepairStep::Stopped;
    if (job.recoveryChecked) job.checkedBasePath = job.repairBasePath;
    job.setPhase(JobPhase::Done);
}

void runVerify(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    showStatus(display, "Verifying segments");
    const bool intact = verifySet(context, context.notices, job.verifyPath);
    // A set found damaged is checked and repaired again before it is joined.
    if (!intact) job.recoveryChecked = false;
    if (!isAbandoned(job))
        job.setResult(intact ? ResultCode::Finished : ResultCode::ChecksumFailed);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
