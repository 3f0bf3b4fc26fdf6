#include "engine/segment_pool.h"

#include <algorithm>
#include <chrono>

#include "engine/prompts.h"
#include "engine/worker_steps.h"

namespace zarn {

namespace {

// Every buffer of the pool together stays within this, beside the job's own buffer of a
// few MiB, so that the whole job keeps below 64 MiB of memory.
constexpr std::size_t kPoolMemoryLimit = std::size_t{48} << 20;
constexpr unsigned kMostThreads = 8;

}  // namespace

unsigned segmentPoolThreads(unsigned processors, std::size_t bufferBytes) {
    const std::size_t byMemory = bufferBytes == 0 ? kMostThreads : kPoolMemoryLimit / bufferBytes;
    const unsigned wanted = std::max(processors, 1u);
    return static_cast<unsigned>(
        std::min<std::size_t>({wanted, kMostThreads, std::max<std::size_t>(byMemory, 1)}));
}

std::uint32_t segmentPoolWindow(unsigned threads) {
    return 3 * threads + 1;
}

SegmentPool::SegmentPool(Platform& platform, unsigned threads, std::size_t bufferBytes,
                         OnOldest onOldest, std::span<std::uint8_t> inlineBuffer)
    : onOldest_(std::move(onOldest)), inlineBuffer_(inlineBuffer) {
    for (unsigned i = 0; i < threads; ++i) {
        ZeroedMemory buffer = platform.allocateZeroed(bufferBytes);
        if (!buffer) break;
        const std::span<std::uint8_t> bytes(buffer.get(), bufferBytes);
        // Where no thread can be had the task would only run once waited for: the pool
        // then stays smaller, down to none, and the caller moves the segments itself.
        std::future<void> worker = std::async(std::launch::async | std::launch::deferred,
                                              [this, bytes] { runWorker(bytes); });
        if (worker.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) break;
        buffers_.push_back(std::move(buffer));
        workers_.push_back(std::move(worker));
    }
}

SegmentPool::~SegmentPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workQueued_.notify_all();
    for (std::future<void>& worker : workers_)
        worker.wait();
}

bool SegmentPool::waitForRoom(std::uint32_t number) {
    std::unique_lock lock(mutex_);
    // Tasks of a group of segments keep room for one group a thread past the oldest
    // one: each group holds many files open already.
    const std::uint32_t window =
        taskSegments_ > 1 ? (threadCount() + 1) * taskSegments_ : segmentPoolWindow(threadCount());
    segmentDone_.wait(lock, [&] {
        const std::uint32_t oldest =
            unfinished_.empty() ? lastHandedOver_ + 1 : unfinished_.front();
        return failed_ || number < oldest + window;
    });
    return !failed_;
}

void SegmentPool::handOver(std::uint32_t number, Move move) {
    std::unique_lock lock(mutex_);
    unfinished_.push_back(number);
    lastHandedOver_ = number;
    if (unfinished_.size() == 1) show(number);
    if (workers_.empty()) {
        const bool skip = failed_;
        lock.unlock();
        const bool moved = !skip && move(inlineBuffer_);
        move = nullptr;
        lock.lock();
        markDone(number, moved);
        return;
    }
    queue_.push_back(Task{number, std::move(move)});
    lock.unlock();
    workQueued_.notify_one();
}

void SegmentPool::noteFailure(std::uint32_t number, std::string line) {
    const std::lock_guard lock(mutex_);
    if (number >= failedNumber_) return;
    failedNumber_ = number;
    failure_ = std::move(line);
}

std::optional<std::string> SegmentPool::failure() {
    const std::lock_guard lock(mutex_);
    if (failedNumber_ == kNoFailure) return std::nullopt;
    return failure_;
}

void finishMoves(JobContext& context, SegmentPool& pool, const std::string& unnamedPath) {
    const bool moved = pool.finish();
    std::optional<std::string> line = pool.failure();
    // A move that ended at a stop request noted nothing: the job ends as a stop.
    if (!line && !moved && isAbandoned(context.job)) return;
    if (!line && !moved) {
        clearSystemError();
        line = failureLine(context.platform, unnamedPath);
    }
    if (line) reportWriteError(context, *line);
}

bool SegmentPool::finish() {
    std::unique_lock lock(mutex_);
    segmentDone_.wait(lock, [&] { return unfinished_.empty(); });
    return !failed_;
}

void SegmentPool::runWorker(std::span<std::uint8_t> buffer) {
    std::unique_lock lock(mutex_);
    while (true) {
        workQueued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        // After a failure the job ends with its notice: what is still queued need not move.
        const bool skip = failed_;
        lock.unlock();
        const bool moved = !skip && task.move(buffer);
        task.move = nullptr;  // closes the segment's file here, off the job's thread
        lock.lock();
        markDone(task.number, moved);
    }
}

void SegmentPool::markDone(std::uint32_t number, bool moved) {
    unfinished_.erase(std::find(unfinished_.begin(), unfinished_.end(), number));
    if (!moved) failed_ = true;
    show(unfinished_.empty() ? lastHandedOver_ : unfinished_.front());
    // Only the job thread waits for a segment to finish.
    segmentDone_.notify_one();
}

void SegmentPool::show(std::uint32_t number) {
    if (number == shown_) return;
    shown_ = number;
    if (onOldest_) onOldest_(number);
}

}  // namespace zarn
