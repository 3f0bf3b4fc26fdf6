#include "engine/whole_file_hash.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "engine/xxh3_wide.h"

// Compiled into this file (with the processor's baseline, SSE2 on x86-64) and into
// xxh3_wide.cpp (with AVX2), so that the Windows build needs the header and no library.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zarn {

bool wideHashAvailable() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

struct WholeFileHash::State {
    XXH3_state_t xxh3;
    bool wide = false;
};

WholeFileHash::WholeFileHash(HashCode code) : state_(std::make_unique<State>()) {
    XXH3_INITSTATE(&state_->xxh3);
    (void)XXH3_128bits_reset(&state_->xxh3);
    static const bool wideAvailable = wideHashAvailable();
    state_->wide = code != HashCode::Baseline && wideAvailable;
}

WholeFileHash::~WholeFileHash() = default;
WholeFileHash::WholeFileHash(WholeFileHash&&) noexcept = default;
WholeFileHash& WholeFileHash::operator=(WholeFileHash&&) noexcept = default;

void WholeFileHash::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (state_->wide) {
        xxh3::updateWide(&state_->xxh3, bytes.data(), bytes.size());
    } else {
        (void)XXH3_128bits_update(&state_->xxh3, bytes.data(), bytes.size());
    }
    bytesHashed_ += bytes.size();
}

WholeFileDigest WholeFileHash::digest() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state_->xxh3));
    WholeFileDigest digest{};
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest.begin());
    return digest;
}

namespace {

// Copying a piece out of the page cache and hashing it take about as long as each other,
// so the two overlap: the caller reads into one buffer while a helper thread hashes the
// other. Pieces are hashed strictly in the order they were read, by whichever side finds
// the oldest one waiting; so when no thread can be had and the helper runs only at
// finish, the caller simply hashes as it goes.
class HashPipeline {
public:
    HashPipeline(std::span<std::uint8_t> first, std::span<std::uint8_t> second)
        : slots_{Slot{first}, Slot{second}},
          helper_(std::async(std::launch::async | std::launch::deferred, [this] { runHelper(); })) {
    }
    ~HashPipeline() { finish(); }
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    // A buffer free to be read into.
    std::span<std::uint8_t> bufferToFill() {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[nextToFill_];
        // A full slot here is the oldest piece, so it is the next to be hashed.
        while (slot.full) {
            if (hashing_) {
                changed_.wait(lock);
            } else {
                hashOldest(lock);
            }
        }
        return slot.bytes;
    }

    // The buffer last handed out now holds count bytes to be hashed.
    void filled(std::size_t count) {
        if (count == 0) return;
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[nextToFill_];
            slot.count = count;
            slot.full = true;
            nextToFill_ ^= 1;
        }
        changed_.notify_all();
    }

    // Waits until every piece is hashed.
    const WholeFileHash& finish() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (helper_.valid()) helper_.wait();
        return hash_;
    }

private:
    struct Slot {
        std::span<std::uint8_t> bytes;
        std::size_t count = 0;
        bool full = false;
    };

    // Called with the lock held, the next piece to hash full and nobody hashing.
    void hashOldest(std::unique_lock<std::mutex>& lock) {
        Slot& slot = slots_[nextToHash_];
        hashing_ = true;
        lock.unlock();
        hash_.update(slot.bytes.first(slot.count));
        lock.lock();
        slot.full = false;
        hashing_ = false;
        nextToHash_ ^= 1;
        changed_.notify_all();
    }

    void runHelper() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock,
                          [this] { return !hashing_ && (slots_[nextToHash_].full || done_); });
            if (!slots_[nextToHash_].full) return;
            hashOldest(lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[2];
    int nextToFill_ = 0;
    int nextToHash_ = 0;
    bool hashing_ = false;
    bool done_ = false;
    WholeFileHash hash_;
    // Last, so that the helper is gone before the state it uses.
    std::future<void> helper_;
};

// Two pieces of reading memory: the caller's when it has room for them, else a block of
// the platform's, else whatever the caller has.
struct ReadBuffers {
    ZeroedMemory own;
    std::span<std::uint8_t> memory;
};

ReadBuffers readBuffersFor(Platform& platform, std::span<std::uint8_t> scratch) {
    ReadBuffers buffers;
    const std::size_t wanted = 2 * kHashReadSize;
    if (scratch.size() >= wanted) {
        buffers.memory = scratch.first(wanted);
        return buffers;
    }
    buffers.own = platform.allocateZeroed(wanted);
    buffers.memory = buffers.own ? std::span<std::uint8_t>(buffers.own.get(), wanted) : scratch;
    return buffers;
}

std::optional<WholeFileDigest> hashOpenFile(File& file, std::span<std::uint8_t> memory,
                                            const std::atomic<bool>* stop) {
    const std::size_t half = memory.size() / 2;
    if (half == 0) return std::nullopt;
    HashPipeline pipeline(memory.first(half), memory.subspan(half, half));
    std::uint64_t total = 0;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
        const std::span<std::uint8_t> buffer = pipeline.bufferToFill();
        const std::size_t got = file.readInto(buffer);
        pipeline.filled(got);
        total += got;
        if (got < buffer.size()) break;
    }
    const WholeFileHash& hash = pipeline.finish();
    // A read stops short at the end of the file and at a failure alike; only the length
    // tells them apart.
    if (total != file.length()) return std::nullopt;
    return hash.digest();
}

}  // namespace

std::optional<WholeFileDigest> hashFile(Platform& platform, const std::string& path,
                                        std::span<std::uint8_t> scratch,
                                        const std::atomic<bool>* stop) {
    const std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) return std::nullopt;
    const ReadBuffers buffers = readBuffersFor(platform, scratch);
    return hashOpenFile(*file, buffers.memory, stop);
}

// The file and the memory are had here, on the caller's thread, so that the other thread
// makes no platform calls of its own.
BackgroundFileHash::BackgroundFileHash(Platform& platform, const std::string& path) {
    std::shared_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) {
        std::promise<std::optional<WholeFileDigest>> none;
        none.set_value(std::nullopt);
        result_ = none.get_future();
        return;
    }
    auto buffers = std::make_shared<ReadBuffers>(readBuffersFor(platform, {}));
    result_ = std::async(std::launch::async | std::launch::deferred, [this, file, buffers] {
        return hashOpenFile(*file, buffers->memory, &stop_);
    });
}

BackgroundFileHash::~BackgroundFileHash() {
    stop_.store(true, std::memory_order_relaxed);
    if (result_.valid()) result_.wait();
}

std::optional<WholeFileDigest> BackgroundFileHash::wait() {
    if (!result_.valid()) return std::nullopt;
    return result_.get();
}

std::uint64_t copyThroughHash(File& from, File& to, std::uint64_t count,
                              std::span<std::uint8_t> scratch, WholeFileHash& hash) {
    return copyThroughBuffer(
        from, to, count, scratch,
        [&hash](std::span<const std::uint8_t> written) { hash.update(written); });
}

}  // namespace zarn
