// Built with PCLMULQDQ and SSE4.1 enabled (see CMakeLists.txt): nothing but
// crc32_folding.h and the intrinsics may be included here, for the reason md5_lanes.h gives.
#include "recovery/crc32_folding.h"

#if defined(__PCLMUL__) && defined(__SSE4_1__)
#include <immintrin.h>

namespace zarn::recovery {

namespace {

// The bit-reflected constants of the folding method (Gopal et al., "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ Instruction", Intel 2009) for the polynomial
// 0x04C11DB7: x^(64k) mod P for the distances the loops fold over, and the polynomial and
// its Barrett quotient for the last reduction.
constexpr long long kFold512Low = 0x0154442bd4;
constexpr long long kFold512High = 0x01c6e41596;
constexpr long long kFold128Low = 0x01751997d0;
constexpr long long kFold128High = 0x00ccaa009e;
constexpr long long kFold64 = 0x0163cd6124;
constexpr long long kPolynomial = 0x01db710641;
constexpr long long kBarrett = 0x01f7011641;

// value times the low constant of k at its low half, plus times the high one at its high
// half, plus next: one fold of 128 bits over the distance k is for.
inline __m128i fold(__m128i value, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(value, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(value, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

}  // namespace

std::uint32_t foldCrc32(std::uint32_t state, const std::uint8_t* bytes, std::size_t length) {
    // Four lanes of 128 bits run 512 bits apart, then fold into one.
    __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load(bytes + 16);
    __m128i x3 = load(bytes + 32);
    __m128i x4 = load(bytes + 48);
    bytes += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(kFold512High, kFold512Low);
    while (length >= 64) {
        x1 = fold(x1, k512, load(bytes));
        x2 = fold(x2, k512, load(bytes + 16));
        x3 = fold(x3, k512, load(bytes + 32));
        x4 = fold(x4, k512, load(bytes + 48));
        bytes += 64;
        length -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(kFold128High, kFold128Low);
    x1 = fold(x1, k128, x2);
    x1 = fold(x1, k128, x3);
    x1 = fold(x1, k128, x4);
    while (length >= 16) {
        x1 = fold(x1, k128, load(bytes));
        bytes += 16;
        length -= 16;
    }
    // 128 bits to 64, then 64 to 32 by Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
    const __m128i k64 = _mm_set_epi64x(0, kFold64);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00),
                      _mm_srli_si128(x, 4));
    const __m128i barrett = _mm_set_epi64x(kBarrett, kPolynomial);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool crc32FoldingBuilt() {
    return true;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

// A compiler or processor without the carry-less multiply: never called, as the processor
// is asked first.
std::uint32_t foldCrc32(std::uint32_t state, const std::uint8_t*, std::size_t) {
    return state;
}

bool crc32FoldingBuilt() {
    return false;
}

}  // namespace zarn::recovery

#endif
