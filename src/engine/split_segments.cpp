#include "engine/split_segments.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_format.h"
#include "engine/segment_pool.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "persist/settings_record.h"
#include "recovery/md5_lanes.h"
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
    std::string segmentPath;
    std::uint64_t dataAt = 0;
    std::uint64_t count = 0;
    std::uint64_t scrambledEnd = 0;
    // The continuation header goes in first, on the thread that moves the segment, so
    // that the job thread's work per segment is only its look, its question and its
    // create: on tmpfs at 512 KB that thread's pace is the split's.
    bool header = false;
};

// The continuation header of a later segment of a Program set, at its start. False, with
// the line that names the segment and why in failure, when it did not get in.
bool writeHeader(Platform& platform, const SegmentMove& move, std::string& failure) {
    if (!move.header) return true;
    const auto header = continuationHeader();
    if (move.segment->writeAt(0, header) == header.size()) return true;
    noteSystemError(move.segment->lastError());
    failure = failureLine(platform, move.segmentPath);
    return false;
}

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

// With the recovery volumes' feed a pool thread moves several segments side by side
// through its buffer, a chunk of each in turn, so that their hashes run together in the
// lanes of the MD5 while the chunks are in the cache; the second read of every segment
// that hashing it afterwards would take goes. Chunks of 128 KiB: eight of them fill the
// thread's buffer.
constexpr std::size_t kFedChunkBytes = std::size_t{128} << 10;

// A pool thread that feeds the volumes hashes every byte it moves (the MD5 lanes, the
// CRC-32, the sum), several times the work of the move alone, so such a pool takes a thread
// for every processor, up to this many (their buffers: 16 MiB).
constexpr unsigned kMostFedThreads = 16;

// One segment of such a group, fed when its every byte is hashed on the way (a segment 1
// kept open changes later and is read once final).
struct GroupMove {
    std::uint32_t number = 0;
    SegmentMove move;
    bool fed = false;
    bool kept = false;
    std::uint64_t moved = 0;
};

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

