#include "engine/split_segments.h"

#include <algorithm>
#include <thread>

#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_format.h"
#include "engine/segment_pool.h"
#include "engine/settings_record.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

// The buffer of each pool thread. Measured on tmpfs and ext4 with 1 GiB splits: 256 KiB
// to 1 MiB move at the same speed once clear of 4K aliasing, smaller ones pay more
// system calls, larger ones only cost memory.
constexpr std::size_t kPoolBufferBytes = std::size_t{1} << 20;

// One segment's share of the source: where it lies and where it goes.
struct SegmentMove {
    File* source = nullptr;
    std::uint64_t sourceAt = 0;
    std::shared_ptr<File> segment;
    std::uint64_t dataAt = 0;
    std::uint64_t count = 0;
    std::uint64_t scrambledEnd = 0;
};

// Moves part of a segment, the bytes from dataPosition on: those before scrambledEnd
// through memory, scrambled there, the rest as the platform moves data best. Returns the
// bytes moved.
std::uint64_t movePart(Platform& platform, const SegmentMove& move, const KeyStream& key,
                       std::uint64_t dataPosition, std::uint64_t count,
                       std::span<std::uint8_t> buffer) {
    std::uint64_t moved = 0;
    File& source = *move.source;
    File& segment = *move.segment;
    if (dataPosition < move.scrambledEnd) {
        const std::uint64_t inMemory = std::min(count, move.scrambledEnd - dataPosition);
        while (moved < inMemory) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inMemory - moved));
            if (piece == 0) return moved;
            const std::span<std::uint8_t> bytes = buffer.first(piece);
            const std::uint64_t at = dataPosition + moved;
            if (source.readAt(move.sourceAt + at, bytes) != piece) return moved;
            scrambleInMemory(bytes, at, move.scrambledEnd, key);
            if (segment.writeAt(move.dataAt + at, bytes) != piece) return moved;
            moved += piece;
        }
    }
    if (moved < count) {
        const std::uint64_t at = dataPosition + moved;
        moved += platform.moveDataAt(source, move.sourceAt + at, segment, move.dataAt + at,
                                     count - moved, buffer);
    }
    return moved;
}

std::uint32_t segmentPhase(const TransferRun& run, std::uint32_t number) {
    const JobRecord& job = run.context.job;
    const std::uint32_t base =
        run.segmentCount == 0
            ? 0
            : static_cast<std::uint32_t>(std::uint64_t{number - 1} * 100 / run.segmentCount);
    const std::uint32_t percent = std::min<std::uint32_t>(base + job.percentPerSegment, 99);
    return 100 + percent;
}

// The segment being moved, as the phase and the progress show it.
void showMoving(TransferRun& run, std::uint32_t number) {
    run.context.job.setPhase(segmentPhase(run, number));
    run.context.job.progress.segment.store(number);
}

// Moves a segment on the job thread in WorkBuffer-sized chunks, with the progress after
// each. A WorkBuffer of no usable size would move chunks of nothing forever; the segment
// then moves as one chunk. Chunks smaller than the transfer buffer move several at a
// time: they all show the same progress, and each still has to get through whole.
bool moveInChunks(TransferRun& run, const SegmentMove& move, const KeyStream& key) {
    JobRecord& job = run.context.job;
    const std::span<std::uint8_t> buffer = transferBuffer(job);
    job.chunkSize = job.workBufferSize;
    const std::uint64_t chunk = job.workBufferSize == 0 ? move.count : job.workBufferSize;
    const std::uint64_t step =
        chunk >= kTransferBufferLimit ? chunk : chunk * (kTransferBufferLimit / chunk);
    std::uint64_t done = 0;
    while (done < move.count) {
        job.setPhase(segmentPhase(run, job.currentSegment));
        const std::uint64_t left = move.count - done;
        if (left < job.chunkSize) job.chunkSize = static_cast<std::uint32_t>(left);
        const std::uint64_t count = std::min(left, step);
        if (movePart(run.context.platform, move, key, done, count, buffer) != count) return false;
        job.progress.bytesMoved.fetch_add(count);
        done += count;
    }
    return true;
}

