// Built with AVX2 enabled (see CMakeLists.txt): nothing but md5_lanes.h, md5_steps.h,
// md5_lanes_eight.h and the intrinsics may be included here, for the reason md5_lanes.h
// gives.
#include "recovery/md5_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "recovery/md5_lanes_eight.h"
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
        md5_steps::loadBlockWordsOfEight<Avx2Ops>(at, words);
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
