#include "recovery/slice_pass.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "recovery/crc32.h"
#include "recovery/gf16.h"
#include "recovery/gf16_kernels.h"
#include "recovery/md5_lanes.h"
#include "recovery/recovery_files.h"

namespace zarn::recovery {

namespace {

// A multiple of 64, so every chunk starts on a word of the format and a block of MD5, and
// small enough that a thread's chunks, one per lane, stay in the cache between hashing and
// accumulation.
constexpr std::size_t kChunkSize = 128 << 10;
constexpr std::uint64_t kFirstPart = 16384;

std::size_t stripeCount(std::uint64_t sliceSize) {
    return static_cast<std::size_t>(
        std::max<std::uint64_t>(1, (sliceSize + kChunkSize - 1) / kChunkSize));
}

}  // namespace

bool SliceSums::allocate(std::uint64_t sliceSize, std::size_t count) {
    const auto size = static_cast<std::size_t>(sliceSize);
    targets_.resize(count);
    for (SliceBytes& target : targets_) {
        target.reset(static_cast<std::uint8_t*>(std::malloc(size)));
        if (!target) return false;
        std::memset(target.get(), 0, size);
    }
    stripeLocks_ = std::make_unique<std::mutex[]>(stripeCount(sliceSize));
    return true;
}

void SliceSums::addProducts(const std::vector<std::vector<std::uint16_t>>& factors,
                            std::size_t column, std::uint64_t offset,
                            std::span<const std::uint8_t> bytes) {
    if (targets_.empty()) return;
    const std::lock_guard lock(stripeLocks_[offset / kChunkSize]);
    for (std::size_t t = 0; t < targets_.size(); ++t) {
        const std::uint16_t factor = factors[t][column];
        if (factor == 0) continue;
        multiplyAdd({targets_[t].get() + offset, bytes.size()}, bytes, factor);
    }
}

void SliceSums::addPlain(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::uint64_t stripe = offset / kChunkSize;
        const auto take = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), (stripe + 1) * kChunkSize - offset));
        {
            const std::lock_guard lock(stripeLocks_[stripe]);
            for (SliceBytes& target : targets_)
                addInto(target.get() + offset, bytes.data(), take);
        }
        offset += take;
        bytes = bytes.subspan(take);
    }
}

void SliceSums::addPlainTogether(std::uint64_t offset,
                                 std::span<const std::span<const std::uint8_t>> pieces) {
    if (pieces.empty()) return;
    // A block of the slice stays in the first-level cache while every piece goes into it.
    constexpr std::size_t kBlock = 4096;
    const std::size_t length = pieces.front().size();
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = offset + done;
        const std::uint64_t stripe = at / kChunkSize;
        const auto take = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - done, (stripe + 1) * kChunkSize - at));
        const std::lock_guard lock(stripeLocks_[stripe]);
        for (SliceBytes& target : targets_) {
            for (std::size_t block = 0; block < take; block += kBlock) {
                const std::size_t count = std::min(kBlock, take - block);
                for (const std::span<const std::uint8_t>& piece : pieces)
                    addInto(target.get() + at + block, piece.data() + done + block, count);
            }
        }
        done += take;
    }
}

// One source being read: where it is, and its hashes so far.
struct Reading {
    std::size_t index = 0;
    std::unique_ptr<File> file;
    std::uint64_t length = 0;
    std::uint64_t done = 0;
    std::uint64_t slice = 0;
    std::uint64_t inSlice = 0;
    // The chunk just read, in one of the thread's buffers.
    std::uint8_t* buffer = nullptr;
    std::size_t got = 0;
    bool failed = false;
    Md5 whole;
    Md5 first;
    Md5 sliceMd5;
    std::uint32_t crc = 0;
};

class PassRunner {
public:
    PassRunner(RecoveryFiles& files, SlicePass pass, PassProgress& progress)
        : files_(files), pass_(std::move(pass)), progress_(progress) {
        result_.hashes.resize(pass_.sources.size());
        claimed_.assign(pass_.sources.size(), false);
    }

