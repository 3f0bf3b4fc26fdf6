#include "engine/whole_file_hash.h"

#include <algorithm>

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

// The reading memory: the caller's when it holds a whole piece, else a block of the
// platform's (placed as every transfer buffer is), else whatever the caller has.
struct ReadBuffer {
    ZeroedMemory own;
    std::span<std::uint8_t> memory;
};

ReadBuffer readBufferFor(Platform& platform, std::span<std::uint8_t> scratch) {
    ReadBuffer buffer;
    if (scratch.size() >= kHashReadSize) {
        buffer.memory = scratch.first(kHashReadSize);
        return buffer;
    }
    buffer.own = platform.allocateZeroed(kHashReadSize);
    buffer.memory = buffer.own ? std::span<std::uint8_t>(buffer.own.get(), kHashReadSize) : scratch;
    return buffer;
}

// One thread reads the file in order through its own position and hashes each piece as
// it comes. Views of the file, with helper threads faulting them in ahead, are faster
// alone and on a busy machine, but unmapping a view interrupts every processor that runs
// a thread of the process, and what that costs swings with the machine: beside the
// split's pool (1 GiB on tmpfs, 100000 KB segments) the views took 0.47-0.65 s on an
// idle machine where these reads take 0.26-0.33 s, and 0.7-0.9 of the reads' time under
// a load of 5-10. The reads cost the same either way, take one thread instead of four
// and map nothing. Helper threads reading ahead into slots of their own were no faster:
// the hash then takes every byte out of another processor's cache. A buffer of 256 KiB
// or 4 MiB instead of 1 MiB measured the same alone and no better beside the split.
// The source's open already asks the system to read ahead (POSIX_FADV_SEQUENTIAL).
std::optional<WholeFileDigest> hashInOrder(File& file, std::span<std::uint8_t> buffer,
                                           const std::atomic<bool>* stop) {
    const std::uint64_t length = file.length();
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
    // tells them apart. A file whose length changed while it was read (cut shorter or
    // grown) is not the file that was measured.
    if (total != length || file.length() != length) return std::nullopt;
    return hash.digest();
}

}  // namespace

std::optional<WholeFileDigest> hashFile(Platform& platform, const std::string& path,
                                        std::span<std::uint8_t> scratch,
                                        const std::atomic<bool>* stop) {
    const std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) return std::nullopt;
    const ReadBuffer buffer = readBufferFor(platform, scratch);
    return hashInOrder(*file, buffer.memory, stop);
}

BackgroundFileHash::BackgroundFileHash(Platform& platform, const std::string& path) {
    std::shared_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) {
        finished(std::nullopt);
        return;
    }
    auto buffer = std::make_shared<ReadBuffer>(readBufferFor(platform, {}));
    start([file, buffer, stop = stopFlag()] { return hashInOrder(*file, buffer->memory, stop); });
}

std::uint64_t copyThroughHash(File& from, File& to, std::uint64_t count,
                              std::span<std::uint8_t> scratch, WholeFileHash& hash) {
    return copyThroughBuffer(
        from, to, count, scratch,
        [&hash](std::span<const std::uint8_t> written) { hash.update(written); });
}

}  // namespace zarn
