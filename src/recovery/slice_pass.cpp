#include "recovery/slice_pass.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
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

class PassRunner {
public:
    PassRunner(Platform& platform, const SlicePass& pass, PassProgress& progress,
               PassResult& result)
        : platform_(platform), pass_(pass), progress_(progress), result_(result) {
        const std::size_t stripes = static_cast<std::size_t>(
            std::max<std::uint64_t>(1, (pass.sliceSize + kChunkSize - 1) / kChunkSize));
        stripeLocks_ = std::make_unique<std::mutex[]>(stripes);
    }

    void runSource(std::size_t index, std::uint8_t* buffer) {
        const PassSource& source = pass_.sources[index];
        SourceHashes& hashes = result_.hashes[index];
        std::unique_ptr<File> file = platform_.openForReading(source.path, Sharing::OthersMayRead);
        const std::uint64_t sliceSize = pass_.sliceSize;
        const std::uint64_t sliceCount = (source.length + sliceSize - 1) / sliceSize;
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
            const std::uint64_t sliceBytes = std::min(sliceSize, source.length - done);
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
                    sliceMd5.update(bytes);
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

    void run() {
        std::size_t threadCount =
            pass_.threads != 0 ? pass_.threads : defaultPassThreads(pass_.sources.size());
        threadCount = std::max<std::size_t>(1, std::min(threadCount, pass_.sources.size()));
        std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
        for (std::size_t i = 0; i < threadCount; ++i) {
            buffers.emplace_back(new (std::nothrow) std::uint8_t[kChunkSize + 4]);
            if (!buffers.back()) {
                result_.outOfMemory = true;
                return;
            }
        }
        auto work = [this](std::uint8_t* buffer) {
            for (;;) {
                const std::size_t index = next_.fetch_add(1);
                if (index >= pass_.sources.size()) return;
                runSource(index, buffer);
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t i = 1; i < threadCount; ++i)
            helpers.emplace_back(work, buffers[i].get());
        work(buffers[0].get());
        for (std::thread& helper : helpers)
            helper.join();
        result_.cancelled = progress_.cancel.load();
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

    Platform& platform_;
    const SlicePass& pass_;
    PassProgress& progress_;
    PassResult& result_;
    std::unique_ptr<std::mutex[]> stripeLocks_;
    std::atomic<std::size_t> next_{0};
};

}  // namespace

std::size_t defaultPassThreads(std::size_t sources) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, std::size_t{8}, sources}));
}

PassResult runSlicePass(Platform& platform, const SlicePass& pass, PassProgress& progress) {
    PassResult result;
    result.hashes.resize(pass.sources.size());
    if (!pass.factors.empty()) {
        result.targets.resize(pass.factors.size());
        const auto size = static_cast<std::size_t>(pass.sliceSize);
        for (std::unique_ptr<std::uint8_t[]>& target : result.targets) {
            target.reset(new (std::nothrow) std::uint8_t[size]());
            if (!target) {
                result.outOfMemory = true;
                result.targets.clear();
                return result;
            }
        }
    }
    for (const PassSource& source : pass.sources)
        progress.bytesTotal += source.length;
    PassRunner runner(platform, pass, progress, result);
    runner.run();
    return result;
}

}  // namespace zarn::recovery
