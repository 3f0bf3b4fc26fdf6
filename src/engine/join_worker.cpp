#include "engine/join_worker.h"

#include <memory>
#include <optional>

#include "engine/checksum.h"
#include "engine/integrity_check.h"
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
#include "planning/segment_count.h"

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

}  // namespace

void runJoin(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    const char separator = platform.pathSeparator();

    // Every loop below runs over the count; a set cannot number more than 9999.
    if (job.segmentCount == 0 || job.segmentCount > kMaxSegments) {
        refuseJob(context, kDamagedCountText);
        return;
    }
    if (job.segmentSizeKB == 0) job.segmentSizeKB = 1;
    prepareBufferAndKey(context, job.segmentSizeKB);
    job.dataOffset = kFirstSegmentDataOffset;
    job.joinedLength = 0;
    if (!job.description.empty()) showDescription(context, job.description);

    // The name comes from the set, and a set can come from anyone: it may name a file in
    // the output folder and nowhere else.
    const std::optional<std::string> name = safeSourceName(job.sourceName, separator);
    if (!name) {
        refuseJob(context, kUnsafeNameText);
        return;
    }
    job.sourceName = *name;
    const std::string rebuiltPath = joinPath(job.outputFolder, job.sourceName, separator);
    job.inputPath = rebuiltPath;
    job.segmentPrefix = job.sourceName.substr(0, 4);

    if (replacesSegment(context, rebuiltPath)) {
        refuseJob(context, kOverSegmentText);
        return;
    }
    // With recovery files beside the set, a missing or damaged segment is rebuilt before
    // the join needs it.
    if (!job.recoveryChecked &&
        repairSetBeforeJoin(context, context.notices, display, job.segmentBasePath) ==
            SetRepairStep::Stopped) {
        return;
    }
    askOverwrite(context, rebuiltPath);
    if (isAbandoned(job)) return;
    // Found now rather than after every byte has been written beside it.
    if (const auto existing = platform.attributesOf(rebuiltPath);
        existing && (*existing & (kAttributeReadOnly | kAttributeDirectory)) != 0) {
        clearSystemError();
        reportWriteError(
            context, failureLine(platform, rebuiltPath,
                                 (*existing & kAttributeDirectory) != 0 ? "a folder has that name"
                                                                        : "the file is read-only"));
    }

    // A set with the record is checked over every byte of the rebuilt file, read back
    // from the file while the later segments are still being written.
    const bool checking = context.settings.useChecksum != 0;
    const bool checksWholeFile = checking && job.integrityRecord.has_value();
    std::string partialPath;
    // Readable as well: the trailing hash reads it back, and the pieces that several
    // threads move at once go into views of it, which the system maps readable.
    std::optional<PartialFile> partial =
        createPartialFile(platform, job.outputFolder, job.sourceName, CreateAccess::ReadWrite,
                          job.fileAttributes, partialPath);
    if (!partial) reportWriteError(context, failureLine(platform, partialPath));
    platform.noteUnfinishedFile(partial->path);
    File& rebuilt = *partial->file;
    std::unique_ptr<TrailingFileHash> trailingHash;
    if (checksWholeFile) trailingHash = std::make_unique<TrailingFileHash>(platform, rebuilt);

    job.percentPerSegment = percentPerSegment(job.segmentCount);
    job.progress.segmentCount.store(job.segmentCount);
    job.progress.bytesTotal.store(job.fileSize);
    TransferRun run{.context = context,
                    .display = display,
                    .segmentCount = job.segmentCount,
                    .segmentPathBase = {},
                    .sourceIdentity = std::nullopt,
                    .unscrambleSizeKB = job.encrypt ? job.segmentSizeKB : 0,
                    .wholeFilePath = partial->path};
    const std::uint64_t rebuiltLength = joinSegments(run, rebuilt, trailingHash.get());
    if (isAbandoned(job)) {
        // What was written is not the file: the one it was to replace stays as it was.
        trailingHash.reset();
        discardPartialFile(platform, *partial);
        return;
    }
    job.joinedLength = rebuiltLength;
    // With the checksum option off or on, a file of another length than the set says is
    // not the file that was split.
    const bool lengthMatches = rebuiltLength == job.fileSize;

    if (checking && lengthMatches) showStatus(display, "Checking CRC");
    // Read back before the times are set, so that reading cannot touch them.
    std::optional<WholeFileDigest> digest;
    if (trailingHash) {
        if (lengthMatches) digest = trailingHash->finish(rebuilt.length());
        trailingHash.reset();
    }
    (void)rebuilt.setTimes(job.times);
    if (!finishPartialFile(platform, *partial, rebuiltPath)) {
        const std::string reason = failureLine(platform, rebuiltPath);
        reportWriteError(context, reason);
    }
    platform.noteUnfinishedFile({});
    if (!lengthMatches) {
        job.setResult(ResultCode::ChecksumFailed);
    } else if (checking) {
        bool matches = computeChecksum(context, rebuiltPath) == job.checksum;
        // The stored checksum sees only the file's last chunk; the record sees every byte.
        if (job.integrityRecord) {
            if (!digest) digest = hashFile(platform, rebuiltPath, transferBuffer(job));
            matches = matches && digestMatches(digest, *job.integrityRecord);
        }
        if (!matches) job.setResult(ResultCode::ChecksumFailed);
    }
    // The result is in place before the end is shown: an observer that sees Done also
    // sees how the job ended.
    releaseWorkBuffer(job);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
