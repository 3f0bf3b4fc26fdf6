#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/background_work.h"
#include "engine/integrity_record.h"
#include "platform/platform.h"

namespace zarn {

// Reads for hashing go in pieces of this size: small enough that a piece is still in the
// processor's cache when it is hashed, large enough that the calls cost nothing.
inline constexpr std::size_t kHashReadSize = std::size_t{1} << 20;

// The processor code XXH3 runs on. Best is the AVX2 code where the processor has it,
// else the baseline (SSE2 on x86-64); Baseline forces the latter. The digest is the same.
enum class HashCode { Best, Baseline };

// Whether this processor runs the AVX2 code of XXH3.
[[nodiscard]] bool wideHashAvailable();

// XXH3-128 of a byte stream fed in pieces of any size; the digest equals that of the
// whole stream at once.
class WholeFileHash {
public:
    explicit WholeFileHash(HashCode code = HashCode::Best);
    ~WholeFileHash();
    WholeFileHash(WholeFileHash&&) noexcept;
    WholeFileHash& operator=(WholeFileHash&&) noexcept;
    WholeFileHash(const WholeFileHash&) = delete;
    WholeFileHash& operator=(const WholeFileHash&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The hash of everything fed so far, in canonical byte order; feeding may go on.
    [[nodiscard]] WholeFileDigest digest() const;
    [[nodiscard]] std::uint64_t bytesHashed() const { return bytesHashed_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t bytesHashed_ = 0;
};

// The digest of the whole file at path, read from its start in pieces through its own
// position and hashed in order. scratch is the caller's memory for the reads; when it
// holds less than a piece of kHashReadSize, a buffer of that size is taken from the
// platform if it can be had. Nothing when the file cannot be opened or read to its end,
// when its length changed meanwhile, or when stop is set before the end.
[[nodiscard]] std::optional<WholeFileDigest> hashFile(Platform& platform, const std::string& path,
                                                      std::span<std::uint8_t> scratch,
                                                      const std::atomic<bool>* stop = nullptr);

// hashFile of one file on a thread of its own, so that its reading overlaps other work on
// the same file. Destroying it before wait() stops the reading early.
class BackgroundFileHash : public BackgroundWork<std::optional<WholeFileDigest>> {
public:
    BackgroundFileHash(Platform& platform, const std::string& path);
};

// Moves count bytes from one file's position to the other's through scratch, as
// copyThroughBuffer does, feeding every byte that gets through to hash. Returns the bytes
// moved; fewer than count means the move failed there.
[[nodiscard]] std::uint64_t copyThroughHash(File& from, File& to, std::uint64_t count,
                                            std::span<std::uint8_t> scratch, WholeFileHash& hash);

}  // namespace zarn
