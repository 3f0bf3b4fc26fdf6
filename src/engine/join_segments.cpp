#include "engine/join_segments.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine/segment_pool.h"
#include "engine/worker_steps.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

// The buffer of each writer: every byte it moves goes through it.
constexpr std::size_t kPoolBufferBytes = std::size_t{1} << 20;
// What one pool thread moves at a time: a segment of 100 MB is shared out among the
// threads instead of left to one, and small segments go several to a piece, so that the
// threads seldom wait for the job thread to hand them work. The trailing hash follows
// the first pieces while later ones move. With eight threads on tmpfs, 1 GiB of
// 100000 KB segments moved in 0.24-0.30 s in pieces of 4 to 16 MiB, in 0.31-0.36 s a
// segment each.
constexpr std::uint64_t kJoinPiece = std::uint64_t{8} << 20;
// How many writers a join takes with reads and writes at positions, at the most and at
// the least for a pool to be worth it. Joins of 1 GiB on ext4 from 512 KB segments, the
// room reserved first, took 0.21 s with one writer, 0.13 s with two, 0.14 s with four
// and 0.16 s with eight, which only wait for the file's lock (one move after the other
// without the reservation: 0.29 s).
constexpr unsigned kMostJoinWriters = 4;
constexpr unsigned kFewestJoinWriters = 2;
// Into views of the file the kernel's reads take no lock of the file's, but every page
// they fault in is added to the file's page cache under one lock, which each writer
// waits for on nearly every page once several fault at once. On tmpfs, joins of 1 GiB
// (median of 15-21 rounds, loaded machine; 512 KB and 100000 KB segments) took 0.25 and
// 0.24 s with five writers, 0.26 s with six, 0.28 and 0.26 s with four and 0.29 and
// 0.26-0.28 s with eight, which spent twice the processor time of four waiting for that
// lock. Where the pages are huge ones (a tmpfs mounted so) the writers seldom meet there,
// and eight took 0.03-0.08 s, no longer than the split of the same set. Two writers into
// views took as long as one move after the other.
constexpr unsigned kMostViewWriters = 5;
constexpr unsigned kFewestViewWriters = 3;

// Moves count bytes from one file's offset to the other's through buffer, with reads
// and writes at their positions; returns the bytes moved.
std::uint64_t copyAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                     std::uint64_t count, std::span<std::uint8_t> buffer) {
    std::uint64_t moved = 0;
    while (moved < count && !buffer.empty()) {
        const std::span<std::uint8_t> bytes = buffer.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - moved)));
        const std::size_t got = from.readAt(fromAt + moved, bytes);
        const std::size_t put = to.writeAt(toAt + moved, bytes.first(got));
        moved += put;
        if (got != bytes.size() || put != got) break;
    }
    return moved;
}

// The room to reserve for the rebuilt file: the length the header gives, but no more
// than the set's segments beside it hold, so that a set that claims more than it has
// cannot take the disk's room. What is reserved past the file's end would stay taken
// on some file systems.
std::uint64_t reservationFor(JobContext& context) {
    const JobRecord& job = context.job;
    const std::string& base = job.segmentBasePath;
    const std::size_t cut = base.rfind(context.platform.pathSeparator());
    const std::string folder = cut == std::string::npos ? std::string(".") : base.substr(0, cut);
    std::map<std::string, std::uint64_t> lengths;
    for (FolderFile& file : context.platform.filesIn(folder)) {
        lengths.emplace(std::move(file.name), file.length);
    }
    std::uint64_t held = 0;
    for (std::uint32_t number = 1; number <= job.segmentCount && held < job.fileSize; ++number) {
        const std::string path = segmentPath(base, number);
        const auto found = lengths.find(cut == std::string::npos ? path : path.substr(cut + 1));
        const std::uint64_t header =
            number == 1 ? kFirstSegmentDataOffset : kLaterSegmentDataOffset;
        if (found != lengths.end() && found->second > header) held += found->second - header;
    }
    return std::min(held, job.fileSize);
}

// Opens a segment for reading, asking to retry while it cannot be. Null when abandoned.
std::unique_ptr<File> openSegment(JobContext& context, const std::string& path) {
    while (true) {
        std::unique_ptr<File> segment = context.platform.openForReading(path, Sharing::Exclusive);
        if (segment) return segment;
        askForSegment(context, path);
        if (isAbandoned(context.job)) return nullptr;
    }
}

