#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/job_context.h"
#include "platform/platform.h"

namespace zarn {

// Moves the segments of a split (or the pieces of a join) on a few threads of their own,
// while the job thread claims segment after segment in order: it asks each segment's
// questions and creates its file, then hands the segment's bytes over here. Only so many
// segments past the oldest unfinished one are handed over (segmentPoolWindow, or a group
// a thread), so the job never runs far ahead of what is done; the first failure stops the
// handing over, and finish() waits for what is in flight before the job reports anything.
// A pool of no threads moves each task on the job thread as it is handed over, through
// the buffer it was given for that, so that a job that must move one segment at a time
// goes the same way as one that moves several at once.
class SegmentPool {
public:
    // One segment's move, run on a pool thread with that thread's own buffer. True when
    // every byte got through.
    using Move = std::function<bool(std::span<std::uint8_t> buffer)>;
    // Told, under no lock of the caller's, the segment to show whenever it changes: the
    // oldest unfinished one, or once none is left the last handed over (a later segment
    // can finish before an earlier one, and the last to finish is not the last in order).
    using OnOldest = std::function<void(std::uint32_t number)>;

    // Starts up to `threads` threads, each with a buffer of bufferBytes from the platform.
    // Fewer start where threads or memory cannot be had; with none (threadCount() == 0)
    // each task runs at its hand-over on the caller's thread, through inlineBuffer.
    SegmentPool(Platform& platform, unsigned threads, std::size_t bufferBytes, OnOldest onOldest,
                std::span<std::uint8_t> inlineBuffer = {});
    ~SegmentPool();
    SegmentPool(const SegmentPool&) = delete;
    SegmentPool& operator=(const SegmentPool&) = delete;

    [[nodiscard]] unsigned threadCount() const { return static_cast<unsigned>(workers_.size()); }

    // Each task moves up to `segments` segments, numbered from the one it is handed over
    // as: the window grows to as many segments. Before the first hand-over.
    void setTaskSegments(std::uint32_t segments) { taskSegments_ = std::max(segments, 1u); }

    // Waits until segment `number` may be handed over: it lies within the window of the
    // oldest unfinished segment. False when a move has failed, after which nothing more
    // is handed over.
    [[nodiscard]] bool waitForRoom(std::uint32_t number);
    // Hands segment `number` over; numbers come in order, one after the other.
    void handOver(std::uint32_t number, Move move);
    // Waits for every segment handed over. False when any of them failed.
    [[nodiscard]] bool finish();

    // Notes why task or segment `number` failed, from any thread; of all the failures
    // noted the earliest in order is the one the job reports, whichever thread found it
    // first. The job thread notes its own (a create that failed) under the number it was
    // about to hand over.
    void noteFailure(std::uint32_t number, std::string line);
    // The line of the earliest failure noted, if any.
    [[nodiscard]] std::optional<std::string> failure();

private:
    struct Task {
        std::uint32_t number = 0;
        Move move;
    };
    void runWorker(std::span<std::uint8_t> buffer);
    void markDone(std::uint32_t number, bool moved);
    void show(std::uint32_t number);

    OnOldest onOldest_;
    std::mutex mutex_;
    // Two wake-ups, so that neither side wakes the other's waiters for nothing: one
    // segment handed over wakes one idle thread, one finished wakes only the job thread.
    // A wake-up for all of them each time cost a quarter of a 512 KB split's samples.
    std::condition_variable workQueued_;
    std::condition_variable segmentDone_;
    std::deque<Task> queue_;
    // Segments handed over and not finished, by number; the oldest is the smallest.
    std::vector<std::uint32_t> unfinished_;
    std::uint32_t lastHandedOver_ = 0;
    std::uint32_t taskSegments_ = 1;
    std::uint32_t shown_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    std::uint32_t failedNumber_ = kNoFailure;
    std::string failure_;
    std::span<std::uint8_t> inlineBuffer_;
    std::vector<ZeroedMemory> buffers_;
    std::vector<std::future<void>> workers_;

    static constexpr std::uint32_t kNoFailure = 0xFFFFFFFFu;
};

// Waits for what is in flight, then ends the process with the earliest failure's notice
// (reportWriteError) when there was one: so a failure's notice is the job's last word
// and an abandoned job leaves the segments before it complete. A pool that failed has
// noted why; unnamedPath is named for a failure nobody could name. A pool whose moves
// ended at the job's stop request without a failure has nothing to report.
void finishMoves(JobContext& context, SegmentPool& pool, const std::string& unnamedPath);

// How many segments past the oldest unfinished one may be handed over to a pool of this
// many threads whose tasks move one segment each: the oldest one's file and those after
// it are open meanwhile. Three per
// thread, so that one thread held up on a segment (put off by a busy machine, slow to
// get pages) does not leave the others idle: with room for one per thread, 512 KB
// splits of 1 GiB on tmpfs on a loaded machine took 1.2-1.25 times as long.
[[nodiscard]] std::uint32_t segmentPoolWindow(unsigned threads);

// How many pool threads a split may use: one per processor, at most 8, and no more than
// the memory allows within kTransferMemoryLimit in all, each thread with bufferBytes.
[[nodiscard]] unsigned segmentPoolThreads(unsigned processors, std::size_t bufferBytes);

}  // namespace zarn
