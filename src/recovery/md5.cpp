#include "recovery/md5.h"

#include <cstring>

namespace zarn::recovery {

namespace {

// The sine-derived constants and shift amounts of RFC 1321, in round order.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline std::uint32_t rotateLeft(std::uint32_t value, int count) {
    return (value << count) | (value >> (32 - count));
}

inline std::uint32_t loadLittle32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::compress(const std::uint8_t* block) {
    std::uint32_t word[16];
    for (int i = 0; i < 16; ++i)
        word[i] = loadLittle32(block + 4 * i);
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    // Written as one loop with the round chosen by index: the compiler unrolls it fully,
    // and the four rounds stay visibly the ones of RFC 1321.
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        std::uint32_t mixed = 0;
        int index = 0;
        const int round = i / 16;
        if (round == 0) {
            mixed = d ^ (b & (c ^ d));
            index = i;
        } else if (round == 1) {
            mixed = c ^ (d & (b ^ c));
            index = (5 * i + 1) % 16;
        } else if (round == 2) {
            mixed = b ^ c ^ d;
            index = (3 * i + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            index = (7 * i) % 16;
        }
        const std::uint32_t next =
            b + rotateLeft(a + mixed + kSine[i] + word[index], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(std::span<const std::uint8_t> bytes) {
    totalLength_ += bytes.size();
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    if (pendingLength_ > 0) {
        const std::size_t take = std::min(left, 64 - pendingLength_);
        std::memcpy(pending_.data() + pendingLength_, data, take);
        pendingLength_ += take;
        data += take;
        left -= take;
        if (pendingLength_ < 64) return;
        compress(pending_.data());
        pendingLength_ = 0;
    }
    while (left >= 64) {
        compress(data);
        data += 64;
        left -= 64;
    }
    if (left > 0) {
        std::memcpy(pending_.data(), data, left);
        pendingLength_ = left;
    }
}

void Md5::updateZeros(std::uint64_t count) {
    static constexpr std::uint8_t kZeros[4096] = {};
    while (count > 0) {
        const std::size_t take =
            count < sizeof kZeros ? static_cast<std::size_t>(count) : sizeof kZeros;
        update({kZeros, take});
        count -= take;
    }
}

Md5Digest Md5::finish() {
    const std::uint64_t bitLength = totalLength_ * 8;
    std::uint8_t tail[72] = {0x80};
    const std::size_t padding = (pendingLength_ < 56 ? 56 : 120) - pendingLength_;
    for (int i = 0; i < 8; ++i)
        tail[padding + i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
    update({tail, padding + 8});
    Md5Digest digest;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
    }
    return digest;
}

Md5Digest md5Of(std::span<const std::uint8_t> bytes) {
    Md5 md5;
    md5.update(bytes);
    return md5.finish();
}

}  // namespace zarn::recovery