// Opens the job's next segment, shows it and returns it with its path; null when
// abandoned. A segment that is not there is asked for once settle() has returned true:
// every earlier segment is in.
template <typename Settle>
std::unique_ptr<File> openNextSegment(TransferRun& run, std::string& path, Settle settle) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    ++job.currentSegment;
    path = segmentPath(job.segmentBasePath, job.currentSegment);
    showStatus(run.display, "UnZarning " + segmentFileName(job.segmentPrefix, job.currentSegment));
    std::unique_ptr<File> segment = context.platform.openForReading(path, Sharing::Exclusive);
    if (segment || !settle()) return segment;
    return openSegment(context, path);
}

// The data bytes the set gives the job's current segment, once `joined` bytes are in: a
// whole segment's worth for every one but the last, and never more than is left of the
// stated size. A segment that holds more (a file grown, or replaced by a huge one) is read
// no further than that, and the join stops there.
std::uint64_t statedDataLength(const JobRecord& job, std::uint64_t joined) {
    const std::uint64_t left = job.fileSize > joined ? job.fileSize - joined : 0;
    if (job.currentSegment >= job.segmentCount) return left;
    return std::min(left, std::uint64_t{job.segmentSizeKB} * 1024);
}

// The data of the segment at path that the join moves: all it holds, or as much as the
// set gives it, noting then why the join goes no further.
std::uint64_t dataToMove(JobContext& context, const std::string& path, std::uint64_t held,
                         std::uint64_t joined) {
    JobRecord& job = context.job;
    const std::uint64_t stated = statedDataLength(job, joined);
    if (held <= stated) return held;
    job.overlongSegmentNote = fileNamePart(path, context.platform.pathSeparator()) + " holds " +
                              std::to_string(held) + " data bytes; the set gives it " +
                              std::to_string(stated) + ".";
    return stated;
}

// Why a segment that holds less than its header cannot be joined: it is cut short, or it
// is no file at all (a link to a device, which has no length and may never end).
std::string shortSegmentLine(Platform& platform, const std::string& path) {
    const std::optional<std::uint32_t> attributes = platform.attributesOf(path);
    const bool device = attributes && (*attributes & kAttributeDevice) != 0;
    return failureLine(platform, path, device ? kNotAFileText : kEndsEarlyText);
}

std::uint64_t joinOneAtATime(TransferRun& run, File& rebuilt, TrailingFileHash* trailingHash) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    std::uint64_t rebuiltLength = 0;
    while (job.currentSegment < job.segmentCount && !isAbandoned(job)) {
        std::string path;
        std::unique_ptr<File> segment = openNextSegment(run, path, [] { return true; });
        if (!segment) break;
        clearSystemError();
        const std::uint64_t length = segment->length();
        // A segment shorter than its header holds no data to speak of: nothing of it can
        // get through.
        if (length < job.dataOffset) {
            reportWriteError(context, shortSegmentLine(context.platform, path));
        }
        run.segmentFilePath = path;
        const std::uint64_t count =
            dataToMove(context, path, length - job.dataOffset, rebuiltLength);
        copySegment(run,
                    {.segmentAt = job.dataOffset, .wholeAt = rebuiltLength, .byteCount = count},
                    rebuilt, segment);
        segment.reset();
        rebuiltLength += count;
        if (trailingHash != nullptr && !isAbandoned(job)) trailingHash->written(rebuiltLength);
        job.dataOffset = kLaterSegmentDataOffset;
        if (!job.overlongSegmentNote.empty()) break;
    }
    return rebuiltLength;
}

// The pieces of a join in flight, in the order they were handed over (numbered 1, 2, ...
// as the pool numbers them): how far the rebuilt file is in from its start, for the
// trailing hash and the segment shown. A failure is noted in the pool under the piece's
// number, so the first in that order is the one reported.
class PieceOrder {
public:
    PieceOrder(JobRecord& job, std::uint32_t segmentCount, TrailingFileHash* trailingHash)
        : job_(job), segmentCount_(segmentCount), trailingHash_(trailingHash) {}

    // Piece `number` holds data of segments `first` to `last` and ends at `end` of the
    // rebuilt file.
    void handedOver(std::uint32_t number, std::uint32_t first, std::uint32_t last,
                    std::uint64_t end) {
        const std::lock_guard lock(mutex_);
        if (pieces_.empty()) first_ = number;
        pieces_.push_back({first, last, end, false});
        if (pieces_.size() == 1) show(first);
    }

