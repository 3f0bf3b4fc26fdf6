// Built with AVX2 enabled (see CMakeLists.txt): nothing but md5_lanes.h and the intrinsics
// may be included here, for the reason md5_lanes.h gives.
#include "recovery/md5_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace zarn::recovery {

namespace {

using Vector = __m256i;

inline Vector add(Vector a, Vector b) {
    return _mm256_add_epi32(a, b);
}

// The round functions in the forms md5.cpp uses, so the part without b comes first.
inline Vector roundF(Vector b, Vector c, Vector d) {
    return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
}
inline Vector roundG(Vector b, Vector c, Vector d) {
    return add(_mm256_andnot_si256(d, c), _mm256_and_si256(b, d));
}
inline Vector roundH(Vector b, Vector c, Vector d) {
    return _mm256_xor_si256(b, _mm256_xor_si256(c, d));
}
inline Vector roundI(Vector b, Vector c, Vector d) {
    const Vector notD = _mm256_xor_si256(d, _mm256_set1_epi32(-1));
    return _mm256_xor_si256(c, _mm256_or_si256(b, notD));
}

template <Vector (*kRound)(Vector, Vector, Vector), int kShift>
inline void step(Vector& a, Vector b, Vector c, Vector d, Vector word, std::uint32_t sine) {
    const Vector sum =
        add(add(a, add(word, _mm256_set1_epi32(static_cast<int>(sine)))), kRound(b, c, d));
    a = add(b,
            _mm256_or_si256(_mm256_slli_epi32(sum, kShift), _mm256_srli_epi32(sum, 32 - kShift)));
}

// Words first..first+7 of the eight lanes' blocks, turned so that out[i] holds word
// first + i of every lane: an 8 by 8 transpose of 32-bit words.
inline void loadWords(const std::uint8_t* const* at, std::size_t offset, Vector* out) {
    Vector r[8];
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane)
        r[lane] = _mm256_loadu_si256(reinterpret_cast<const Vector*>(at[lane] + offset));
    const Vector t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const Vector t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const Vector t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const Vector t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const Vector t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const Vector t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const Vector t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const Vector t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const Vector u0 = _mm256_unpacklo_epi64(t0, t2);
    const Vector u1 = _mm256_unpackhi_epi64(t0, t2);
    const Vector u2 = _mm256_unpacklo_epi64(t1, t3);
    const Vector u3 = _mm256_unpackhi_epi64(t1, t3);
    const Vector u4 = _mm256_unpacklo_epi64(t4, t6);
    const Vector u5 = _mm256_unpackhi_epi64(t4, t6);
    const Vector u6 = _mm256_unpacklo_epi64(t5, t7);
    const Vector u7 = _mm256_unpackhi_epi64(t5, t7);
    out[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    out[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    out[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    out[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

}  // namespace

void compressMd5Lanes(std::uint32_t* states, const std::uint8_t* const* blocks,
                      std::size_t blockCount) {
    const std::uint8_t* at[kMd5Lanes];
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane)
        at[lane] = blocks[lane];
    Vector* const state = reinterpret_cast<Vector*>(states);
    Vector a = _mm256_loadu_si256(state + 0);
    Vector b = _mm256_loadu_si256(state + 1);
    Vector c = _mm256_loadu_si256(state + 2);
    Vector d = _mm256_loadu_si256(state + 3);
    for (std::size_t block = 0; block < blockCount; ++block) {
        Vector w[16];
        loadWords(at, 0, w);
        loadWords(at, 32, w + 8);
        for (const std::uint8_t*& lane : at)
            lane += 64;
        const Vector a0 = a;
        const Vector b0 = b;
        const Vector c0 = c;
        const Vector d0 = d;
        // The steps, constants and shifts of RFC 1321 in its order, as in md5.cpp.
        step<roundF, 7>(a, b, c, d, w[0], 0xd76aa478);
        step<roundF, 12>(d, a, b, c, w[1], 0xe8c7b756);
        step<roundF, 17>(c, d, a, b, w[2], 0x242070db);
        step<roundF, 22>(b, c, d, a, w[3], 0xc1bdceee);
        step<roundF, 7>(a, b, c, d, w[4], 0xf57c0faf);
        step<roundF, 12>(d, a, b, c, w[5], 0x4787c62a);
        step<roundF, 17>(c, d, a, b, w[6], 0xa8304613);
        step<roundF, 22>(b, c, d, a, w[7], 0xfd469501);
        step<roundF, 7>(a, b, c, d, w[8], 0x698098d8);
        step<roundF, 12>(d, a, b, c, w[9], 0x8b44f7af);
        step<roundF, 17>(c, d, a, b, w[10], 0xffff5bb1);
        step<roundF, 22>(b, c, d, a, w[11], 0x895cd7be);
        step<roundF, 7>(a, b, c, d, w[12], 0x6b901122);
        step<roundF, 12>(d, a, b, c, w[13], 0xfd987193);
        step<roundF, 17>(c, d, a, b, w[14], 0xa679438e);
        step<roundF, 22>(b, c, d, a, w[15], 0x49b40821);

        step<roundG, 5>(a, b, c, d, w[1], 0xf61e2562);
        step<roundG, 9>(d, a, b, c, w[6], 0xc040b340);
        step<roundG, 14>(c, d, a, b, w[11], 0x265e5a51);
        step<roundG, 20>(b, c, d, a, w[0], 0xe9b6c7aa);
        step<roundG, 5>(a, b, c, d, w[5], 0xd62f105d);
        step<roundG, 9>(d, a, b, c, w[10], 0x02441453);
        step<roundG, 14>(c, d, a, b, w[15], 0xd8a1e681);
        step<roundG, 20>(b, c, d, a, w[4], 0xe7d3fbc8);
        step<roundG, 5>(a, b, c, d, w[9], 0x21e1cde6);
        step<roundG, 9>(d, a, b, c, w[14], 0xc33707d6);
        step<roundG, 14>(c, d, a, b, w[3], 0xf4d50d87);
        step<roundG, 20>(b, c, d, a, w[8], 0x455a14ed);
        step<roundG, 5>(a, b, c, d, w[13], 0xa9e3e905);
        step<roundG, 9>(d, a, b, c, w[2], 0xfcefa3f8);
        step<roundG, 14>(c, d, a, b, w[7], 0x676f02d9);
        step<roundG, 20>(b, c, d, a, w[12], 0x8d2a4c8a);

        step<roundH, 4>(a, b, c, d, w[5], 0xfffa3942);
        step<roundH, 11>(d, a, b, c, w[8], 0x8771f681);
        step<roundH, 16>(c, d, a, b, w[11], 0x6d9d6122);
        step<roundH, 23>(b, c, d, a, w[14], 0xfde5380c);
        step<roundH, 4>(a, b, c, d, w[1], 0xa4beea44);
        step<roundH, 11>(d, a, b, c, w[4], 0x4bdecfa9);
        step<roundH, 16>(c, d, a, b, w[7], 0xf6bb4b60);
        step<roundH, 23>(b, c, d, a, w[10], 0xbebfbc70);
        step<roundH, 4>(a, b, c, d, w[13], 0x289b7ec6);
        step<roundH, 11>(d, a, b, c, w[0], 0xeaa127fa);
        step<roundH, 16>(c, d, a, b, w[3], 0xd4ef3085);
        step<roundH, 23>(b, c, d, a, w[6], 0x04881d05);
        step<roundH, 4>(a, b, c, d, w[9], 0xd9d4d039);
        step<roundH, 11>(d, a, b, c, w[12], 0xe6db99e5);
        step<roundH, 16>(c, d, a, b, w[15], 0x1fa27cf8);
        step<roundH, 23>(b, c, d, a, w[2], 0xc4ac5665);

        step<roundI, 6>(a, b, c, d, w[0], 0xf4292244);
        step<roundI, 10>(d, a, b, c, w[7], 0x432aff97);
        step<roundI, 15>(c, d, a, b, w[14], 0xab9423a7);
        step<roundI, 21>(b, c, d, a, w[5], 0xfc93a039);
        step<roundI, 6>(a, b, c, d, w[12], 0x655b59c3);
        step<roundI, 10>(d, a, b, c, w[3], 0x8f0ccc92);
        step<roundI, 15>(c, d, a, b, w[10], 0xffeff47d);
        step<roundI, 21>(b, c, d, a, w[1], 0x85845dd1);
        step<roundI, 6>(a, b, c, d, w[8], 0x6fa87e4f);
        step<roundI, 10>(d, a, b, c, w[15], 0xfe2ce6e0);
        step<roundI, 15>(c, d, a, b, w[6], 0xa3014314);
        step<roundI, 21>(b, c, d, a, w[13], 0x4e0811a1);
        step<roundI, 6>(a, b, c, d, w[4], 0xf7537e82);
        step<roundI, 10>(d, a, b, c, w[11], 0xbd3af235);
        step<roundI, 15>(c, d, a, b, w[2], 0x2ad7d2bb);
        step<roundI, 21>(b, c, d, a, w[9], 0xeb86d391);
        a = add(a, a0);
        b = add(b, b0);
        c = add(c, c0);
        d = add(d, d0);
    }
    _mm256_storeu_si256(state + 0, a);
    _mm256_storeu_si256(state + 1, b);
    _mm256_storeu_si256(state + 2, c);
    _mm256_storeu_si256(state + 3, d);
}

bool md5LanesBuilt() {
    return true;
}

}  // namespace zarn::recovery

#else

namespace zarn::recovery {

// A compiler or processor without AVX2: never called, as the processor is asked first.
void compressMd5Lanes(std::uint32_t*, const std::uint8_t* const*, std::size_t) {}

bool md5LanesBuilt() {
    return false;
}

}  // namespace zarn::recovery

#endif
