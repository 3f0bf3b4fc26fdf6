#include "recovery/md5.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/processor_features.h"
#include "recovery/md5_lanes.h"
#include "recovery/md5_steps.h"

namespace zarn::recovery {

namespace {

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

// The scalar word for the steps of md5_steps.h. The round functions are written in forms
// whose part without b (the word the step before has just made) can be worked out first: F
// with one operation less than RFC 1321 writes, G as a sum of two parts that cannot carry
// into each other.
struct ScalarOps {
    using Word = std::uint32_t;
    static Word add(Word a, Word b) { return a + b; }
    static Word constant(std::uint32_t value) { return value; }
    template <int kCount>
    static Word rotateLeft(Word value) {
        return std::rotl(value, kCount);
    }
    static Word roundF(Word b, Word c, Word d) { return d ^ (b & (c ^ d)); }
    static Word roundG(Word b, Word c, Word d) { return (c & ~d) + (b & d); }
    static Word roundH(Word b, Word c, Word d) { return b ^ (c ^ d); }
    static Word roundI(Word b, Word c, Word d) { return c ^ (b | ~d); }
};

void compressMd5Block(std::uint32_t* state, const std::uint8_t* block) {
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    // The sixteen words are loaded once, before the steps (loaded where each step asks for
    // its word, the block function ran a fifth slower).
    std::uint32_t words[16];
    for (std::size_t i = 0; i < 16; ++i)
        words[i] = loadLittle32(block + 4 * i);
    md5_steps::hashBlock<ScalarOps>(a, b, c, d, words);
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::compress(const std::uint8_t* block) {
    compressMd5Block(state_.data(), block);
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

bool md5KernelAvailable(Md5Kernel kernel) {
    switch (kernel) {
        case Md5Kernel::Automatic:
        case Md5Kernel::Scalar:
            return true;
        case Md5Kernel::Sse2:
            return md5LanesSse2Built();
        case Md5Kernel::Avx2: {
            static const bool available = md5LanesAvx2Built() && processorHasAvx2();
            return available;
        }
        case Md5Kernel::Avx512: {
            static const bool available = md5LanesAvx512Built() && processorHasAvx512();
            return available;
        }
    }
    return false;
}

namespace {

// The whole blocks one call gives one message.
struct Run {
    std::uint32_t* state;
    const std::uint8_t* blocks;
    std::size_t blockCount;
};

struct LaneKernel {
    std::size_t lanes;
    void (*compress)(std::uint32_t* states, const std::uint8_t* const* blocks,
                     std::size_t blockCount);
};

void compressRun(Run& run) {
    for (std::size_t i = 0; i < run.blockCount; ++i)
        compressMd5Block(run.state, run.blocks + 64 * i);
    run.blockCount = 0;
}

// The runs through the lanes: each lane takes the next run as soon as its own is done, so
// runs of different lengths keep the lanes busy; what is left for a single lane goes on
// alone, faster than in a register of idle lanes.
void compressInLanes(std::span<Run> runs, LaneKernel kernel) {
    constexpr std::size_t kFewestLanes = 2;
    std::size_t next = 0;
    Run* lane[kMd5Lanes] = {};
    std::size_t busy = 0;
    for (;;) {
        for (std::size_t l = 0; l < kernel.lanes; ++l) {
            if (lane[l] == nullptr && next < runs.size()) {
                lane[l] = &runs[next++];
                ++busy;
            }
        }
        if (busy == 0) break;
        if (busy < kFewestLanes) {
            for (Run*& slot : lane) {
                if (slot == nullptr) continue;
                compressRun(*slot);
                slot = nullptr;
                --busy;
            }
            continue;
        }
        std::size_t count = SIZE_MAX;
        const std::uint8_t* spare = nullptr;
        for (std::size_t l = 0; l < kernel.lanes; ++l) {
            if (lane[l] == nullptr) continue;
            count = std::min(count, lane[l]->blockCount);
            spare = lane[l]->blocks;
        }
        std::uint32_t states[4 * kMd5Lanes] = {};
        const std::uint8_t* blocks[kMd5Lanes] = {};
        for (std::size_t l = 0; l < kernel.lanes; ++l) {
            // An idle lane hashes a busy lane's bytes, and its result is dropped.
            blocks[l] = lane[l] != nullptr ? lane[l]->blocks : spare;
            if (lane[l] == nullptr) continue;
            for (std::size_t w = 0; w < 4; ++w)
                states[kernel.lanes * w + l] = lane[l]->state[w];
        }
        kernel.compress(states, blocks, count);
        for (std::size_t l = 0; l < kernel.lanes; ++l) {
            Run*& slot = lane[l];
            if (slot == nullptr) continue;
            for (std::size_t w = 0; w < 4; ++w)
                slot->state[w] = states[kernel.lanes * w + l];
            slot->blocks += 64 * count;
            slot->blockCount -= count;
            if (slot->blockCount == 0) {
                slot = nullptr;
                --busy;
            }
        }
    }
}

Md5Kernel kernelToRun(Md5Kernel asked) {
    if (asked != Md5Kernel::Automatic && md5KernelAvailable(asked)) return asked;
    if (md5KernelAvailable(Md5Kernel::Avx512)) return Md5Kernel::Avx512;
    if (md5KernelAvailable(Md5Kernel::Avx2)) return Md5Kernel::Avx2;
    if (md5KernelAvailable(Md5Kernel::Sse2)) return Md5Kernel::Sse2;
    return Md5Kernel::Scalar;
}

}  // namespace

void updateEach(std::span<const Md5Piece> pieces, Md5Kernel kernel) {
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
        if (whole > 0) runs.push_back({md5.state_.data(), rest.data(), whole});
    }
    switch (kernelToRun(kernel)) {
        case Md5Kernel::Avx512:
            compressInLanes(runs, {kMd5Avx512Lanes, compressMd5LanesAvx512});
            break;
        case Md5Kernel::Avx2:
            compressInLanes(runs, {kMd5Avx2Lanes, compressMd5LanesAvx2});
            break;
        case Md5Kernel::Sse2:
            compressInLanes(runs, {kMd5Sse2Lanes, compressMd5LanesSse2});
            break;
        case Md5Kernel::Automatic:
        case Md5Kernel::Scalar:
            for (Run& run : runs)
                compressRun(run);
            break;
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
