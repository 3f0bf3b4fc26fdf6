#pragma once

#include <cstddef>
#include <cstdint>

// The 64 steps of RFC 1321 over one block, written once for the scalar block function and
// for the kernels that hash several messages at once in the lanes of a vector register.
//
// Ops names the word the steps work on (one 32-bit word, or a register of them, one per
// message) and its operations, all static:
//   Word add(Word, Word);
//   Word constant(std::uint32_t);           // the value in every lane
//   template <int kCount> Word rotateLeft(Word);
//   Word roundF(Word b, Word c, Word d);    // and roundG, roundH, roundI
// Words gives the sixteen words of the block (of every lane) by index. A kernel of lanes
// adds, for compressLanes:
//   kLanes;
//   Word load(const std::uint32_t*), void store(std::uint32_t*, Word);   // unaligned
//   void loadBlockWords(const std::uint8_t* const* at, Word* words);    // 16, lane by lane
//
// Files built for a wider instruction set include this too. Everything here is a template
// over Ops, and each file's Ops is its own (in an unnamed namespace), so no copy made for
// one instruction set can be picked by the linker for another.
namespace zarn::recovery::md5_steps {

template <class Ops,
          typename Ops::Word (*kRound)(typename Ops::Word, typename Ops::Word, typename Ops::Word),
          int kShift>
inline void step(typename Ops::Word& a, typename Ops::Word b, typename Ops::Word c,
                 typename Ops::Word d, typename Ops::Word word, std::uint32_t sine) {
    // The part without b (the word the step before has just made) comes first, so it can be
    // worked out while that step still runs.
    const typename Ops::Word early = Ops::add(a, Ops::add(word, Ops::constant(sine)));
    a = Ops::add(b, Ops::template rotateLeft<kShift>(Ops::add(early, kRound(b, c, d))));
}

// Runs the steps on the state (a, b, c, d) and adds it back at the end, as RFC 1321 does
// after each block.
template <class Ops, class Words>
inline void hashBlock(typename Ops::Word& a, typename Ops::Word& b, typename Ops::Word& c,
                      typename Ops::Word& d, const Words& w) {
    const typename Ops::Word a0 = a;
    const typename Ops::Word b0 = b;
    const typename Ops::Word c0 = c;
    const typename Ops::Word d0 = d;
    // The sine-derived constants and shift amounts of RFC 1321, in its order.
    step<Ops, Ops::roundF, 7>(a, b, c, d, w[0], 0xd76aa478);
    step<Ops, Ops::roundF, 12>(d, a, b, c, w[1], 0xe8c7b756);
    step<Ops, Ops::roundF, 17>(c, d, a, b, w[2], 0x242070db);
    step<Ops, Ops::roundF, 22>(b, c, d, a, w[3], 0xc1bdceee);
    step<Ops, Ops::roundF, 7>(a, b, c, d, w[4], 0xf57c0faf);
    step<Ops, Ops::roundF, 12>(d, a, b, c, w[5], 0x4787c62a);
    step<Ops, Ops::roundF, 17>(c, d, a, b, w[6], 0xa8304613);
    step<Ops, Ops::roundF, 22>(b, c, d, a, w[7], 0xfd469501);
    step<Ops, Ops::roundF, 7>(a, b, c, d, w[8], 0x698098d8);
    step<Ops, Ops::roundF, 12>(d, a, b, c, w[9], 0x8b44f7af);
    step<Ops, Ops::roundF, 17>(c, d, a, b, w[10], 0xffff5bb1);
    step<Ops, Ops::roundF, 22>(b, c, d, a, w[11], 0x895cd7be);
    step<Ops, Ops::roundF, 7>(a, b, c, d, w[12], 0x6b901122);
    step<Ops, Ops::roundF, 12>(d, a, b, c, w[13], 0xfd987193);
    step<Ops, Ops::roundF, 17>(c, d, a, b, w[14], 0xa679438e);
    step<Ops, Ops::roundF, 22>(b, c, d, a, w[15], 0x49b40821);

    step<Ops, Ops::roundG, 5>(a, b, c, d, w[1], 0xf61e2562);
    step<Ops, Ops::roundG, 9>(d, a, b, c, w[6], 0xc040b340);
    step<Ops, Ops::roundG, 14>(c, d, a, b, w[11], 0x265e5a51);
    step<Ops, Ops::roundG, 20>(b, c, d, a, w[0], 0xe9b6c7aa);
    step<Ops, Ops::roundG, 5>(a, b, c, d, w[5], 0xd62f105d);
    step<Ops, Ops::roundG, 9>(d, a, b, c, w[10], 0x02441453);
    step<Ops, Ops::roundG, 14>(c, d, a, b, w[15], 0xd8a1e681);
    step<Ops, Ops::roundG, 20>(b, c, d, a, w[4], 0xe7d3fbc8);
    step<Ops, Ops::roundG, 5>(a, b, c, d, w[9], 0x21e1cde6);
    step<Ops, Ops::roundG, 9>(d, a, b, c, w[14], 0xc33707d6);
    step<Ops, Ops::roundG, 14>(c, d, a, b, w[3], 0xf4d50d87);
    step<Ops, Ops::roundG, 20>(b, c, d, a, w[8], 0x455a14ed);
    step<Ops, Ops::roundG, 5>(a, b, c, d, w[13], 0xa9e3e905);
    step<Ops, Ops::roundG, 9>(d, a, b, c, w[2], 0xfcefa3f8);
    step<Ops, Ops::roundG, 14>(c, d, a, b, w[7], 0x676f02d9);
    step<Ops, Ops::roundG, 20>(b, c, d, a, w[12], 0x8d2a4c8a);

    step<Ops, Ops::roundH, 4>(a, b, c, d, w[5], 0xfffa3942);
    step<Ops, Ops::roundH, 11>(d, a, b, c, w[8], 0x8771f681);
    step<Ops, Ops::roundH, 16>(c, d, a, b, w[11], 0x6d9d6122);
    step<Ops, Ops::roundH, 23>(b, c, d, a, w[14], 0xfde5380c);
    step<Ops, Ops::roundH, 4>(a, b, c, d, w[1], 0xa4beea44);
    step<Ops, Ops::roundH, 11>(d, a, b, c, w[4], 0x4bdecfa9);
    step<Ops, Ops::roundH, 16>(c, d, a, b, w[7], 0xf6bb4b60);
    step<Ops, Ops::roundH, 23>(b, c, d, a, w[10], 0xbebfbc70);
    step<Ops, Ops::roundH, 4>(a, b, c, d, w[13], 0x289b7ec6);
    step<Ops, Ops::roundH, 11>(d, a, b, c, w[0], 0xeaa127fa);
    step<Ops, Ops::roundH, 16>(c, d, a, b, w[3], 0xd4ef3085);
    step<Ops, Ops::roundH, 23>(b, c, d, a, w[6], 0x04881d05);
    step<Ops, Ops::roundH, 4>(a, b, c, d, w[9], 0xd9d4d039);
    step<Ops, Ops::roundH, 11>(d, a, b, c, w[12], 0xe6db99e5);
    step<Ops, Ops::roundH, 16>(c, d, a, b, w[15], 0x1fa27cf8);
    step<Ops, Ops::roundH, 23>(b, c, d, a, w[2], 0xc4ac5665);

    step<Ops, Ops::roundI, 6>(a, b, c, d, w[0], 0xf4292244);
    step<Ops, Ops::roundI, 10>(d, a, b, c, w[7], 0x432aff97);
    step<Ops, Ops::roundI, 15>(c, d, a, b, w[14], 0xab9423a7);
    step<Ops, Ops::roundI, 21>(b, c, d, a, w[5], 0xfc93a039);
    step<Ops, Ops::roundI, 6>(a, b, c, d, w[12], 0x655b59c3);
    step<Ops, Ops::roundI, 10>(d, a, b, c, w[3], 0x8f0ccc92);
    step<Ops, Ops::roundI, 15>(c, d, a, b, w[10], 0xffeff47d);
    step<Ops, Ops::roundI, 21>(b, c, d, a, w[1], 0x85845dd1);
    step<Ops, Ops::roundI, 6>(a, b, c, d, w[8], 0x6fa87e4f);
    step<Ops, Ops::roundI, 10>(d, a, b, c, w[15], 0xfe2ce6e0);
    step<Ops, Ops::roundI, 15>(c, d, a, b, w[6], 0xa3014314);
    step<Ops, Ops::roundI, 21>(b, c, d, a, w[13], 0x4e0811a1);
    step<Ops, Ops::roundI, 6>(a, b, c, d, w[4], 0xf7537e82);
    step<Ops, Ops::roundI, 10>(d, a, b, c, w[11], 0xbd3af235);
    step<Ops, Ops::roundI, 15>(c, d, a, b, w[2], 0x2ad7d2bb);
    step<Ops, Ops::roundI, 21>(b, c, d, a, w[9], 0xeb86d391);
    a = Ops::add(a, a0);
    b = Ops::add(b, b0);
    c = Ops::add(c, c0);
    d = Ops::add(d, d0);
}

// compressMd5Lanes* of md5_lanes.h for the kernel Ops.
template <class Ops>
inline void compressLanes(std::uint32_t* states, const std::uint8_t* const* blocks,
                          std::size_t blockCount) {
    const std::uint8_t* at[Ops::kLanes];
    for (std::size_t lane = 0; lane < Ops::kLanes; ++lane)
        at[lane] = blocks[lane];
    typename Ops::Word a = Ops::load(states + 0 * Ops::kLanes);
    typename Ops::Word b = Ops::load(states + 1 * Ops::kLanes);
    typename Ops::Word c = Ops::load(states + 2 * Ops::kLanes);
    typename Ops::Word d = Ops::load(states + 3 * Ops::kLanes);
    for (std::size_t block = 0; block < blockCount; ++block) {
        typename Ops::Word words[16];
        Ops::loadBlockWords(at, words);
        for (const std::uint8_t*& lane : at)
            lane += 64;
        hashBlock<Ops>(a, b, c, d, words);
    }
    Ops::store(states + 0 * Ops::kLanes, a);
    Ops::store(states + 1 * Ops::kLanes, b);
    Ops::store(states + 2 * Ops::kLanes, c);
    Ops::store(states + 3 * Ops::kLanes, d);
}

}  // namespace zarn::recovery::md5_steps
