#include "engine/whole_file_hash.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/viewed_file_hash.h"
#include "engine/xxh3_wide.h"
#include "platform/processor_features.h"

// Compiled into this file (with the processor's baseline, SSE2 on x86-64) and into
// xxh3_wide.cpp (with AVX2), so that the Windows build needs the header and no library.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zarn {

bool wideHashAvailable() {
    return processorHasAvx2();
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

// Copying a piece out of the page cache takes three or four times as long as hashing it
// (5-6 GB/s against about 20 with the AVX2 code, measured), and XXH3 must see the pieces
// in order. So helper threads read the pieces ahead, each at its own offset, while the
// caller hashes them strictly in order; the caller reads a piece itself when nobody has
// claimed it yet, so without a thread to be had it simply reads and hashes in turn.
class ReadAheadHash {
public:
    ReadAheadHash(File& file, std::uint64_t length, std::span<std::uint8_t> memory,
                  const std::atomic<bool>* stop)
        : file_(file), length_(length), stop_(stop) {
        const std::size_t slotCount = memory.size() >= kHashReadAhead ? kHashReadAhead : 1;
        pieceSize_ = std::min(kHashReadSize, memory.size() / slotCount);
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            slots_.push_back(Slot{memory.subspan(slot * pieceSize_, pieceSize_), kNone});
        }
        pieceCount_ = pieceSize_ == 0 ? 0 : (length_ + pieceSize_ - 1) / pieceSize_;
        // One slot is always the caller's to hash from.
        for (std::size_t reader = 1; reader < slotCount && reader <= pieceCount_; ++reader) {
            readers_.push_back(
                std::async(std::launch::async | std::launch::deferred, [this] { runReader(); }));
        }
    }
    ~ReadAheadHash() { stopReaders(); }
    ReadAheadHash(const ReadAheadHash&) = delete;
    ReadAheadHash& operator=(const ReadAheadHash&) = delete;

    // The digest of the length_ bytes, or nothing when a read came short or stop was set.
    std::optional<WholeFileDigest> run() {
        if (pieceSize_ == 0 && length_ != 0) return std::nullopt;
        WholeFileHash hash;
        for (std::uint64_t piece = 0; piece < pieceCount_; ++piece) {
            if (stopRequested()) break;
            const std::optional<std::size_t> got = waitForPiece(piece);
            if (!got) break;
            Slot& slot = slotOf(piece);
            hash.update(slot.bytes.first(*got));
            {
                const std::lock_guard lock(mutex_);
                slot.piece = kNone;
                ++hashed_;
            }
            changed_.notify_all();
        }
        const bool complete = hashed_ == pieceCount_;
        stopReaders();
        if (!complete) return std::nullopt;
        return hash.digest();
    }

    // Whether run() ended on a read that came short (rather than on stop).
    [[nodiscard]] bool readFailed() const { return failed_ || (pieceSize_ == 0 && length_ != 0); }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    struct Slot {
        std::span<std::uint8_t> bytes;
        // The piece whose bytes the slot holds, read whole; kNone while it holds none.
        std::uint64_t piece;
    };

    Slot& slotOf(std::uint64_t piece) { return slots_[piece % slots_.size()]; }
    std::size_t lengthOf(std::uint64_t piece) const {
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(pieceSize_, length_ - piece * pieceSize_));
    }
    bool stopRequested() const {
        return stop_ != nullptr && stop_->load(std::memory_order_relaxed);
    }

    // Reads piece into its slot, the lock not held; false when it came short.
    bool readPiece(std::uint64_t piece) {
        const std::size_t count = lengthOf(piece);
        return file_.readAt(piece * pieceSize_, slotOf(piece).bytes.first(count)) == count;
    }

    // Marks piece read (or its read failed) and wakes whoever waits for it.
    void finishPiece(std::uint64_t piece, bool read) {
        {
            const std::lock_guard lock(mutex_);
            if (read) {
                slotOf(piece).piece = piece;
            } else {
                failed_ = true;
            }
        }
        changed_.notify_all();
    }

    // The byte count of piece once it is in its slot; nothing when reading failed.
    std::optional<std::size_t> waitForPiece(std::uint64_t piece) {
        std::unique_lock lock(mutex_);
        if (claimed_ == piece) {
            ++claimed_;
            lock.unlock();
            finishPiece(piece, readPiece(piece));
            lock.lock();
        }
        changed_.wait(lock, [&] { return failed_ || slotOf(piece).piece == piece; });
        if (failed_) return std::nullopt;
        return lengthOf(piece);
    }

    void runReader() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The next piece's slot is free once the piece as many before it is hashed.
            changed_.wait(lock, [this] {
                return done_ || failed_ || claimed_ >= pieceCount_ ||
                       claimed_ < hashed_ + slots_.size();
            });
            if (done_ || failed_ || claimed_ >= pieceCount_ || stopRequested()) return;
            const std::uint64_t piece = claimed_++;
            lock.unlock();
            finishPiece(piece, readPiece(piece));
            lock.lock();
        }
    }

    void stopReaders() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        for (std::future<void>& reader : readers_) {
            if (reader.valid()) reader.wait();
        }
    }

    File& file_;
    const std::uint64_t length_;
    const std::atomic<bool>* const stop_;
    std::size_t pieceSize_ = 0;
    std::uint64_t pieceCount_ = 0;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t claimed_ = 0;
    std::uint64_t hashed_ = 0;
    bool failed_ = false;
    bool done_ = false;
    // Last, so that the readers are gone before the state they use.
    std::vector<std::future<void>> readers_;
};