    void finished(std::uint32_t number) {
        std::optional<std::uint64_t> whole;
        {
            const std::lock_guard lock(mutex_);
            pieces_[number - first_].done = true;
            while (!pieces_.empty() && pieces_.front().done) {
                whole = pieces_.front().end;
                lastSegment_ = pieces_.front().lastSegment;
                pieces_.pop_front();
                ++first_;
            }
            if (whole) show(pieces_.empty() ? lastSegment_ : pieces_.front().firstSegment);
        }
        if (whole && trailingHash_ != nullptr) trailingHash_->written(*whole);
    }

private:
    struct Piece {
        std::uint32_t firstSegment = 0;
        std::uint32_t lastSegment = 0;
        std::uint64_t end = 0;
        bool done = false;
    };
    // The segment that the oldest piece still moving begins in, as the phase and the
    // progress show it.
    void show(std::uint32_t segment) {
        if (segment == shown_) return;
        shown_ = segment;
        job_.progress.segment.store(segment);
        job_.setPhase(joinPhase(job_, segmentCount_, segment));
    }

    JobRecord& job_;
    const std::uint32_t segmentCount_;
    TrailingFileHash* const trailingHash_;
    std::mutex mutex_;
    std::deque<Piece> pieces_;
    std::uint32_t first_ = 1;
    std::uint32_t lastSegment_ = 0;
    std::uint32_t shown_ = 0;
};

// The part of one segment's data that a piece moves.
struct PartMove {
    std::shared_ptr<File> segment;
    std::string segmentPath;
    std::uint32_t segmentNumber = 0;
    std::uint64_t segmentAt = 0;
    std::uint64_t wholeAt = 0;
    std::uint64_t count = 0;
    Unscrambling unscrambling;
    // The length the segment needs for the data the join takes from it, for the report of
    // a read that fails.
    std::uint64_t neededFromLength = 0;
};

// Gathers the parts of the segments, in order, into pieces for the pool: up to kJoinPiece
// bytes or kMostPartsPerPiece parts each.
class PieceMaker {
public:
    // target (may be null) moves the bytes into views of the rebuilt file; without it
    // they go with reads and writes at their positions.
    PieceMaker(TransferRun& run, File& rebuilt, SharedTarget* target, SegmentPool& pool,
               PieceOrder& order)
        : run_(run), rebuilt_(rebuilt), target_(target), pool_(pool), order_(order) {}

    // Adds the data of a segment; false when a failure has stopped the handing over.
    [[nodiscard]] bool add(const PartMove& part) {
        const std::uint64_t count = part.count;
        for (std::uint64_t done = 0; done < count;) {
            PartMove next = part;
            next.segmentAt += done;
            next.wholeAt += done;
            next.count = std::min(kJoinPiece - bytes_, count - done);
            next.unscrambling.dataPosition += done;
            done += next.count;
            bytes_ += next.count;
            parts_.push_back(std::move(next));
            if ((bytes_ >= kJoinPiece || parts_.size() >= kMostPartsPerPiece) && !handOver()) {
                return false;
            }
        }
        return true;
    }

    // Hands over what is gathered; false when a failure has stopped the handing over.
    [[nodiscard]] bool handOver() {
        if (parts_.empty()) return true;
        const std::uint32_t number = ++pieces_;
        if (!pool_.waitForRoom(number)) return false;
        order_.handedOver(number, parts_.front().segmentNumber, parts_.back().segmentNumber,
                          parts_.back().wholeAt + parts_.back().count);
        pool_.handOver(number,
                       [this, number, parts = std::move(parts_)](std::span<std::uint8_t> buffer) {
                           return move(number, parts, buffer);
                       });
        parts_.clear();
        bytes_ = 0;
        return true;
    }

    // The number the next piece would get, for a failure found before it.
    [[nodiscard]] std::uint32_t nextNumber() const { return pieces_ + 1; }

private:
    // At most this many segment files are held open by one piece (segments of 1 KB would
    // otherwise hold thousands).
    static constexpr std::size_t kMostPartsPerPiece = 16;

    bool move(std::uint32_t number, const std::vector<PartMove>& parts,
              std::span<std::uint8_t> buffer) {
        Platform& platform = run_.context.platform;
        for (const PartMove& part : parts) {
            File& from = *part.segment;
            clearSystemError();
            const std::uint64_t moved = moveSegmentData(
                {from, part.segmentAt}, {rebuilt_, part.wholeAt}, part.count, part.unscrambling,
                buffer, [&](std::uint64_t fromAt, std::uint64_t toAt, std::uint64_t count) {
                    return target_ != nullptr ? target_->moveInto(from, fromAt, toAt, count, buffer)
                                              : copyAt(from, fromAt, rebuilt_, toAt, count, buffer);
                });
            if (moved != part.count) {
                pool_.noteFailure(
                    number, transferFailure(platform, {from, part.segmentPath},
                                            {rebuilt_, run_.wholeFilePath}, part.neededFromLength));
                return false;
            }
            run_.context.job.progress.bytesMoved.fetch_add(part.count);
        }
        order_.finished(number);
        return true;
    }

