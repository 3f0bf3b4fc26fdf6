#include "engine/segment_copier.h"

#include <algorithm>

#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_format.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "persist/settings_record.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

// Creates the next segment file of a split. False when the job was abandoned or refused.
bool createNextSegment(TransferRun& run, std::unique_ptr<File>& segmentFile) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, job.currentSegment);
    if (namesFile(context.platform, path, run.sourceIdentity)) {
        refuseJob(context, kOverSourceText);
        return false;
    }
    askOverwrite(context, path);
    if (isAbandoned(job)) return false;
    run.segmentFilePath = path;
    clearSystemError();
    segmentFile = context.platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (!segmentFile) reportWriteError(context, failureLine(context.platform, path));
    // Until its last byte is in, a failure or an interrupt takes the segment away again.
    context.platform.noteUnfinishedFile(path);
    if (context.settings.rebuildMethod == RebuildMethod::Program) {
        const auto header = continuationHeader();
        if (segmentFile->writeFrom(header) != header.size()) {
            reportWriteError(context, failureLine(context.platform, path));
        }
    }
    return true;
}

// Moves count bytes that begin at dataPosition of the segment's data. The bytes before
// scrambledEnd pass through memory and are unscrambled there; the rest move as the
// platform moves data best.
std::uint64_t moveBytes(TransferRun& run, File& from, File& to, std::uint64_t count,
                        std::uint64_t dataPosition, std::uint64_t scrambledEnd) {
    JobContext& context = run.context;
    const std::span<std::uint8_t> buffer = transferBuffer(context.job);
    std::uint64_t moved = 0;
    if (dataPosition < scrambledEnd) {
        const KeyStream key = keyStreamOf(context.job.keyText);
        const std::uint64_t inMemory = std::min(count, scrambledEnd - dataPosition);
        while (moved < inMemory) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inMemory - moved));
            if (piece == 0) return moved;
            const std::span<std::uint8_t> bytes = buffer.first(piece);
            if (from.readInto(bytes) != piece) return moved;
            scrambleInMemory(bytes, dataPosition + moved, scrambledEnd, key);
            if (to.writeFrom(bytes) != piece) return moved;
            moved += piece;
        }
    }
    if (moved < count) moved += context.platform.moveData(from, to, count - moved, buffer);
    return moved;
}

// Which side of a failed move gave out: the one the system named a reason for, else the
// reading side when it holds fewer bytes than the job needs of it (it ends early), else
// the writing side.
std::string transferFailure(TransferRun& run, File& from, File& to,
                            std::uint64_t neededFromLength) {
    const JobRecord& job = run.context.job;
    Platform& platform = run.context.platform;
    const std::string& fromPath = job.splitMode ? run.wholeFilePath : run.segmentFilePath;
    const std::string& toPath = job.splitMode ? run.segmentFilePath : run.wholeFilePath;
    if (from.lastError() != 0) {
        noteSystemError(from.lastError());
        return failureLine(platform, fromPath);
    }
    if (to.lastError() != 0) {
        noteSystemError(to.lastError());
        return failureLine(platform, toPath);
    }
    clearSystemError();
    if (from.length() < neededFromLength) return failureLine(platform, fromPath, kEndsEarlyText);
    return failureLine(platform, toPath);
}

}  // namespace

void copySegment(TransferRun& run, std::uint64_t byteCount, File& wholeFile,
                 std::unique_ptr<File>& segmentFile) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const bool split = job.splitMode;
    if (split) {
        ++job.currentSegment;
        showStatus(run.display, "Zarning File " + unsignedDecimalText(job.currentSegment));
        if (job.promptPerSegment && job.currentSegment != 1) askMediaReady(context, "");
    }
    if (isAbandoned(job)) return;
    job.progress.segment.store(job.currentSegment);

    job.chunkSize = job.workBufferSize;
    const std::uint32_t basePercent =
        run.segmentCount == 0 ? 0
                              : static_cast<std::uint32_t>(std::uint64_t{job.currentSegment - 1} *
                                                           100 / run.segmentCount);
    const bool batchFile = context.settings.rebuildMethod == RebuildMethod::BatchFile;
    if (split && (batchFile || job.currentSegment >= 2)) {
        if (!createNextSegment(run, segmentFile)) return;
    }
    if (!segmentFile) {
        reportWriteError(context, failureLine(context.platform, run.segmentFilePath));
    }
    if (byteCount == 0) return;

    File& from = split ? wholeFile : *segmentFile;
    File& to = split ? *segmentFile : wholeFile;
    std::uint32_t percent = basePercent + job.percentPerSegment;
    if (percent == 100) percent = 99;

    // A WorkBuffer of no usable size would move chunks of nothing forever; the segment
    // then moves as one chunk. Chunks smaller than the transfer buffer move several at a
    // time: they all show the same progress, and each still has to get through whole.
    const std::uint64_t chunk = job.workBufferSize == 0 ? byteCount : job.workBufferSize;
    const std::uint64_t step =
        chunk >= kTransferBufferLimit ? chunk : chunk * (kTransferBufferLimit / chunk);
    const std::uint64_t scrambledEnd = split ? 0 : scrambledLength(run.unscrambleSizeKB, byteCount);

    // How long the reading side must be for this segment's bytes: a split reads the
    // source up to its stored size, a join reads each segment to its end.
    const std::uint64_t neededFromLength = split ? job.fileSize : from.length();
    std::uint64_t left = byteCount;
    std::uint64_t dataPosition = 0;
    while (left > 0) {
        job.setPhase(100 + percent);
        if (left < job.chunkSize) job.chunkSize = static_cast<std::uint32_t>(left);
        const std::uint64_t count = std::min(left, step);
        clearSystemError();
        if (moveBytes(run, from, to, count, dataPosition, scrambledEnd) != count) {
            reportWriteError(context, transferFailure(run, from, to, neededFromLength));
        }
        job.progress.bytesMoved.fetch_add(count);
        left -= count;
        dataPosition += count;
    }
}

}  // namespace zarn