// The reading memory: the caller's when it has room for every piece read ahead, else a
// block of the platform's, else whatever the caller has.
struct ReadBuffers {
    ZeroedMemory own;
    std::span<std::uint8_t> memory;
};

ReadBuffers readBuffersFor(Platform& platform, std::span<std::uint8_t> scratch) {
    ReadBuffers buffers;
    const std::size_t wanted = kHashReadAhead * kHashReadSize;
    if (scratch.size() >= wanted) {
        buffers.memory = scratch.first(wanted);
        return buffers;
    }
    buffers.own = platform.allocateZeroed(wanted);
    buffers.memory = buffers.own ? std::span<std::uint8_t>(buffers.own.get(), wanted) : scratch;
    return buffers;
}

// The file from its start through its own position, one piece after the other.
std::optional<WholeFileDigest> hashInOrder(File& file, std::uint64_t length,
                                           std::span<std::uint8_t> memory,
                                           const std::atomic<bool>* stop) {
    const std::span<std::uint8_t> buffer = memory.first(std::min(memory.size(), kHashReadSize));
    if (buffer.empty() || !file.seekTo(0)) return std::nullopt;
    WholeFileHash hash;
    std::uint64_t total = 0;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
        const std::size_t got = file.readInto(buffer);
        hash.update(buffer.first(got));
        total += got;
        if (got < buffer.size()) break;
    }
    // A read stops short at the end of the file and at a failure alike; only the length
    // tells them apart.
    if (total != length) return std::nullopt;
    return hash.digest();
}

std::optional<WholeFileDigest> hashOpenFile(File& file, std::span<std::uint8_t> memory,
                                            const std::atomic<bool>* stop) {
    const std::uint64_t length = file.length();
    const ViewedHash viewed = hashThroughViews(file, length, memory, stop);
    std::optional<WholeFileDigest> digest = viewed.digest;
    if (!viewed.viewed) {
        ReadAheadHash ahead(file, length, memory, stop);
        digest = ahead.run();
        // A file may read only through its position (readAt then reads nothing): it is
        // read once more that way, which also gives a failing file its second try.
        if (!digest && ahead.readFailed()) digest = hashInOrder(file, length, memory, stop);
    }
    // A file whose length changed while it was read is not the file that was measured.
    if (digest && file.length() != length) return std::nullopt;
    return digest;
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
