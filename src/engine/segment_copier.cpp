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

// Moves count bytes of a segment's data on the job thread, through the job's buffer, the
// rest as the platform moves data best. Neither file's position is used, so no call goes
// to setting it.
std::uint64_t moveBytes(TransferRun& run, File& from, std::uint64_t fromAt, File& to,
                        std::uint64_t toAt, std::uint64_t count, std::uint64_t dataPosition,
                        std::uint64_t scrambledEnd) {
    JobContext& context = run.context;
    const std::span<std::uint8_t> buffer = transferBuffer(context.job);
    // Past the scrambled start the key is not read, so an empty one will do.
    const KeyStream key =
        dataPosition < scrambledEnd ? keyStreamOf(context.job.keyText) : KeyStream{};
    return moveSegmentData(
        {from, fromAt}, {to, toAt}, count, {dataPosition, scrambledEnd, key}, buffer,
        [&](std::uint64_t restFrom, std::uint64_t restTo, std::uint64_t rest) {
            return context.platform.moveDataAt(from, restFrom, to, restTo, rest, buffer);
        });
}

}  // namespace

std::uint64_t moveSegmentData(const FileAt& from, const FileAt& to, std::uint64_t count,
                              const Unscrambling& unscrambling, std::span<std::uint8_t> buffer,
                              const MoveRest& moveRest) {
    std::uint64_t moved = 0;
    const std::uint64_t dataPosition = unscrambling.dataPosition;
    const std::uint64_t scrambledEnd = unscrambling.scrambledEnd;
    if (dataPosition < scrambledEnd) {
        // With count 4096, dataPosition 0 and scrambledEnd 1439, 1439 bytes go through memory and
        // 2657 are left for moveRest. The check above keeps the subtraction from wrapping.
        const std::uint64_t inMemory = std::min(count, scrambledEnd - dataPosition);
        while (moved < inMemory) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inMemory - moved));
            // An empty buffer would loop forever; the short count makes it a failure instead.
            if (piece == 0) return moved;
            const std::span<std::uint8_t> bytes = buffer.first(piece);
            // Only pieces both read and written in full are counted, so a partly written piece is
            // left out of the result.
            if (from.file.readAt(from.at + moved, bytes) != piece) return moved;
            scrambleInMemory(bytes, dataPosition + moved, scrambledEnd, unscrambling.key);
            if (to.file.writeAt(to.at + moved, bytes) != piece) return moved;
            moved += piece;
        }
    }
    if (moved < count) moved += moveRest(from.at + moved, to.at + moved, count - moved);
    return moved;
}

// number counts from 1. Segment 3 of 4 with percentPerSegment 25 gives 2 * 100 / 4 + 25 = 75, so
// phase 175. The product is taken in 64 bits so that a large count cannot overflow, and the cap
// keeps the phase at 199 or below.
std::uint32_t joinPhase(const JobRecord& job, std::uint32_t segmentCount, std::uint32_t number) {
    const std::uint32_t base =
        segmentCount == 0
            ? 0
            : static_cast<std::uint32_t>(std::uint64_t{number - 1} * 100 / segmentCount);
    return 100 + std::min<std::uint32_t>(base + job.percentPerSegment, 99);
}

std::string transferFailure(Platform& platform, const MoveSide& from, const MoveSide& to,
                            std::uint64_t neededFromLength) {
    if (from.file.lastError() != 0) {
        // failureLine words the last system error, so the file's own code has to be put there
        // first.
        noteSystemError(from.file.lastError());
        return failureLine(platform, from.path);
    }
    if (to.file.lastError() != 0) {
        noteSystemError(to.file.lastError());
        return failureLine(platform, to.path);
    }
    // A code left by some other call would win over the fallback texts below.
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
    if (!segmentFile) {
        reportWriteError(context, failureLine(context.platform, run.segmentFilePath));
    }
    const std::uint64_t byteCount = span.byteCount;
    if (byteCount == 0) return;

    File& from = *segmentFile;
    File& to = wholeFile;
    const std::uint32_t phase = joinPhase(job, run.segmentCount, job.currentSegment);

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
        // A large segment takes seconds: a stop asked meanwhile is seen between pieces.
        if (isAbandoned(job)) return;
        job.setPhase(phase);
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