    // Reads and hashes up to eight sources side by side, a chunk of each in turn, so that
    // their MD5s run in the lanes of one register; a source that is done makes room for the
    // next one ready. Only a thread with nothing to read waits for one.
    void runSources(std::size_t thread, std::uint8_t* buffers) {
        std::vector<Reading> readings;
        std::vector<Md5Piece> pieces;
        for (;;) {
            while (readings.size() < kMd5Lanes) {
                Taken taken = nextReady(thread, readings.size());
                if (taken.reading) {
                    readings.push_back(std::move(*taken.reading));
                } else if (!taken.index) {
                    break;
                } else if (Reading reading; open(*taken.index, reading)) {
                    readings.push_back(std::move(reading));
                }
            }
            if (readings.empty() || progress_.stopped()) break;
            pieces.clear();
            for (std::size_t i = 0; i < readings.size(); ++i)
                readings[i].buffer = buffers + i * (kChunkSize + 4);
            for (Reading& reading : readings) {
                if (!readChunk(reading)) continue;
                if (!pass_.sources[reading.index].hashed) continue;
                pieces.push_back({&reading.whole, {reading.buffer, reading.got}});
                // The whole-file hash has seen exactly the first slice when it ends, so that
                // slice takes a copy of it instead of hashing the bytes twice: a set of one
                // slice per segment is hashed once.
                if (reading.slice > 0)
                    pieces.push_back({&reading.sliceMd5, {reading.buffer, reading.got}});
            }
            updateEach(pieces);
            for (Reading& reading : readings) {
                if (!reading.failed) useChunk(reading);
            }
            std::erase_if(readings, [](const Reading& reading) {
                return reading.failed || reading.done == reading.length;
            });
            shareOut(thread, readings);
        }
        const std::lock_guard lock(queueLock_);
        held_[thread] = 0;
        queueChanged_.notify_all();
    }

    // Opens a source; false when there is nothing to read, because it failed or is empty.
    bool open(std::size_t index, Reading& reading) {
        const PassSource& source = pass_.sources[index];
        SourceHashes& hashes = result_.hashes[index];
        reading.index = index;
        reading.file = files_.openForReading(source.path);
        reading.length = source.wholeFile && reading.file ? reading.file->length() : source.length;
        hashes.length = reading.length;
        if (source.hashed) hashes.slices.assign(sliceCountOf(reading.length), {});
        if (!reading.file || !reading.file->seekTo(source.offset)) {
            hashes.readFailed = true;
            return false;
        }
        if (reading.length > 0) return true;
        if (source.hashed) {
            hashes.md5 = reading.whole.finish();
            hashes.md5First16k = reading.first.finish();
        }
        return false;
    }

    [[nodiscard]] std::uint64_t sliceCountOf(std::uint64_t length) const {
        return (length + pass_.sliceSize - 1) / pass_.sliceSize;
    }

    [[nodiscard]] std::uint64_t sliceBytesOf(const Reading& reading) const {
        return std::min(pass_.sliceSize, reading.length - reading.slice * pass_.sliceSize);
    }