// The failure the job reports once what is in flight has stopped: of the segments that
// failed, the earliest, whichever thread found it first.
class FirstFailure {
public:
    void note(std::uint32_t number, std::string line) {
        const std::lock_guard lock(mutex_);
        if (number >= number_) return;
        number_ = number;
        line_ = std::move(line);
    }
    [[nodiscard]] std::optional<std::string> line() {
        const std::lock_guard lock(mutex_);
        if (number_ == kNone) return std::nullopt;
        return line_;
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::mutex mutex_;
    std::uint32_t number_ = kNone;
    std::string line_;
};

// The line that names the side of a segment's move that failed, made on the thread that
// saw the failure, where its system error is.
std::string moveFailure(Platform& platform, const std::string& sourcePath, const SegmentMove& move,
                        std::uint64_t sourceLength) {
    return transferFailure(platform, {*move.source, sourcePath}, {*move.segment, move.segmentPath},
                           sourceLength);
}

// What the moves of a group share: where they tell how they went.
struct GroupPlace {
    Platform& platform;
    JobProgress& progress;
    const KeyStream& key;
    FirstFailure& failure;
    const std::string& sourcePath;
    std::uint64_t sourceLength;
    const SegmentClosed& closed;
    recovery::LaneFeed& feed;
    // The bytes a fed segment's file begins with, written before its data.
    std::span<const std::uint8_t> head;
};

// A segment whose every byte is in: from here on a failure leaves it be. It is closed
// before it is told, so that a reader may open it on any system.
void finishSegment(const GroupPlace& place, GroupMove& one) {
    if (one.fed) place.feed.end(one.number - 1, true);
    place.platform.noteFinishedFile(one.move.segmentPath);
    one.move.segment.reset();
    if (place.closed && !one.kept) place.closed(one.number);
}

// The next chunk of a fed segment through the buffer: read, scrambled where it must be,
// written.
bool moveChunk(const GroupPlace& place, const GroupMove& one, std::span<std::uint8_t> bytes) {
    const SegmentMove& move = one.move;
    if (move.source->readAt(move.sourceAt + one.moved, bytes) != bytes.size()) return false;
    scrambleInMemory(bytes, one.moved, move.scrambledEnd, place.key);
    return move.segment->writeAt(move.dataAt + one.moved, bytes) == bytes.size();
}

// Moves a group of segments, the fed ones side by side through the buffer, a chunk of
// each in turn, hashing those chunks together; each segment is finished as soon as it is
// in. False at the first byte that did not get through, its failure noted.
bool moveGroup(const GroupPlace& place, std::vector<GroupMove>& group,
               std::span<std::uint8_t> buffer) {
    clearSystemError();
    std::size_t fed = 0;
    for (GroupMove& one : group) {
        std::string line;
        if (!writeHeader(place.platform, one.move, line)) {
            place.failure.note(one.number, std::move(line));
            return false;
        }
        if (one.fed) {
            ++fed;
            const recovery::LaneFeed::Chunk head{one.number - 1, place.head};
            place.feed.hashTogether({&head, 1});
            continue;
        }
        if (movePart(place.platform, one.move, place.key, 0, one.move.count, buffer) !=
            one.move.count) {
            place.failure.note(one.number, moveFailure(place.platform, place.sourcePath, one.move,
                                                       place.sourceLength));
            return false;
        }
        one.moved = one.move.count;
        place.progress.bytesMoved.fetch_add(one.move.count);
        finishSegment(place, one);
    }
    const std::size_t chunk =
        std::min(kFedChunkBytes, buffer.size() / std::max<std::size_t>(fed, 1));
    std::vector<recovery::LaneFeed::Chunk> chunks;
    for (;;) {
        chunks.clear();
        std::size_t lane = 0;
        for (GroupMove& one : group) {
            if (!one.fed || one.moved == one.move.count) continue;
            const std::span<std::uint8_t> bytes =
                buffer.subspan(lane++ * chunk, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                   chunk, one.move.count - one.moved)));
            if (!moveChunk(place, one, bytes)) {
                place.failure.note(one.number, moveFailure(place.platform, place.sourcePath,
                                                           one.move, place.sourceLength));
                return false;
            }
            chunks.push_back({one.number - 1, bytes});
            one.moved += bytes.size();
            // The segments of a group end together: the bar moves with every chunk.
            place.progress.bytesMoved.fetch_add(bytes.size());
        }
        if (chunks.empty()) return true;
        place.feed.hashTogether(chunks);
        for (GroupMove& one : group) {
            if (one.fed && one.move.segment && one.moved == one.move.count) {
                finishSegment(place, one);
            }
        }
    }
}

// How the segments of a split fall into the groups of the feed: as many groups as the
// threads take in whole rounds of no more than eight segments each, the segments spread
// over them as evenly as they go, so that no thread is left with a last group alone
// while the others wait.
struct GroupPlan {
    std::uint32_t segments = 0;
    std::uint32_t groups = 1;

    [[nodiscard]] std::uint32_t largest() const { return (segments + groups - 1) / groups; }
    [[nodiscard]] std::uint32_t sizeOf(std::uint32_t group) const {
        return std::max(segments / groups + (group < segments % groups ? 1u : 0u), 1u);
    }
};

GroupPlan groupPlanFor(std::uint32_t segments, unsigned threads) {
    const std::uint64_t perRound = std::max(threads, 1u);
    const std::uint64_t lanes = recovery::kMd5Lanes;
    const std::uint64_t rounds =
        std::max<std::uint64_t>(1, (segments + perRound * lanes - 1) / (perRound * lanes));
    const std::uint64_t groups =
        std::clamp<std::uint64_t>(perRound * rounds, 1, std::max(segments, 1u));
    return {segments, static_cast<std::uint32_t>(groups)};
}

enum class Creation { Created, Stopped, Failed };

