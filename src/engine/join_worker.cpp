#include "engine/join_worker.h"

#include <memory>
#include <optional>

#include "engine/checksum.h"
#include "engine/integrity_check.h"
#include "engine/join_plan.h"
#include "engine/join_segments.h"
#include "engine/partial_file.h"
#include "engine/prompts.h"
#include "engine/segment_copier.h"
#include "engine/segment_format.h"
#include "engine/set_recovery.h"
#include "engine/trailing_file_hash.h"
#include "engine/whole_file_hash.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"

namespace zarn {

namespace {

// Whether the rebuilt file would be created over one of the set's own segments, which
// it would then read back while writing it.
bool replacesSegment(JobContext& context, const std::string& rebuiltPath) {
    const JobRecord& job = context.job;
    const std::optional<FileIdentity> rebuilt = context.platform.identityOf(rebuiltPath);
    for (std::uint32_t number = 1; number <= job.segmentCount; ++number) {
        const std::string path = segmentPath(job.segmentBasePath, number);
        if (path == rebuiltPath || namesFile(context.platform, path, rebuilt)) return true;
    }
    return false;
}

// A folder or a read-only file at the rebuilt file's name is found now rather than after
// every byte has been written beside it.
void refuseWhatCannotBeReplaced(JobContext& context, const std::string& rebuiltPath) {
    const auto existing = context.platform.attributesOf(rebuiltPath);
    if (!existing || (*existing & (kAttributeReadOnly | kAttributeDirectory)) == 0) return;
    clearSystemError();
    reportWriteError(context,
                     failureLine(context.platform, rebuiltPath,
                                 (*existing & kAttributeDirectory) != 0 ? "a folder has that name"
                                                                        : "the file is read-only"));
}

// The looks and questions before the rebuilt file is begun: the set's own segments,
// the repair of a set with recovery files beside it, the file the join would replace.
// False when the job was refused or abandoned.
bool mayRebuild(JobContext& context, JobDisplay* display, const std::string& rebuiltPath) {
    JobRecord& job = context.job;
    if (replacesSegment(context, rebuiltPath)) {
        refuseJob(context, kOverSegmentText);
        return false;
    }
    // With recovery files beside the set, a missing or damaged segment is rebuilt before
    // the join needs it.
    if (!job.recoveryChecked &&
        repairSetBeforeJoin(context, context.notices, display, job.segmentBasePath) ==
            SetRepairStep::Stopped) {
        return false;
    }
    askOverwrite(context, rebuiltPath);
    if (isAbandoned(job)) return false;
    refuseWhatCannotBeReplaced(context, rebuiltPath);
    return true;
}

// The rebuilt file under its temporary name, noted unfinished. Readable as well: the
// trailing hash reads it back, and the pieces that several threads move at once go into
// views of it, which the system maps readable.
PartialFile startRebuiltFile(JobContext& context, TransferRun& run) {
    JobRecord& job = context.job;
    std::string partialPath;
    std::optional<PartialFile> partial =
        createPartialFile(context.platform, job.outputFolder, job.sourceName,
                          CreateAccess::ReadWrite, job.fileAttributes, partialPath);
    if (!partial) reportWriteError(context, failureLine(context.platform, partialPath));
    run.wholeFilePath = partial->path;
    context.platform.noteUnfinishedFile(partial->path);
    return std::move(*partial);
}

// Gives the rebuilt file its times and its final name, then checks it: a length other
// than the set says, the stored checksum, and with the record every byte.
void finishRebuiltFile(JobContext& context, JobDisplay* display, const JoinPlan& plan,
                       PartialFile& partial, std::unique_ptr<TrailingFileHash> trailingHash,
                       const std::string& rebuiltPath) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    // With the checksum option off or on, a file of another length than the set says is
    // not the file that was split.
    const bool lengthMatches = job.joinedLength == job.fileSize && job.overlongSegmentNote.empty();
    if (plan.checking && lengthMatches) showStatus(display, "Checking CRC");
    // Read back before the times are set, so that reading cannot touch them.
    std::optional<WholeFileDigest> digest;
    if (trailingHash) {
        if (lengthMatches) digest = trailingHash->finish(partial.file->length());
        trailingHash.reset();
    }
    (void)partial.file->setTimes(job.times);
    if (!finishPartialFile(platform, partial, rebuiltPath)) {
        const std::string reason = failureLine(platform, rebuiltPath);
        reportWriteError(context, reason);
    }
    platform.noteUnfinishedFile({});
    if (!lengthMatches) {
        job.setResult(ResultCode::ChecksumFailed);
    } else if (plan.checking) {
        bool matches = computeChecksum(context, rebuiltPath) == job.checksum;
        // The stored checksum sees only the file's last chunk; the record sees every byte.
        if (job.integrityRecord) {
            if (!digest) digest = hashFile(platform, rebuiltPath, transferBuffer(job));
            matches = matches && digestMatches(digest, *job.integrityRecord);
        }
        if (!matches) job.setResult(ResultCode::ChecksumFailed);
    }
}

}  // namespace

void runJoin(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    const JoinPlan plan =
        planJoin({job.segmentCount, job.segmentSizeKB, job.sourceName,
                  job.integrityRecord.has_value(), job.encrypt, platform.pathSeparator()},
                 context.settings);
    if (!plan.countValid) {
        refuseJob(context, kDamagedCountText);
        return;
    }
    job.segmentSizeKB = plan.segmentSizeKB;
    prepareBufferAndKey(context, job.segmentSizeKB);
    job.dataOffset = kFirstSegmentDataOffset;
    job.joinedLength = 0;
    job.overlongSegmentNote.clear();
    if (!job.description.empty()) showDescription(context, job.description);
    if (!plan.fileName) {
        refuseJob(context, kUnsafeNameText);
        return;
    }
    job.sourceName = *plan.fileName;
    const std::string rebuiltPath =
        joinPath(job.outputFolder, job.sourceName, platform.pathSeparator());
    job.inputPath = rebuiltPath;
    job.segmentPrefix = plan.segmentPrefix;
    if (!mayRebuild(context, display, rebuiltPath)) return;

    TransferRun run{.context = context,
                    .display = display,
                    .segmentCount = job.segmentCount,
                    .unscrambleSizeKB = plan.unscrambleSizeKB};
    PartialFile partial = startRebuiltFile(context, run);
    std::unique_ptr<TrailingFileHash> trailingHash;
    if (plan.checksWholeFile) {
        trailingHash = std::make_unique<TrailingFileHash>(platform, *partial.file);
    }
    job.percentPerSegment = percentPerSegment(job.segmentCount);
    job.progress.segmentCount.store(job.segmentCount);
    job.progress.bytesTotal.store(job.fileSize);
    const std::uint64_t rebuiltLength = joinSegments(run, *partial.file, trailingHash.get());
    if (isAbandoned(job)) {
        // What was written is not the file: the one it was to replace stays as it was.
        trailingHash.reset();
        discardPartialFile(platform, partial);
        return;
    }
    job.joinedLength = rebuiltLength;
    finishRebuiltFile(context, display, plan, partial, std::move(trailingHash), rebuiltPath);
    // The result is in place before the end is shown: an observer that sees Done also
    // sees how the job ended.
    releaseWorkBuffer(job);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