    bool readChunk(Reading& reading) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(kChunkSize, sliceBytesOf(reading) - reading.inSlice));
        reading.got = reading.file->readInto({reading.buffer, want});
        if (reading.got == want) return true;
        result_.hashes[reading.index].readFailed = true;
        reading.failed = true;
        return false;
    }

    // Everything but the MD5s of the chunk just read: they were updated for every reading
    // of the thread at once.
    void useChunk(Reading& reading) {
        const PassSource& source = pass_.sources[reading.index];
        SourceHashes& hashes = result_.hashes[reading.index];
        std::uint8_t* const buffer = reading.buffer;
        const std::size_t got = reading.got;
        if (source.hashed) {
            if (reading.done < kFirstPart) {
                reading.first.update({buffer, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                  got, kFirstPart - reading.done))});
            }
            reading.crc = crc32Update(reading.crc, {buffer, got});
        }
        // A file may end on an odd byte; the words the kernels read past it are the zeros a
        // short slice is padded with.
        std::size_t padded = got;
        while (padded % 4 != 0)
            buffer[padded++] = 0;
        accumulate(source.firstColumn + reading.slice, reading.inSlice, {buffer, padded});
        reading.inSlice += got;
        reading.done += got;
        progress_.bytesDone.fetch_add(got, std::memory_order_relaxed);
        const std::uint64_t sliceBytes = sliceBytesOf(reading);
        if (reading.inSlice < sliceBytes) return;
        if (source.hashed) {
            if (reading.slice == 0) reading.sliceMd5 = reading.whole;
            const std::uint64_t padding = pass_.sliceSize - sliceBytes;
            reading.sliceMd5.updateZeros(padding);
            hashes.slices[reading.slice].crc32 = crc32UpdateZeros(reading.crc, padding);
            hashes.slices[reading.slice].md5 = reading.sliceMd5.finish();
        }
        ++reading.slice;
        reading.inSlice = 0;
        reading.crc = 0;
        reading.sliceMd5 = Md5{};
        if (reading.done == reading.length && source.hashed) {
            hashes.md5 = reading.whole.finish();
            hashes.md5First16k = reading.first.finish();
        }
    }

    // Starts the threads; they take each source as soon as it is ready.
    bool start() {
        std::size_t threadCount =
            pass_.threads != 0 ? pass_.threads : defaultPassThreads(pass_.sources.size());
        threadCount = std::max<std::size_t>(1, std::min(threadCount, pass_.sources.size()));
        if (!pass_.factors.empty()) {
            ownSums_ = pass_.sums == nullptr;
            if (ownSums_) {
                pass_.sums = std::make_shared<SliceSums>();
                if (!pass_.sums->allocate(pass_.sliceSize, pass_.factors.size())) return false;
            }
        }
        // A chunk for each lane, and room to pad an odd tail to a word.
        for (std::size_t i = 0; i < threadCount; ++i) {
            buffers_.emplace_back(new (std::nothrow) std::uint8_t[kMd5Lanes * (kChunkSize + 4)]);
            if (!buffers_.back()) return false;
        }
        held_.assign(threadCount, 0);
        for (std::size_t i = 0; i < threadCount; ++i)
            threads_.emplace_back(
                [this, i, buffers = buffers_[i].get()] { runSources(i, buffers); });
        return true;
    }

    void markReady(std::size_t index) {
        const std::lock_guard lock(queueLock_);
        if (index >= claimed_.size() || claimed_[index]) return;
        claimed_[index] = true;
        ready_.push_back(index);
        queueChanged_.notify_all();
    }

    void markSkipped(std::size_t index) {
        const std::lock_guard lock(queueLock_);
        if (index < claimed_.size()) claimed_[index] = true;
    }

    PassResult finish() {
        for (std::size_t i = 0; i < pass_.sources.size(); ++i)
            markReady(i);
        {
            const std::lock_guard lock(queueLock_);
            closed_ = true;
        }
        queueChanged_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
        result_.cancelled = progress_.stopped();
        if (ownSums_ && pass_.sums) result_.targets = pass_.sums->take();
        return std::move(result_);
    }

    ~PassRunner() {
        if (!threads_.empty()) {
            progress_.cancel = true;
            (void)finish();
        }
    }