enum class Creation { Created, Stopped, Failed };

// Creates the next segment file of a split, after the one look at its path that tells
// whether it would replace the source or another file, and writes its header. Stopped
// when the job was abandoned or refused.
Creation createNextSegment(TransferRun& run, std::unique_ptr<File>& segmentFile) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, job.currentSegment);
    if (!mayCreate(context, path, run.sourceIdentity)) return Creation::Stopped;
    segmentFile = context.platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (!segmentFile) return Creation::Failed;
    if (context.settings.rebuildMethod == static_cast<std::uint32_t>(RebuildMethod::Program)) {
        const auto header = continuationHeader();
        if (segmentFile->writeFrom(header) != header.size()) return Creation::Failed;
    }
    return Creation::Created;
}

}  // namespace

unsigned splitThreadsFor(const JobContext& context, unsigned processors) {
    // Strictly one medium, one segment at a time: the question for the next comes once
    // the last is complete.
    if (context.job.promptPerSegment) return 0;
    if (context.options.splitThreads) return *context.options.splitThreads;
    return segmentPoolThreads(processors, kPoolBufferBytes);
}

void splitIntoSegments(TransferRun& run, File& source, std::unique_ptr<File> first,
                       std::uint64_t segmentBytes, std::uint32_t scrambledKB,
                       std::shared_ptr<File>* keptFirst) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const bool batchFile =
        context.settings.rebuildMethod == static_cast<std::uint32_t>(RebuildMethod::BatchFile);
    const KeyStream key = keyStreamOf(job.encrypt ? job.keyText : std::string_view());
    SegmentPool pool(context.platform,
                     splitThreadsFor(context, std::thread::hardware_concurrency()),
                     kPoolBufferBytes, [&run](std::uint32_t number) { showMoving(run, number); });

    std::unique_ptr<File> pending = std::move(first);
    std::uint64_t sourceAt = 0;
    bool failed = false;
    while (sourceAt < job.fileSize) {
        const std::uint32_t number = job.currentSegment + 1;
        if (pool.threadCount() > 0 && !pool.waitForRoom(number)) break;
        job.currentSegment = number;
        showStatus(run.display, "Zarning File " + UnsignedDecimalText(number));
        if (job.promptPerSegment && number != 1) AskMediaReady(context, "");
        if (isAbandoned(job)) break;
        if (batchFile || number >= 2) {
            const Creation created = createNextSegment(run, pending);
            failed = created == Creation::Failed;
            if (created != Creation::Created) break;
        }
        if (!pending) {
            failed = true;
            break;
        }

        SegmentMove move;
        move.source = &source;
        move.sourceAt = sourceAt;
        move.segment = std::shared_ptr<File>(std::move(pending));
        move.dataAt = job.dataOffset;
        move.count = std::min(segmentBytes, job.fileSize - sourceAt);
        move.scrambledEnd = job.encrypt ? scrambledLength(scrambledKB, move.count) : 0;
        if (number == 1 && keptFirst != nullptr) *keptFirst = move.segment;
        sourceAt += move.count;
        if (!batchFile) job.dataOffset = kLaterSegmentDataOffset;

        if (pool.threadCount() == 0) {
            showMoving(run, number);
            failed = !moveInChunks(run, move, key);
            if (failed) break;
            continue;
        }
        Platform& platform = context.platform;
        JobProgress& progress = job.progress;
        pool.handOver(number, [&platform, &progress, &key, move](std::span<std::uint8_t> buffer) {
            if (movePart(platform, move, key, 0, move.count, buffer) != move.count) return false;
            progress.bytesMoved.fetch_add(move.count);
            return true;
        });
    }
    // What is in flight finishes first, so that a failure's notice is the job's last word
    // and an abandoned job leaves the segments before it complete.
    failed = !pool.finish() || failed;
    if (failed) ReportWriteError(context);
    // A source of no bytes moved none: segment 1 is still the one open.
    if (keptFirst != nullptr && !*keptFirst && pending) *keptFirst = std::move(pending);
}

}  // namespace zarn
