#include "recovery/slice_pass.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "recovery/gf16.h"

namespace zarn::recovery {

namespace {

// A multiple of 4, so every chunk starts on a word of the format, and small enough that the
// threads' chunks stay in the cache between hashing and accumulation.
constexpr std::size_t kChunkSize = 1 << 20;
constexpr std::uint64_t kFirstPart = 16384;

std::uint32_t crcUpdate(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const uInt take = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes, take));
        bytes += take;
        length -= take;
    }
    return crc;
}

std::uint32_t crcOfZeros(std::uint32_t crc, std::uint64_t count) {
    static constexpr std::uint8_t kZeros[4096] = {};
    while (count > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, 4096));
        crc = crcUpdate(crc, kZeros, take);
        count -= take;
    }
    return crc;
}

}  // namespace

class PassRunner {
public:
    PassRunner(Platform& platform, SlicePass pass, PassProgress& progress)
        : platform_(platform), pass_(std::move(pass)), progress_(progress) {
        result_.hashes.resize(pass_.sources.size());
        claimed_.assign(pass_.sources.size(), false);
        const std::size_t stripes = static_cast<std::size_t>(
            std::max<std::uint64_t>(1, (pass_.sliceSize + kChunkSize - 1) / kChunkSize));
        stripeLocks_ = std::make_unique<std::mutex[]>(stripes);
    }

    void runSource(std::size_t index, std::uint8_t* buffer) {
        const PassSource& source = pass_.sources[index];
        SourceHashes& hashes = result_.hashes[index];
        std::unique_ptr<File> file = platform_.openForReading(source.path, Sharing::OthersMayRead);
        const std::uint64_t length = source.wholeFile && file ? file->length() : source.length;
        hashes.length = length;
        const std::uint64_t sliceSize = pass_.sliceSize;
        const std::uint64_t sliceCount = (length + sliceSize - 1) / sliceSize;
        if (source.hashed) hashes.slices.assign(sliceCount, {});
        if (!file || !file->seekTo(source.offset)) {
            hashes.readFailed = true;
            return;
        }
        Md5 whole;
        Md5 first;
        std::uint64_t done = 0;
        for (std::uint64_t slice = 0; slice < sliceCount; ++slice) {
            Md5 sliceMd5;
            std::uint32_t crc = 0;
            const std::uint64_t sliceBytes = std::min(sliceSize, length - done);
            for (std::uint64_t at = 0; at < sliceBytes;) {
                if (progress_.cancel.load(std::memory_order_relaxed)) return;
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, sliceBytes - at));
                const std::size_t got = file->readInto({buffer, want});
                if (got != want) {
                    hashes.readFailed = true;
                    return;
                }
                const std::span<const std::uint8_t> bytes(buffer, got);
                if (source.hashed) {
                    whole.update(bytes);
                    if (done < kFirstPart) {
                        first.update(bytes.first(static_cast<std::size_t>(
                            std::min<std::uint64_t>(got, kFirstPart - done))));
                    }
                    // The whole-file hash has seen exactly the first slice when it ends, so
                    // that slice takes a copy of it instead of hashing the bytes twice: a
                    // set of one slice per segment is hashed once.
                    if (slice > 0) sliceMd5.update(bytes);
                    crc = crcUpdate(crc, buffer, got);
                }
                // A file may end on an odd byte; the words the kernels read past it are the
                // zeros a short slice is padded with.
                std::size_t padded = got;
                while (padded % 4 != 0)
                    buffer[padded++] = 0;
                accumulate(source.firstColumn + slice, at, {buffer, padded});
                at += got;
                done += got;
                progress_.bytesDone.fetch_add(got, std::memory_order_relaxed);
            }
            if (source.hashed) {
                if (slice == 0) sliceMd5 = whole;
                sliceMd5.updateZeros(sliceSize - sliceBytes);
                hashes.slices[slice].crc32 = crcOfZeros(crc, sliceSize - sliceBytes);
                hashes.slices[slice].md5 = sliceMd5.finish();
            }
        }
        if (source.hashed) {
            hashes.md5 = whole.finish();
            hashes.md5First16k = first.finish();
        }
    }

    // Starts the threads; they take each source as soon as it is ready.
    bool start() {
        std::size_t threadCount =
            pass_.threads != 0 ? pass_.threads : defaultPassThreads(pass_.sources.size());
        threadCount = std::max<std::size_t>(1, std::min(threadCount, pass_.sources.size()));
        if (!pass_.factors.empty()) {
            const auto size = static_cast<std::size_t>(pass_.sliceSize);
            result_.targets.resize(pass_.factors.size());
            for (std::unique_ptr<std::uint8_t[]>& target : result_.targets) {
                target.reset(new (std::nothrow) std::uint8_t[size]());
                if (!target) return false;
            }
        }
        for (std::size_t i = 0; i < threadCount; ++i) {
            buffers_.emplace_back(new (std::nothrow) std::uint8_t[kChunkSize + 4]);
            if (!buffers_.back()) return false;
        }
        for (std::size_t i = 0; i < threadCount; ++i) {
            threads_.emplace_back([this, buffer = buffers_[i].get()] {
                while (const std::optional<std::size_t> index = nextReady()) {
                    runSource(*index, buffer);
                }
            });
        }
        return true;
    }

    void markReady(std::size_t index) {
        const std::lock_guard lock(queueLock_);
        if (index >= claimed_.size() || claimed_[index]) return;
        claimed_[index] = true;
        ready_.push_back(index);
        queueChanged_.notify_one();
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
        result_.cancelled = progress_.cancel.load();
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
        if (result_.targets.empty()) return;
        const std::lock_guard lock(stripeLocks_[offset / kChunkSize]);
        for (std::size_t t = 0; t < result_.targets.size(); ++t) {
            const std::uint16_t factor = pass_.factors[t][column];
            if (factor == 0) continue;
            multiplyAdd({result_.targets[t].get() + offset, bytes.size()}, bytes, factor);
        }
    }

    std::optional<std::size_t> nextReady() {
        std::unique_lock lock(queueLock_);
        queueChanged_.wait(lock, [this] { return !ready_.empty() || closed_; });
        if (ready_.empty()) return std::nullopt;
        const std::size_t index = ready_.front();
        ready_.pop_front();
        return index;
    }

    Platform& platform_;
    SlicePass pass_;
    PassProgress& progress_;
    PassResult result_;
    std::unique_ptr<std::mutex[]> stripeLocks_;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    std::vector<std::thread> threads_;
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<std::size_t> ready_;
    std::vector<bool> claimed_;
    bool closed_ = false;
};

std::size_t defaultPassThreads(std::size_t sources) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, std::size_t{8}, sources}));
}

BackgroundSlicePass::BackgroundSlicePass(Platform& platform, SlicePass pass,
                                         PassProgress& progress) {
    for (const PassSource& source : pass.sources)
        progress.bytesTotal += source.length;
    runner_ = std::make_unique<PassRunner>(platform, std::move(pass), progress);
    if (!runner_->start()) {
        outOfMemory_ = true;
        runner_.reset();
    }
}

BackgroundSlicePass::~BackgroundSlicePass() = default;

void BackgroundSlicePass::sourceReady(std::size_t index) {
    if (runner_) runner_->markReady(index);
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

PassResult runSlicePass(Platform& platform, const SlicePass& pass, PassProgress& progress) {
    BackgroundSlicePass background(platform, pass, progress);
    return background.finish();
}

}  // namespace zarn::recovery