private:
    void accumulate(std::size_t column, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        if (pass_.sums) pass_.sums->addProducts(pass_.factors, column, offset, bytes);
    }

    // What a thread takes next: a source ready to open, or one that another thread has
    // begun.
    struct Taken {
        std::optional<std::size_t> index;
        std::optional<Reading> reading;
    };

    // The next source for a thread that reads held sources now. One that reads some takes
    // what is ready without waiting. One that reads none waits until there are more ready
    // than the others have lanes free, so that sources fill the lanes of the threads at work
    // before another thread starts on one alone; once the last source is named, it takes
    // any left, or one that a thread at work shares out, until none is at work.
    Taken nextReady(std::size_t thread, std::size_t held) {
        std::unique_lock lock(queueLock_);
        const bool stopped = held == 0 && held_[thread] > 0;
        held_[thread] = held;
        if (stopped) queueChanged_.notify_all();
        Taken taken;
        if (held == 0) {
            ++idle_;
            queueChanged_.wait(lock, [this] {
                return ready_.size() > freeLanes() || !shared_.empty() ||
                       (closed_ && (!ready_.empty() || !anyAtWork()));
            });
            --idle_;
            if (!shared_.empty()) {
                taken.reading = std::move(shared_.front());
                shared_.pop_front();
                held_[thread] = 1;
                return taken;
            }
        }
        if (ready_.empty()) return taken;
        taken.index = ready_.front();
        ready_.pop_front();
        held_[thread] = held + 1;
        return taken;
    }

    // Once every source is named and none is left to start, the last ones are shared out
    // to the threads waiting: the work left then ends sooner on more threads than in the
    // lanes of one.
    void shareOut(std::size_t thread, std::vector<Reading>& readings) {
        const std::lock_guard lock(queueLock_);
        // A thread no longer at work frees no lanes: the threads waiting may have to start.
        if (readings.empty() && held_[thread] > 0) queueChanged_.notify_all();
        held_[thread] = readings.size();
        if (!closed_ || !ready_.empty()) return;
        bool shared = false;
        while (readings.size() > 1 && idle_ > shared_.size()) {
            shared_.push_back(std::move(readings.back()));
            readings.pop_back();
            shared = true;
        }
        held_[thread] = readings.size();
        if (shared) queueChanged_.notify_all();
    }

    // Whether a thread reads a source now; under queueLock_.
    [[nodiscard]] bool anyAtWork() const {
        return std::any_of(held_.begin(), held_.end(), [](std::size_t held) { return held > 0; });
    }

    // The lanes free in the threads at work; under queueLock_.
    [[nodiscard]] std::size_t freeLanes() const {
        std::size_t free = 0;
        for (std::size_t held : held_) {
            if (held > 0) free += kMd5Lanes - held;
        }
        return free;
    }

    RecoveryFiles& files_;
    SlicePass pass_;
    PassProgress& progress_;
    PassResult result_;
    bool ownSums_ = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    std::vector<std::thread> threads_;
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<std::size_t> ready_;
    std::vector<std::size_t> held_;
    std::size_t idle_ = 0;
    std::deque<Reading> shared_;
    std::vector<bool> claimed_;
    bool closed_ = false;
};

std::size_t defaultPassThreads(std::size_t sources) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, std::size_t{8}, sources}));
}

BackgroundSlicePass::BackgroundSlicePass(RecoveryFiles& files, SlicePass pass,
                                         PassProgress& progress) {
    for (const PassSource& source : pass.sources)
        progress.bytesTotal += source.length;
    runner_ = std::make_unique<PassRunner>(files, std::move(pass), progress);
    if (!runner_->start()) {
        outOfMemory_ = true;
        runner_.reset();
    }
}

BackgroundSlicePass::~BackgroundSlicePass() = default;

void BackgroundSlicePass::sourceReady(std::size_t index) {
    if (runner_) runner_->markReady(index);
}

void BackgroundSlicePass::sourceSkipped(std::size_t index) {
    if (runner_) runner_->markSkipped(index);
}

PassResult BackgroundSlicePass::finish() {
    if (!runner_) {
        PassResult result;
        result.outOfMemory = outOfMemory_;
        return result;
    }
    PassResult result = runner_->finish();
    runner_.reset();
    return result;
}

PassResult runSlicePass(RecoveryFiles& files, const SlicePass& pass, PassProgress& progress) {
    BackgroundSlicePass background(files, pass, progress);
    return background.finish();
}

}  // namespace zarn::recovery
