#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zarn::recovery {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5;

// Bytes to add to one message, for updateEach.
struct Md5Piece {
    Md5* md5 = nullptr;
    std::span<const std::uint8_t> bytes;
};

// Which block function updateEach runs: one message at a time, four at once in the lanes of
// SSE2, eight in those of AVX2, or eight with the instructions AVX-512 adds. All give the
// same digests. Automatic takes the fastest the processor has; so does a kernel asked for
// that it lacks.
enum class Md5Kernel { Automatic, Scalar, Sse2, Avx2, Avx512 };

// MD5 of RFC 1321, fed in pieces of any length.
class Md5 {
public:
    Md5();
    void update(std::span<const std::uint8_t> bytes);
    // Adds count zero bytes, as the padding of a short last slice.
    void updateZeros(std::uint64_t count);
    [[nodiscard]] Md5Digest finish();

private:
    friend void updateEach(std::span<const Md5Piece> pieces, Md5Kernel kernel);
    // Adds bytes to the block not yet complete; returns how many it took.
    std::size_t fillPending(std::span<const std::uint8_t> bytes);
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingLength_ = 0;
    std::uint64_t totalLength_ = 0;
};

// Md5::update for every piece, each on a different message: the whole blocks of several
// messages are hashed at once in the lanes of the kernel, unless Scalar is asked.
void updateEach(std::span<const Md5Piece> pieces, Md5Kernel kernel = Md5Kernel::Automatic);

// Whether this build and processor can run the kernel (Automatic and Scalar always can).
[[nodiscard]] bool md5KernelAvailable(Md5Kernel kernel);

[[nodiscard]] Md5Digest md5Of(std::span<const std::uint8_t> bytes);

}  // namespace zarn::recovery
