// Built with AVX2, AVX-512F and AVX-512VL enabled (see CMakeLists.txt): nothing but
// md5_lanes.h, md5_steps.h, md5_lanes_eight.h and the intrinsics may be included here, for
// the reason md5_lanes.h gives.
#include "recovery/md5_lanes.h"

#if defined(__AVX512F__) && defined(__AVX512VL__)
#include <immintrin.h>

#include "recovery/md5_lanes_eight.h"
#include "recovery/md5_steps.h"

namespace zarn::recovery {

namespace {

// The eight lanes of the AVX2 kernel, with two instructions of AVX-512 on the same 256-bit
// registers: the rotate, one instruction where AVX2 takes three, and the three-input logic,
// which makes each round function one instruction. Both lie on the path from one step to
// the next, which is what bounds the speed of a step.
struct Avx512Ops {
    using Word = __m256i;
    static constexpr std::size_t kLanes = kMd5Avx512Lanes;

    static Word add(Word a, Word b) { return _mm256_add_epi32(a, b); }
    static Word constant(std::uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }
    template <int kCount>
    static Word rotateLeft(Word value) {
        return _mm256_rol_epi32(value, kCount);
    }
    // The truth tables of RFC 1321's functions, bit (b << 2 | c << 1 | d) of each byte:
    // F = b ? c : d, G = d ? b : c, H = b ^ c ^ d, I = c ^ (b | ~d).
    static Word roundF(Word b, Word c, Word d) { return _mm256_ternarylogic_epi32(b, c, d, 0xca); }
    static Word roundG(Word b, Word c, Word d) { return _mm256_ternarylogic_epi32(b, c, d, 0xe4); }
    static Word roundH(Word b, Word c, Word d) { return _mm256_ternarylogic_epi32(b, c, d, 0x96); }
    static Word roundI(Word b, Word c, Word d) { return _mm256_ternarylogic_epi32(b, c, d, 0x39); }

    static Word load(const std::uint32_t* words) {
        return _mm256_loadu_si256(reinterpret_cast<const Word*>(words));
    }
    static void store(std::uint32_t* words, Word value) {
        _mm256_storeu_si256(reinterpret_cast<Word*>(words), value);
    }
    static void loadBlockWords(const std::uint8_t* const* at, Word* words) {
        md5_steps::loadBlockWordsOfEight<Avx512Ops>(at, words);
    }
};

}  // namespace

void compressMd5LanesAvx512(std::uint32_t* states, const std::uint8_t* const* blocks,
                            std::size_t blockCount) {
    md5_steps::compressLanes<Avx512Ops>(states, blocks, blockCount);
}

bool md5LanesAvx512Built() {
    return true;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

// A compiler without AVX-512: never called, as the processor is asked first.
void compressMd5LanesAvx512(std::uint32_t*, const std::uint8_t* const*, std::size_t) {}

bool md5LanesAvx512Built() {
    return false;
}

}  // namespace zarn::recovery

#endif
