#include "recovery/gf16.h"
#include "recovery/gf16_kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace zarn::recovery {

// A word's product is the XOR of the products of its four nibbles. PSHUFB looks up
// sixteen entries at once, so the low and the high bytes of 32 words are gathered into
// separate registers, each nibble looks up the low and the high byte of its product, and
// the two result registers are interleaved back into words.
__attribute__((target("avx2"))) std::size_t multiplyAddAvx2(std::uint8_t* target,
                                                            const std::uint8_t* source,
                                                            std::size_t length,
                                                            std::uint16_t factor) {
    alignas(16) std::uint8_t lowTable[4][16];
    alignas(16) std::uint8_t highTable[4][16];
    for (int nibble = 0; nibble < 4; ++nibble) {
        for (unsigned value = 0; value < 16; ++value) {
            const std::uint16_t product =
                gfMultiply(factor, static_cast<std::uint16_t>(value << (4 * nibble)));
            lowTable[nibble][value] = static_cast<std::uint8_t>(product & 0xff);
            highTable[nibble][value] = static_cast<std::uint8_t>(product >> 8);
        }
    }
    __m256i low[4];
    __m256i high[4];
    for (int nibble = 0; nibble < 4; ++nibble) {
        low[nibble] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(lowTable[nibble])));
        high[nibble] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(highTable[nibble])));
    }
    const __m256i byteMask = _mm256_set1_epi16(0x00ff);
    const __m256i nibbleMask = _mm256_set1_epi8(0x0f);
    std::size_t at = 0;
    for (; at + 64 <= length; at += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at + 32));
        const __m256i lowBytes =
            _mm256_packus_epi16(_mm256_and_si256(a, byteMask), _mm256_and_si256(b, byteMask));
        const __m256i highBytes =
            _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        const __m256i n0 = _mm256_and_si256(lowBytes, nibbleMask);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lowBytes, 4), nibbleMask);
        const __m256i n2 = _mm256_and_si256(highBytes, nibbleMask);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(highBytes, 4), nibbleMask);
        const __m256i resultLow = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
        const __m256i resultHigh = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
        // packus worked within each 128-bit lane, so unpacking within lanes puts every
        // word back where it came from: the low half belongs to a, the high half to b.
        const __m256i productA = _mm256_unpacklo_epi8(resultLow, resultHigh);
        const __m256i productB = _mm256_unpackhi_epi8(resultLow, resultHigh);
        __m256i* out = reinterpret_cast<__m256i*>(target + at);
        _mm256_storeu_si256(out, _mm256_xor_si256(_mm256_loadu_si256(out), productA));
        _mm256_storeu_si256(out + 1, _mm256_xor_si256(_mm256_loadu_si256(out + 1), productB));
    }
    return at;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

std::size_t multiplyAddAvx2(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint16_t) {
    return 0;
}

}  // namespace zarn::recovery

#endif
