#include "engine/whole_file_hash.h"

#include <algorithm>

// Compiled into this file alone, so that the Windows build needs the header and no library.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zarn {

struct WholeFileHash::State {
    XXH3_state_t xxh3;
};

WholeFileHash::WholeFileHash() : state_(std::make_unique<State>()) {
    XXH3_INITSTATE(&state_->xxh3);
    (void)XXH3_128bits_reset(&state_->xxh3);
}

WholeFileHash::~WholeFileHash() = default;
WholeFileHash::WholeFileHash(WholeFileHash&&) noexcept = default;
WholeFileHash& WholeFileHash::operator=(WholeFileHash&&) noexcept = default;

void WholeFileHash::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    (void)XXH3_128bits_update(&state_->xxh3, bytes.data(), bytes.size());
    bytesHashed_ += bytes.size();
}

WholeFileDigest WholeFileHash::digest() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state_->xxh3));
    WholeFileDigest digest{};
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest.begin());
    return digest;
}

std::optional<WholeFileDigest> hashFile(Platform& platform, const std::string& path,
                                        std::span<std::uint8_t> scratch) {
    const std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) return std::nullopt;

    // A small WorkBuffer would turn a large file into a great many small reads.
    ZeroedMemory own;
    std::span<std::uint8_t> buffer = scratch.first(std::min(scratch.size(), kHashReadSize));
    if (buffer.size() < kHashReadSize) {
        own = platform.allocateZeroed(kHashReadSize);
        if (own) buffer = std::span<std::uint8_t>(own.get(), kHashReadSize);
    }
    if (buffer.empty()) return std::nullopt;

    WholeFileHash hash;
    for (;;) {
        const std::size_t got = file->readInto(buffer);
        hash.update(buffer.first(got));
        if (got < buffer.size()) break;
    }
    // A read stops short at the end of the file and at a failure alike; only the length
    // tells them apart.
    if (hash.bytesHashed() != file->length()) return std::nullopt;
    return hash.digest();
}

std::uint64_t copyThroughHash(File& from, File& to, std::uint64_t count,
                              std::span<std::uint8_t> scratch, WholeFileHash& hash) {
    if (scratch.empty()) return 0;
    std::uint64_t moved = 0;
    while (moved < count) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, scratch.size()));
        const std::size_t got = from.readInto(scratch.first(piece));
        const std::size_t put = to.writeFrom(scratch.first(got));
        hash.update(scratch.first(put));
        moved += put;
        if (got != piece || put != got) break;
    }
    return moved;
}

}  // namespace zarn
