// Built with AVX2 enabled (see CMakeLists.txt): nothing but md5_lanes.h, md5_steps.h and the
// intrinsics may be included here, for the reason md5_lanes.h gives.
#include "recovery/md5_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "recovery/md5_steps.h"

namespace zarn::recovery {

namespace {

// Eight messages' words in the lanes of one register, for md5_steps.h.
struct Avx2Ops {
    using Word = __m256i;
    static constexpr std::size_t kLanes = kMd5Avx2Lanes;

    static Word add(Word a, Word b) { return _mm256_add_epi32(a, b); }
    static Word constant(std::uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }
    template <int kCount>
    static Word rotateLeft(Word value) {
        return _mm256_or_si256(_mm256_slli_epi32(value, kCount),
                               _mm256_srli_epi32(value, 32 - kCount));
    }
    // The round functions in the forms md5.cpp gives them.
    static Word roundF(Word b, Word c, Word d) {
        return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
    }
    static Word roundG(Word b, Word c, Word d) {
        return add(_mm256_andnot_si256(d, c), _mm256_and_si256(b, d));
    }
    static Word roundH(Word b, Word c, Word d) {
        return _mm256_xor_si256(b, _mm256_xor_si256(c, d));
    }
    static Word roundI(Word b, Word c, Word d) {
        const Word notD = _mm256_xor_si256(d, _mm256_set1_epi32(-1));
        return _mm256_xor_si256(c, _mm256_or_si256(b, notD));
    }

    static Word load(const std::uint32_t* words) {
        return _mm256_loadu_si256(reinterpret_cast<const Word*>(words));
    }
    static void store(std::uint32_t* words, Word value) {
        _mm256_storeu_si256(reinterpret_cast<Word*>(words), value);
    }
    static void loadBlockWords(const std::uint8_t* const* at, Word* words) {
        loadEightWords(at, 0, words);
        loadEightWords(at, 32, words + 8);
    }

    // Words first..first+7 of the eight lanes' blocks, turned so that out[i] holds word
    // first + i of every lane: an 8 by 8 transpose of 32-bit words.
    static void loadEightWords(const std::uint8_t* const* at, std::size_t offset, Word* out) {
        Word r[8];
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            r[lane] = _mm256_loadu_si256(reinterpret_cast<const Word*>(at[lane] + offset));
        const Word t0 = _mm256_unpacklo_epi32(r[0], r[1]);
        const Word t1 = _mm256_unpackhi_epi32(r[0], r[1]);
        const Word t2 = _mm256_unpacklo_epi32(r[2], r[3]);
        const Word t3 = _mm256_unpackhi_epi32(r[2], r[3]);
        const Word t4 = _mm256_unpacklo_epi32(r[4], r[5]);
        const Word t5 = _mm256_unpackhi_epi32(r[4], r[5]);
        const Word t6 = _mm256_unpacklo_epi32(r[6], r[7]);
        const Word t7 = _mm256_unpackhi_epi32(r[6], r[7]);
        const Word u0 = _mm256_unpacklo_epi64(t0, t2);
        const Word u1 = _mm256_unpackhi_epi64(t0, t2);
        const Word u2 = _mm256_unpacklo_epi64(t1, t3);
        const Word u3 = _mm256_unpackhi_epi64(t1, t3);
        const Word u4 = _mm256_unpacklo_epi64(t4, t6);
        const Word u5 = _mm256_unpackhi_epi64(t4, t6);
        const Word u6 = _mm256_unpacklo_epi64(t5, t7);
        const Word u7 = _mm256_unpackhi_epi64(t5, t7);
        out[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
        out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
        out[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
        out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
        out[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
        out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
        out[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
        out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
    }
};

}  // namespace

void compressMd5LanesAvx2(std::uint32_t* states, const std::uint8_t* const* blocks,
                          std::size_t blockCount) {
    md5_steps::compressLanes<Avx2Ops>(states, blocks, blockCount);
}

bool md5LanesAvx2Built() {
    return true;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

// A compiler or processor without AVX2: never called, as the processor is asked first.
void compressMd5LanesAvx2(std::uint32_t*, const std::uint8_t* const*, std::size_t) {}

bool md5LanesAvx2Built() {
    return false;
}

}  // namespace zarn::recovery

#endif