// Creates the file of a segment. A new name is created at once, in one call that is
// also the look at it: what does not exist yet can be neither the source nor a file to
// ask about, and the create never replaces anything. Only where something is at the
// name does the look come first: the source refused, the question about a file there,
// then the replacing create. A failure with nothing at the name is reported as it is.
// Stopped when the job was abandoned or refused.
Creation createSegmentFile(TransferRun& run, const std::string& path,
                           std::unique_ptr<File>& segmentFile) {
    JobContext& context = run.context;
    Platform& platform = context.platform;
    run.segmentFilePath = path;
    clearSystemError();
    segmentFile = platform.createNewFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (segmentFile) return Creation::Created;
    const int code = lastSystemError();
    if (!platform.fileExists(path) && !platform.attributesOf(path)) {
        noteSystemError(code);
        return Creation::Failed;
    }
    if (!mayCreate(context, path, run.sourceIdentity)) return Creation::Stopped;
    clearSystemError();
    segmentFile = platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    return segmentFile ? Creation::Created : Creation::Failed;
}

// Creates the next segment file of a split and notes it unfinished. Stopped when the job
// was abandoned or refused; Failed with the line that says why in failure.
Creation createNextSegment(TransferRun& run, std::unique_ptr<File>& segmentFile,
                           std::string& failure) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, job.currentSegment);
    const Creation created = createSegmentFile(run, path, segmentFile);
    if (created == Creation::Stopped) return created;
    if (created == Creation::Failed) {
        failure = failureLine(context.platform, path);
        return Creation::Failed;
    }
    // Until its last byte is in, a failure or an interrupt takes the segment away again.
    context.platform.noteUnfinishedFile(path);
    return Creation::Created;
}

}  // namespace

unsigned splitThreadsFor(const JobContext& context, unsigned processors, bool fed) {
    // Strictly one medium, one segment at a time: the question for the next comes once
    // the last is complete.
    if (context.job.promptPerSegment) return 0;
    if (context.options.splitThreads) return *context.options.splitThreads;
    if (fed) return std::clamp(processors, 1u, kMostFedThreads);
    return segmentPoolThreads(processors, kPoolBufferBytes);
}

