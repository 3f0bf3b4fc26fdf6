#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zarn::recovery {

using Md5Digest = std::array<std::uint8_t, 16>;

// MD5 of RFC 1321, fed in pieces of any length.
class Md5 {
public:
    Md5();
    void update(std::span<const std::uint8_t> bytes);
    // Adds count zero bytes, as the padding of a short last slice.
    void updateZeros(std::uint64_t count);
    [[nodiscard]] Md5Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingLength_ = 0;
    std::uint64_t totalLength_ = 0;
};

[[nodiscard]] Md5Digest md5Of(std::span<const std::uint8_t> bytes);

}  // namespace zarn::recovery
