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

// Moves count bytes that begin at dataPosition of the segment's data, from offset
// fromAt of one file to offset toAt of the other. The bytes before scrambledEnd pass
// through memory and are unscrambled there; the rest move as the platform moves data
// best. Neither file's position is used, so no call goes to setting it.
std::uint64_t moveBytes(TransferRun& run, File& from, std::uint64_t fromAt, File& to,
                        std::uint64_t toAt, std::uint64_t count, std::uint64_t dataPosition,
                        std::uint64_t scrambledEnd) {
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
            if (from.readAt(fromAt + moved, bytes) != piece) return moved;
            scrambleInMemory(bytes, dataPosition + moved, scrambledEnd, key);
            if (to.writeAt(toAt + moved, bytes) != piece) return moved;
            moved += piece;
        }
    }
    if (moved < count) {
        moved += context.platform.moveDataAt(from, fromAt + moved, to, toAt + moved, count - moved,
                                             buffer);
    }
    return moved;
}

}  // namespace

std::string transferFailure(Platform& platform, const MoveSide& from, const MoveSide& to,
                            std::uint64_t neededFromLength) {
    if (from.file.lastError() != 0) {
        noteSystemError(from.file.lastError());
        return failureLine(platform, from.path);
    }
    if (to.file.lastError() != 0) {
        noteSystemError(to.file.lastError());
        return failureLine(platform, to.path);
    }
    clearSystemError();
    if (from.file.length() < neededFromLength) {
        return failureLine(platform, from.path, kEndsEarlyText);
    }
    return failureLine(platform, to.path);
}

void copySegment(TransferRun& run, const SegmentSpan& span, File& wholeFile,
                 std::unique_ptr<File>& segmentFile) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    if (isAbandoned(job)) return;
    job.progress.segment.store(job.currentSegment);

    job.chunkSize = job.workBufferSize;
    const std::uint32_t basePercent =
        run.segmentCount == 0 ? 0
                              : static_cast<std::uint32_t>(std::uint64_t{job.currentSegment - 1} *
                                                           100 / run.segmentCount);
    if (!segmentFile) {
        reportWriteError(context, failureLine(context.platform, run.segmentFilePath));
    }
    const std::uint64_t byteCount = span.byteCount;
    if (byteCount == 0) return;

    File& from = *segmentFile;
    File& to = wholeFile;
    std::uint32_t percent = basePercent + job.percentPerSegment;
    if (percent == 100) percent = 99;

    // A WorkBuffer of no usable size would move chunks of nothing forever; the segment
    // then moves as one chunk. Chunks smaller than the transfer buffer move several at a
    // time: they all show the same progress, and each still has to get through whole.
    const std::uint64_t chunk = job.workBufferSize == 0 ? byteCount : job.workBufferSize;
    const std::uint64_t step =
        chunk >= kTransferBufferLimit ? chunk : chunk * (kTransferBufferLimit / chunk);
    const std::uint64_t scrambledEnd = scrambledLength(run.unscrambleSizeKB, byteCount);

    // A join reads each segment to its end.
    const std::uint64_t neededFromLength = span.segmentAt + byteCount;
    std::uint64_t left = byteCount;
    std::uint64_t dataPosition = 0;
    while (left > 0) {
        job.setPhase(100 + percent);
        if (left < job.chunkSize) job.chunkSize = static_cast<std::uint32_t>(left);
        const std::uint64_t count = std::min(left, step);
        clearSystemError();
        if (moveBytes(run, from, span.segmentAt + dataPosition, to, span.wholeAt + dataPosition,
                      count, dataPosition, scrambledEnd) != count) {
            reportWriteError(context, transferFailure(context.platform, {from, run.segmentFilePath},
                                                      {to, run.wholeFilePath}, neededFromLength));
        }
        job.progress.bytesMoved.fetch_add(count);
        left -= count;
        dataPosition += count;
    }
}

}  // namespace zarn