void splitIntoSegments(TransferRun& run, File& source, std::unique_ptr<File> first,
                       std::uint64_t segmentBytes, std::uint32_t scrambledKB,
                       std::shared_ptr<File>* keptFirst, const SegmentClosed& closed,
                       recovery::LaneFeed* feed) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    const bool batchFile = context.settings.rebuildMethod == RebuildMethod::BatchFile;
    const KeyStream key = keyStreamOf(job.encrypt ? job.keyText : std::string_view());
    SegmentPool pool(context.platform,
                     splitThreadsFor(context, std::thread::hardware_concurrency(), feed != nullptr),
                     kPoolBufferBytes, [&run](std::uint32_t number) { showMoving(run, number); });

    std::unique_ptr<File> pending = std::move(first);
    std::uint64_t sourceAt = 0;
    FirstFailure failure;

    // With the feed the pool's threads take the segments in groups (see moveGroup).
    static const auto header = continuationHeader();
    std::optional<GroupPlace> place;
    const GroupPlan plan = groupPlanFor(job.segmentCount, pool.threadCount());
    std::uint32_t groupsHandedOver = 0;
    if (feed != nullptr && pool.threadCount() > 0) {
        place.emplace(GroupPlace{
            platform, job.progress, key, failure, run.wholeFilePath, job.fileSize, closed, *feed,
            batchFile ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(header)});
        pool.setTaskSegments(plan.largest());
    }
    std::vector<GroupMove> group;
    const auto handOverGroup = [&] {
        const std::uint32_t firstNumber = group.front().number;
        pool.handOver(firstNumber, [&place = *place, group = std::move(group)](
                                       std::span<std::uint8_t> buffer) mutable {
            return moveGroup(place, group, buffer);
        });
        group.clear();
        ++groupsHandedOver;
    };
    while (sourceAt < job.fileSize) {
        const std::uint32_t number = job.currentSegment + 1;
        if (pool.threadCount() > 0 && !pool.waitForRoom(number)) break;
        job.currentSegment = number;
        showStatus(run.display, "Zarning File " + unsignedDecimalText(number));
        if (job.promptPerSegment && number != 1) askMediaReady(context, "");
        if (isAbandoned(job)) break;
        const bool createdHere = batchFile || number >= 2;
        if (createdHere) {
            std::string line;
            const Creation created = createNextSegment(run, pending, line);
            if (created == Creation::Failed) failure.note(number, std::move(line));
            if (created != Creation::Created) break;
        }
        if (!pending) {
            failure.note(number, failureLine(platform, run.segmentFilePath));
            break;
        }

        SegmentMove move;
        move.source = &source;
        move.sourceAt = sourceAt;
        move.segment = std::shared_ptr<File>(std::move(pending));
        move.segmentPath = run.segmentFilePath;
        move.dataAt = job.dataOffset;
        move.count = std::min(segmentBytes, job.fileSize - sourceAt);
        move.scrambledEnd = job.encrypt ? scrambledLength(scrambledKB, move.count) : 0;
        move.header = createdHere && !batchFile;
        const bool kept = number == 1 && keptFirst != nullptr;
        if (kept) *keptFirst = move.segment;
        sourceAt += move.count;
        if (!batchFile) job.dataOffset = kLaterSegmentDataOffset;

        if (pool.threadCount() == 0) {
            showMoving(run, number);
            std::string line;
            if (!writeHeader(platform, move, line)) {
                failure.note(number, std::move(line));
                break;
            }
            clearSystemError();
            if (!moveInChunks(run, move, key)) {
                failure.note(number, moveFailure(platform, run.wholeFilePath, move, job.fileSize));
                break;
            }
            platform.noteFinishedFile(move.segmentPath);
            move.segment.reset();
            if (closed && !kept) closed(number);
            continue;
        }
        if (place) {
            // Segment 1 kept open changes at the end, and its own header is not known
            // here: the volumes read it once it is final.
            const bool fed = !kept && move.dataAt == place->head.size() &&
                             feed->begin(number - 1, move.dataAt + move.count);
            group.push_back({number, std::move(move), fed, kept, 0});
            if (group.size() == plan.sizeOf(groupsHandedOver) || sourceAt >= job.fileSize) {
                handOverGroup();
            }
            continue;
        }
        JobProgress& progress = job.progress;
        const std::string& sourcePath = run.wholeFilePath;
        const std::uint64_t sourceLength = job.fileSize;
        pool.handOver(
            number, [&platform, &progress, &key, &failure, &sourcePath, &closed, sourceLength,
                     number, kept, move = std::move(move)](std::span<std::uint8_t> buffer) mutable {
                std::string line;
                if (!writeHeader(platform, move, line)) {
                    failure.note(number, std::move(line));
                    return false;
                }
                clearSystemError();
                if (movePart(platform, move, key, 0, move.count, buffer) != move.count) {
                    failure.note(number, moveFailure(platform, sourcePath, move, sourceLength));
                    return false;
                }
                // Every byte of this segment is in: from here on a failure leaves it be.
                platform.noteFinishedFile(move.segmentPath);
                progress.bytesMoved.fetch_add(move.count);
                // Closed before it is told, so that a reader may open it on any system.
                move.segment.reset();
                if (closed && !kept) closed(number);
                return true;
            });
    }
    // Segments created for a group that was not full yet move too: an abandoned job
    // leaves the segments before the one it stopped at complete.
    if (!group.empty()) handOverGroup();
    // What is in flight finishes first, so that a failure's notice is the job's last word
    // and an abandoned job leaves the segments before it complete.
    const bool moved = pool.finish();
    std::optional<std::string> line = failure.line();
    // A pool that failed has noted why; this only covers a failure nobody could name.
    if (!line && !moved) {
        clearSystemError();
        line = failureLine(platform, run.segmentFilePath);
    }
    if (line) reportWriteError(context, *line);
    // The oldest unfinished segment is the one shown; a later one can finish before it,
    // so once all are in the last one is shown.
    if (!isAbandoned(job)) job.progress.segment.store(job.currentSegment);
    // A source of no bytes moved none: segment 1 is still the one open.
    if (keptFirst != nullptr && !*keptFirst && pending) *keptFirst = std::move(pending);
}

}  // namespace zarn
