#pragma once

// The loads of the kernels that hash eight messages in the 32-bit lanes of a 256-bit
// register (the AVX2 one, and the one that adds the rotate and the three-input logic of
// AVX-512). Included only by files built for those instructions, and, like md5_steps.h, a
// template over each file's own operations type, so that no copy built for one can be
// picked by the linker for the other.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace zarn::recovery::md5_steps {

// Words offset/4 .. offset/4 + 7 of the eight lanes' blocks, turned so that out[i] holds
// word offset/4 + i of every lane: an 8 by 8 transpose of 32-bit words.
template <class Ops>
inline void loadEightWords(const std::uint8_t* const* at, std::size_t offset, __m256i* out) {
    __m256i r[8];
    for (std::size_t lane = 0; lane < 8; ++lane)
        r[lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[lane] + offset));
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    out[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    out[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    out[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    out[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The sixteen words of the eight lanes' blocks, for Ops::loadBlockWords.
template <class Ops>
inline void loadBlockWordsOfEight(const std::uint8_t* const* at, __m256i* words) {
    loadEightWords<Ops>(at, 0, words);
    loadEightWords<Ops>(at, 32, words + 8);
}

}  // namespace zarn::recovery::md5_steps