    TransferRun& run_;
    File& rebuilt_;
    SharedTarget* target_;
    SegmentPool& pool_;
    PieceOrder& order_;
    std::vector<PartMove> parts_;
    std::uint64_t bytes_ = 0;
    std::uint32_t pieces_ = 0;
};

std::uint64_t joinAtOnce(TransferRun& run, File& rebuilt, SharedTarget* target, SegmentPool& pool,
                         TrailingFileHash* trailingHash) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    const KeyStream key = run.unscrambleSizeKB > 0 ? keyStreamOf(job.keyText) : KeyStream{};
    PieceOrder order(job, run.segmentCount, trailingHash);
    PieceMaker pieces(run, rebuilt, target, pool, order);

    std::uint64_t rebuiltLength = 0;
    bool complete = true;
    while (job.currentSegment < job.segmentCount) {
        std::string path;
        // The question about a segment that cannot be opened comes once every earlier one
        // is in, as it would one segment at a time; an earlier failure ends the job first.
        std::unique_ptr<File> opened = isAbandoned(job) ? nullptr : openNextSegment(run, path, [&] {
            return pieces.handOver() && pool.finish();
        });
        if (!opened) {
            complete = false;
            break;
        }
        clearSystemError();
        const std::uint64_t length = opened->length();
        if (length < job.dataOffset) {
            if (pieces.handOver() && pool.finish()) {
                pool.noteFailure(pieces.nextNumber(), shortSegmentLine(platform, path));
            }
            complete = false;
            break;
        }
        const std::uint64_t count =
            dataToMove(context, path, length - job.dataOffset, rebuiltLength);
        if (!pieces.add({.segment = std::shared_ptr<File>(std::move(opened)),
                         .segmentPath = path,
                         .segmentNumber = job.currentSegment,
                         .segmentAt = job.dataOffset,
                         .wholeAt = rebuiltLength,
                         .count = count,
                         .unscrambling = {0, scrambledLength(run.unscrambleSizeKB, count), key},
                         .neededFromLength = job.dataOffset + count})) {
            complete = false;
            break;
        }
        rebuiltLength += count;
        job.dataOffset = kLaterSegmentDataOffset;
        if (!job.overlongSegmentNote.empty()) break;
    }
    if (complete && !isAbandoned(job)) (void)pieces.handOver();
    finishMoves(context, pool, run.wholeFilePath);
    return rebuiltLength;
}

}  // namespace

JoinWay joinWayFor(const JobContext& context, unsigned processors, SharedViews views) {
    // One medium, one segment at a time: the question for the next comes once the last
    // is in. A set of one segment is one copy, which the kernel makes best.
    if (context.job.promptPerSegment) return {0, false};
    const bool viewsShared = views != SharedViews::none;
    if (context.options.joinThreads) return {*context.options.joinThreads, viewsShared};
    if (context.job.segmentCount < 2) return {0, false};
    const unsigned byMemory = segmentPoolThreads(processors, kPoolBufferBytes);
    if (viewsShared && byMemory >= kFewestViewWriters) {
        return {views == SharedViews::hugePages ? byMemory : std::min(byMemory, kMostViewWriters),
                true};
    }
    const unsigned writers = std::min(byMemory, kMostJoinWriters);
    return {writers >= kFewestJoinWriters ? writers : 0u, false};
}

std::uint64_t joinSegments(TransferRun& run, File& rebuilt, TrailingFileHash* trailingHash) {
    JobContext& context = run.context;
    // The whole file's room at once, where the system has it: the writes then only fill
    // it. A medium per segment has only the first segments at hand to measure.
    if (!context.job.promptPerSegment) (void)rebuilt.reserve(reservationFor(context));
    std::unique_ptr<SharedTarget> target = context.platform.shareTarget(rebuilt);
    const SharedViews views = target == nullptr       ? SharedViews::none
                              : target->inHugePages() ? SharedViews::hugePages
                                                      : SharedViews::smallPages;
    const JoinWay way = joinWayFor(context, std::thread::hardware_concurrency(), views);
    if (!way.intoViews) target.reset();
    if (way.writers > 0) {
        SegmentPool pool(context.platform, way.writers, kPoolBufferBytes, {});
        if (pool.threadCount() > 0) {
            return joinAtOnce(run, rebuilt, target.get(), pool, trailingHash);
        }
    }
    // No writers to be had: the kernel copies one segment after the other.
    return joinOneAtATime(run, rebuilt, trailingHash);
}

}  // namespace zarn
