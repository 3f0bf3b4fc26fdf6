#include "recovery/md5.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/processor_features.h"
#include "recovery/md5_lanes.h"

namespace zarn::recovery {

namespace {

inline std::uint32_t rotateLeft(std::uint32_t value, int count) {
    return (value << count) | (value >> (32 - count));
}

// A little-endian word of the block; on a little-endian processor one load, at any
// alignment, so a block is hashed where it lies without a copy.
inline std::uint32_t loadLittle32(const std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
               (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    }
}

// The four round functions of RFC 1321, each in a form whose part without b (the word the
// step before has just made) can be worked out first: F with one operation less than
// written there, G as a sum of two parts that cannot carry into each other.
inline std::uint32_t roundF(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return d ^ (b & (c ^ d));
}
inline std::uint32_t roundG(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (c & ~d) + (b & d);
}
inline std::uint32_t roundH(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return b ^ (c ^ d);
}
inline std::uint32_t roundI(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return c ^ (b | ~d);
}

template <std::uint32_t (*kRound)(std::uint32_t, std::uint32_t, std::uint32_t), int kShift>
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 std::uint32_t word, std::uint32_t sine) {
    a = b + rotateLeft(a + word + sine + kRound(b, c, d), kShift);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::compress(const std::uint8_t* block) {
    // The sixteen words are loaded once and the 64 steps written out, with the sine-derived
    // constants and shift amounts of RFC 1321 in its order: the state stays in registers.
    const std::uint32_t w0 = loadLittle32(block + 0);
    const std::uint32_t w1 = loadLittle32(block + 4);
    const std::uint32_t w2 = loadLittle32(block + 8);
    const std::uint32_t w3 = loadLittle32(block + 12);
    const std::uint32_t w4 = loadLittle32(block + 16);
    const std::uint32_t w5 = loadLittle32(block + 20);
    const std::uint32_t w6 = loadLittle32(block + 24);
    const std::uint32_t w7 = loadLittle32(block + 28);
    const std::uint32_t w8 = loadLittle32(block + 32);
    const std::uint32_t w9 = loadLittle32(block + 36);
    const std::uint32_t w10 = loadLittle32(block + 40);
    const std::uint32_t w11 = loadLittle32(block + 44);
    const std::uint32_t w12 = loadLittle32(block + 48);
    const std::uint32_t w13 = loadLittle32(block + 52);
    const std::uint32_t w14 = loadLittle32(block + 56);
    const std::uint32_t w15 = loadLittle32(block + 60);
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    step<roundF, 7>(a, b, c, d, w0, 0xd76aa478);
    step<roundF, 12>(d, a, b, c, w1, 0xe8c7b756);
    step<roundF, 17>(c, d, a, b, w2, 0x242070db);
    step<roundF, 22>(b, c, d, a, w3, 0xc1bdceee);
    step<roundF, 7>(a, b, c, d, w4, 0xf57c0faf);
    step<roundF, 12>(d, a, b, c, w5, 0x4787c62a);
    step<roundF, 17>(c, d, a, b, w6, 0xa8304613);
    step<roundF, 22>(b, c, d, a, w7, 0xfd469501);
    step<roundF, 7>(a, b, c, d, w8, 0x698098d8);
    step<roundF, 12>(d, a, b, c, w9, 0x8b44f7af);
    step<roundF, 17>(c, d, a, b, w10, 0xffff5bb1);
    step<roundF, 22>(b, c, d, a, w11, 0x895cd7be);
    step<roundF, 7>(a, b, c, d, w12, 0x6b901122);
    step<roundF, 12>(d, a, b, c, w13, 0xfd987193);
    step<roundF, 17>(c, d, a, b, w14, 0xa679438e);
    step<roundF, 22>(b, c, d, a, w15, 0x49b40821);

    step<roundG, 5>(a, b, c, d, w1, 0xf61e2562);
    step<roundG, 9>(d, a, b, c, w6, 0xc040b340);
    step<roundG, 14>(c, d, a, b, w11, 0x265e5a51);
    step<roundG, 20>(b, c, d, a, w0, 0xe9b6c7aa);
    step<roundG, 5>(a, b, c, d, w5, 0xd62f105d);
    step<roundG, 9>(d, a, b, c, w10, 0x02441453);
    step<roundG, 14>(c, d, a, b, w15, 0xd8a1e681);
    step<roundG, 20>(b, c, d, a, w4, 0xe7d3fbc8);
    step<roundG, 5>(a, b, c, d, w9, 0x21e1cde6);
    step<roundG, 9>(d, a, b, c, w14, 0xc33707d6);
    step<roundG, 14>(c, d, a, b, w3, 0xf4d50d87);
    step<roundG, 20>(b, c, d, a, w8, 0x455a14ed);
    step<roundG, 5>(a, b, c, d, w13, 0xa9e3e905);
    step<roundG, 9>(d, a, b, c, w2, 0xfcefa3f8);
    step<roundG, 14>(c, d, a, b, w7, 0x676f02d9);
    step<roundG, 20>(b, c, d, a, w12, 0x8d2a4c8a);

    step<roundH, 4>(a, b, c, d, w5, 0xfffa3942);
    step<roundH, 11>(d, a, b, c, w8, 0x8771f681);
    step<roundH, 16>(c, d, a, b, w11, 0x6d9d6122);
    step<roundH, 23>(b, c, d, a, w14, 0xfde5380c);
    step<roundH, 4>(a, b, c, d, w1, 0xa4beea44);
    step<roundH, 11>(d, a, b, c, w4, 0x4bdecfa9);
    step<roundH, 16>(c, d, a, b, w7, 0xf6bb4b60);
    step<roundH, 23>(b, c, d, a, w10, 0xbebfbc70);
    step<roundH, 4>(a, b, c, d, w13, 0x289b7ec6);
    step<roundH, 11>(d, a, b, c, w0, 0xeaa127fa);
    step<roundH, 16>(c, d, a, b, w3, 0xd4ef3085);
    step<roundH, 23>(b, c, d, a, w6, 0x04881d05);
    step<roundH, 4>(a, b, c, d, w9, 0xd9d4d039);
    step<roundH, 11>(d, a, b, c, w12, 0xe6db99e5);
    step<roundH, 16>(c, d, a, b, w15, 0x1fa27cf8);
    step<roundH, 23>(b, c, d, a, w2, 0xc4ac5665);

    step<roundI, 6>(a, b, c, d, w0, 0xf4292244);
    step<roundI, 10>(d, a, b, c, w7, 0x432aff97);
    step<roundI, 15>(c, d, a, b, w14, 0xab9423a7);
    step<roundI, 21>(b, c, d, a, w5, 0xfc93a039);
    step<roundI, 6>(a, b, c, d, w12, 0x655b59c3);
    step<roundI, 10>(d, a, b, c, w3, 0x8f0ccc92);
    step<roundI, 15>(c, d, a, b, w10, 0xffeff47d);
    step<roundI, 21>(b, c, d, a, w1, 0x85845dd1);
    step<roundI, 6>(a, b, c, d, w8, 0x6fa87e4f);
    step<roundI, 10>(d, a, b, c, w15, 0xfe2ce6e0);
    step<roundI, 15>(c, d, a, b, w6, 0xa3014314);
    step<roundI, 21>(b, c, d, a, w13, 0x4e0811a1);
    step<roundI, 6>(a, b, c, d, w4, 0xf7537e82);
    step<roundI, 10>(d, a, b, c, w11, 0xbd3af235);
    step<roundI, 15>(c, d, a, b, w2, 0x2ad7d2bb);
    step<roundI, 21>(b, c, d, a, w9, 0xeb86d391);
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

std::size_t Md5::fillPending(std::span<const std::uint8_t> bytes) {
    if (pendingLength_ == 0) return 0;
    const std::size_t take = std::min(bytes.size(), 64 - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, bytes.data(), take);
    pendingLength_ += take;
    if (pendingLength_ == 64) {
        compress(pending_.data());
        pendingLength_ = 0;
    }
    return take;
}

void Md5::update(std::span<const std::uint8_t> bytes) {
    totalLength_ += bytes.size();
    const std::size_t taken = fillPending(bytes);
    const std::uint8_t* data = bytes.data() + taken;
    std::size_t left = bytes.size() - taken;
    if (left == 0) return;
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

bool md5LanesAvailable() {
    static const bool available = md5LanesBuilt() && processorHasAvx2();
    return available;
}

void updateEach(std::span<const Md5Piece> pieces, Md5Kernel kernel) {
    struct Run {
        Md5* md5;
        const std::uint8_t* blocks;
        std::size_t blockCount;
    };
    std::vector<Run> runs;
    runs.reserve(pieces.size());
    for (const Md5Piece& piece : pieces) {
        Md5& md5 = *piece.md5;
        md5.totalLength_ += piece.bytes.size();
        const std::span<const std::uint8_t> rest =
            piece.bytes.subspan(md5.fillPending(piece.bytes));
        // A message whose block is still not complete has taken every byte.
        const std::size_t whole = md5.pendingLength_ == 0 ? rest.size() / 64 : 0;
        const std::span<const std::uint8_t> tail = rest.subspan(whole * 64);
        std::memcpy(md5.pending_.data() + md5.pendingLength_, tail.data(), tail.size());
        md5.pendingLength_ += tail.size();
        if (whole > 0) runs.push_back({&md5, rest.data(), whole});
    }
    const bool lanes = kernel != Md5Kernel::Scalar && md5LanesAvailable();
    // The lanes cost the same however many of them are used; one message alone goes
    // faster on its own.
    constexpr std::size_t kFewestLanes = 2;
    std::size_t next = 0;
    Run* lane[kMd5Lanes] = {};
    std::size_t busy = 0;
    for (;;) {
        for (Run*& slot : lane) {
            if (slot == nullptr && next < runs.size()) {
                slot = &runs[next++];
                ++busy;
            }
        }
        if (busy == 0) break;
        if (!lanes || busy < kFewestLanes) {
            for (Run*& slot : lane) {
                if (slot == nullptr) continue;
                for (std::size_t i = 0; i < slot->blockCount; ++i)
                    slot->md5->compress(slot->blocks + 64 * i);
                slot = nullptr;
                --busy;
            }
            continue;
        }
        std::size_t count = SIZE_MAX;
        const std::uint8_t* spare = nullptr;
        for (Run* slot : lane) {
            if (slot == nullptr) continue;
            count = std::min(count, slot->blockCount);
            spare = slot->blocks;
        }
        std::uint32_t states[4 * kMd5Lanes] = {};
        const std::uint8_t* blocks[kMd5Lanes];
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            // An idle lane hashes a busy lane's bytes, and its result is dropped.
            blocks[l] = lane[l] != nullptr ? lane[l]->blocks : spare;
            if (lane[l] == nullptr) continue;
            for (std::size_t w = 0; w < 4; ++w)
                states[kMd5Lanes * w + l] = lane[l]->md5->state_[w];
        }
        compressMd5Lanes(states, blocks, count);
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            Run*& slot = lane[l];
            if (slot == nullptr) continue;
            for (std::size_t w = 0; w < 4; ++w)
                slot->md5->state_[w] = states[kMd5Lanes * w + l];
            slot->blocks += 64 * count;
            slot->blockCount -= count;
            if (slot->blockCount == 0) {
                slot = nullptr;
                --busy;
            }
        }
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
