#include "engine/split_segments.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "engine/prompts.h"
#include "engine/segment_format.h"
#include "engine/segment_move.h"
#include "engine/segment_pool.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "persist/settings_record.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

// The buffer of each pool thread. Measured on tmpfs and ext4 with 1 GiB splits: 256 KiB
// to 1 MiB move at the same speed once clear of 4K aliasing, smaller ones pay more
// system calls, larger ones only cost memory.
constexpr std::size_t kPoolBufferBytes = std::size_t{1} << 20;

// A pool thread that feeds the volumes hashes every byte it moves (the MD5 lanes, the
// CRC-32, the sum), several times the work of the move alone, so such a pool takes a thread
// for every processor, up to this many (their buffers: 16 MiB).
constexpr unsigned kMostFedThreads = 16;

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

// How many bytes a segment moved on the job thread moves between two steps of the
// progress: WorkBuffer-sized chunks, several at a time where they are smaller than the
// transfer buffer (they all show the same progress, and each still has to get through
// whole). A WorkBuffer of no usable size moves the segment in one.
std::uint64_t jobThreadStep(const JobRecord& job) {
    const std::uint64_t chunk = job.workBufferSize;
    if (chunk == 0) return 0;
    return chunk >= kTransferBufferLimit ? chunk : chunk * (kTransferBufferLimit / chunk);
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

// The cutting of one split: the job thread's side of it, segment after segment.
class SegmentCutter {
public:
    SegmentCutter(TransferRun& run, SegmentPool& pool, const MovePlace& place,
                  const GroupPlan& plan)
        : run_(run), pool_(pool), place_(place), plan_(plan) {}

    // Announces segment `number`, asks its questions and creates its file (segment 1 of
    // a Program set comes in `pending`, its header written). False when the job was
    // abandoned or refused there, or the segment could not be had, its failure noted.
    bool claim(std::uint32_t number, std::unique_ptr<File>& pending) {
        JobContext& context = run_.context;
        JobRecord& job = context.job;
        if (!pool_.waitForRoom(number)) return false;
        job.currentSegment = number;
        showStatus(run_.display, "Zarning File " + unsignedDecimalText(number));
        if (job.promptPerSegment && number != 1) askMediaReady(context, "");
        if (isAbandoned(job)) return false;
        if (batchFile() || number >= 2) {
            const std::string path = segmentPath(run_.segmentPathBase, number);
            const Creation created = createSegmentFile(run_, path, pending);
            if (created == Creation::Stopped) return false;
            // Until its last byte is in, a failure or an interrupt takes it away again.
            if (created == Creation::Created) context.platform.noteUnfinishedFile(path);
        }
        if (pending) return true;
        pool_.noteFailure(number, failureLine(context.platform, run_.segmentFilePath));
        return false;
    }

    // Adds a claimed segment to the group being gathered, which goes to the pool once it
    // is full or holds the last segment.
    void add(SegmentMove move, bool last) {
        const std::uint32_t number = move.number;
        // Segment 1 kept open changes at the end, and its own header is not known here:
        // the volumes read it once it is final.
        move.fed = place_.feed != nullptr && !move.kept && move.dataAt == place_.head.size() &&
                   place_.feed->begin(number - 1, move.dataAt + move.count);
        group_.push_back(std::move(move));
        if (group_.size() == plan_.sizeOf(groupsHandedOver_) || last) handOver();
    }

    // Segments created for a group that was not full yet move too: an abandoned job
    // leaves the segments before the one it stopped at complete.
    void handOver() {
        if (group_.empty()) return;
        const std::uint32_t first = group_.front().number;
        pool_.handOver(first, [&place = place_,
                               group = std::move(group_)](std::span<std::uint8_t> buffer) mutable {
            return moveSegments(place, group, buffer);
        });
        group_.clear();
        ++groupsHandedOver_;
    }

private:
    [[nodiscard]] bool batchFile() const {
        return run_.context.settings.rebuildMethod == RebuildMethod::BatchFile;
    }

    TransferRun& run_;
    SegmentPool& pool_;
    const MovePlace& place_;
    const GroupPlan plan_;
    std::vector<SegmentMove> group_;
    std::uint32_t groupsHandedOver_ = 0;
};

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
                       const SegmentCut& cut, const SegmentClosed& closed,
                       recovery::LaneFeed* feed) {
    JobContext& context = run.context;
    JobRecord& job = context.job;
    const bool batchFile = context.settings.rebuildMethod == RebuildMethod::BatchFile;
    const KeyStream key = keyStreamOf(job.encrypt ? job.keyText : std::string_view());
    SegmentPool pool(
        context.platform,
        splitThreadsFor(context, std::thread::hardware_concurrency(), feed != nullptr),
        kPoolBufferBytes, [&run](std::uint32_t number) { showMoving(run, number); },
        transferBuffer(job));
    // On the job thread nothing is fed: its buffer may be too small to share among
    // files, and the volumes read each segment once it is closed instead.
    const bool threads = pool.threadCount() > 0;
    if (!threads) feed = nullptr;
    static const auto header = continuationHeader();
    const MovePlace place{.platform = context.platform,
                          .progress = job.progress,
                          .key = key,
                          .pool = pool,
                          .sourcePath = run.wholeFilePath,
                          .sourceLength = job.fileSize,
                          .closed = closed,
                          .feed = feed,
                          .head = batchFile ? std::span<const std::uint8_t>() : header,
                          .step = threads ? 0 : jobThreadStep(job),
                          .stop = &job.stopRequested};
    const GroupPlan plan = groupPlanFor(job.segmentCount, pool.threadCount(),
                                        feed != nullptr ? feed->filesTogether() : 1);
    pool.setTaskSegments(plan.largest());
    SegmentCutter cutter(run, pool, place, plan);

    std::unique_ptr<File> pending = std::move(first);
    std::uint64_t sourceAt = 0;
    while (sourceAt < job.fileSize && cutter.claim(job.currentSegment + 1, pending)) {
        const std::uint32_t number = job.currentSegment;
        SegmentMove move{.number = number,
                         .source = &source,
                         .sourceAt = sourceAt,
                         .segment = std::shared_ptr<File>(std::move(pending)),
                         .segmentPath = run.segmentFilePath,
                         .dataAt = job.dataOffset,
                         .count = std::min(cut.segmentBytes, job.fileSize - sourceAt),
                         .header = number >= 2 && !batchFile,
                         .kept = number == 1 && cut.keptFirst != nullptr};
        move.scrambledEnd = job.encrypt ? scrambledLength(cut.scrambledKB, move.count) : 0;
        if (move.kept) *cut.keptFirst = move.segment;
        sourceAt += move.count;
        if (!batchFile) job.dataOffset = kLaterSegmentDataOffset;
        cutter.add(std::move(move), sourceAt >= job.fileSize);
    }
    cutter.handOver();
    finishMoves(context, pool, run.segmentFilePath);
    // The oldest unfinished segment is the one shown; a later one can finish before it,
    // so once all are in the last one is shown.
    if (!isAbandoned(job)) job.progress.segment.store(job.currentSegment);
    // A source of no bytes moved none: segment 1 is still the one open.
    if (cut.keptFirst != nullptr && !*cut.keptFirst && pending) *cut.keptFirst = std::move(pending);
}

}  // namespace zarn
