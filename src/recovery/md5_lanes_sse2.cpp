// Four messages at once in the lanes of SSE2, the fallback where the processor has no AVX2.
// SSE2 is part of every x86-64 processor, so this file needs no flags of its own; its
// includes are kept to those of the AVX2 file all the same, for the reason md5_lanes.h
// gives.
#include "recovery/md5_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "recovery/md5_steps.h"

namespace zarn::recovery {

namespace {

// Four messages' words in the lanes of one register, for md5_steps.h. SSE2 has no rotate:
// two shifts and an or, as in the AVX2 file.
struct Sse2Ops {
    using Word = __m128i;
    static constexpr std::size_t kLanes = kMd5Sse2Lanes;

    static Word add(Word a, Word b) { return _mm_add_epi32(a, b); }
    static Word constant(std::uint32_t value) { return _mm_set1_epi32(static_cast<int>(value)); }
    template <int kCount>
    static Word rotateLeft(Word value) {
        return _mm_or_si128(_mm_slli_epi32(value, kCount), _mm_srli_epi32(value, 32 - kCount));
    }
    // The round functions in the forms md5.cpp gives them.
    static Word roundF(Word b, Word c, Word d) {
        return _mm_xor_si128(d, _mm_and_si128(b, _mm_xor_si128(c, d)));
    }
    static Word roundG(Word b, Word c, Word d) {
        return add(_mm_andnot_si128(d, c), _mm_and_si128(b, d));
    }
    static Word roundH(Word b, Word c, Word d) { return _mm_xor_si128(b, _mm_xor_si128(c, d)); }
    static Word roundI(Word b, Word c, Word d) {
        const Word notD = _mm_xor_si128(d, _mm_set1_epi32(-1));
        return _mm_xor_si128(c, _mm_or_si128(b, notD));
    }

    // Unaligned loads and stores throughout: the state array and the blocks lie where the
    // caller's buffers put them.
    static Word load(const std::uint32_t* words) {
        return _mm_loadu_si128(reinterpret_cast<const Word*>(words));
    }
    static void store(std::uint32_t* words, Word value) {
        _mm_storeu_si128(reinterpret_cast<Word*>(words), value);
    }
    static void loadBlockWords(const std::uint8_t* const* at, Word* words) {
        for (std::size_t quarter = 0; quarter < 4; ++quarter)
            loadFourWords(at, 16 * quarter, words + 4 * quarter);
    }

    // Words first..first+3 of the four lanes' blocks, turned so that out[i] holds word
    // first + i of every lane: a 4 by 4 transpose of 32-bit words.
    static void loadFourWords(const std::uint8_t* const* at, std::size_t offset, Word* out) {
        Word r[4];
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            r[lane] = _mm_loadu_si128(reinterpret_cast<const Word*>(at[lane] + offset));
        const Word t0 = _mm_unpacklo_epi32(r[0], r[1]);
        const Word t1 = _mm_unpackhi_epi32(r[0], r[1]);
        const Word t2 = _mm_unpacklo_epi32(r[2], r[3]);
        const Word t3 = _mm_unpackhi_epi32(r[2], r[3]);
        out[0] = _mm_unpacklo_epi64(t0, t2);
        out[1] = _mm_unpackhi_epi64(t0, t2);
        out[2] = _mm_unpacklo_epi64(t1, t3);
        out[3] = _mm_unpackhi_epi64(t1, t3);
    }
};

}  // namespace

void compressMd5LanesSse2(std::uint32_t* states, const std::uint8_t* const* blocks,
                          std::size_t blockCount) {
    md5_steps::compressLanes<Sse2Ops>(states, blocks, blockCount);
}

bool md5LanesSse2Built() {
    return true;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

// A processor without SSE2 (not x86-64): never called, as md5LanesSse2Built is asked first.
void compressMd5LanesSse2(std::uint32_t*, const std::uint8_t* const*, std::size_t) {}

bool md5LanesSse2Built() {
    return false;
}

}  // namespace zarn::recovery

#endif
