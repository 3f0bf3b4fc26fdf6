#include "recovery/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zarn::recovery {
namespace {

std::string hexOf(const Md5Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

Md5Digest md5OfText(const std::string& text) {
    return md5Of({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The test suite of RFC 1321, appendix A.5.
struct Rfc1321Vector {
    std::string text;
    std::string digest;
};
const Rfc1321Vector kRfc1321Vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, GivesTheDigestsOfRfc1321) {
    for (const Rfc1321Vector& vector : kRfc1321Vectors)
        EXPECT_EQ(hexOf(md5OfText(vector.text)), vector.digest) << vector.text;
}

// Pieces of any length, across the 64-byte blocks and the padding boundary, give the digest
// of the whole.
TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    for (std::size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 200u}) {
        Md5 md5;
        md5.update({reinterpret_cast<const std::uint8_t*>(text.data()), cut});
        md5.update({reinterpret_cast<const std::uint8_t*>(text.data()) + cut, text.size() - cut});
        EXPECT_EQ(md5.finish(), md5OfText(text)) << cut;
    }
    Md5 zeros;
    zeros.update({reinterpret_cast<const std::uint8_t*>("ab"), 2});
    zeros.updateZeros(5000);
    std::string padded(5002, '\0');
    padded[0] = 'a';
    padded[1] = 'b';
    EXPECT_EQ(zeros.finish(), md5OfText(padded));
}

// Blocks are hashed where they lie, at any alignment; a long input runs through many of them.
TEST(Md5, GivesTheSameDigestAtEveryAlignment) {
    const std::string million(1'000'000, 'a');
    EXPECT_EQ(hexOf(md5OfText(million)), "7707d6ae4e027c70eea2a935c2296f21");
    std::vector<std::uint8_t> buffer(4096 + 8);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (std::size_t shift : {1u, 2u, 3u, 5u}) {
        std::vector<std::uint8_t> moved(buffer.begin() + static_cast<std::ptrdiff_t>(shift),
                                        buffer.begin() + static_cast<std::ptrdiff_t>(shift) + 4096);
        EXPECT_EQ(md5Of({buffer.data() + shift, 4096}), md5Of(moved)) << shift;
    }
}

// Several messages at once through every kernel (four in the lanes of SSE2, eight in those
// of AVX2 and of AVX-512, and one at a time): each message gets the digest it has alone.
class Md5Lanes : public testing::TestWithParam<Md5Kernel> {
protected:
    void SetUp() override {
        if (!md5KernelAvailable(GetParam()))
            GTEST_SKIP() << "this build or processor cannot run the kernel";
    }
};

INSTANTIATE_TEST_SUITE_P(Kernels, Md5Lanes,
                         testing::Values(Md5Kernel::Scalar, Md5Kernel::Sse2, Md5Kernel::Avx2,
                                         Md5Kernel::Avx512),
                         [](const testing::TestParamInfo<Md5Kernel>& info) {
                             switch (info.param) {
                                 case Md5Kernel::Sse2:
                                     return "Sse2";
                                 case Md5Kernel::Avx2:
                                     return "Avx2";
                                 case Md5Kernel::Avx512:
                                     return "Avx512";
                                 default:
                                     return "Scalar";
                             }
                         });

// The vectors of RFC 1321 as many messages at once, each vector in every lane, fed whole
// (the longest then fills a block in several lanes) and byte by byte (every byte then waits
// in its message's pending block).
TEST_P(Md5Lanes, GiveTheDigestsOfRfc1321InEveryLane) {
    // Each vector three times over: more messages than the widest kernel has lanes, so
    // messages wait for a lane to come free.
    std::vector<std::size_t> order;
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t v = 0; v < std::size(kRfc1321Vectors); ++v)
            order.push_back(v);
    }
    for (const std::size_t pieceSize : {std::size_t{100}, std::size_t{1}}) {
        std::vector<Md5> md5s(order.size());
        for (std::size_t at = 0;; at += pieceSize) {
            std::vector<Md5Piece> pieces;
            for (std::size_t m = 0; m < order.size(); ++m) {
                const std::string& text = kRfc1321Vectors[order[m]].text;
                if (at >= text.size()) continue;
                const std::size_t take = std::min(pieceSize, text.size() - at);
                pieces.push_back(
                    {&md5s[m], {reinterpret_cast<const std::uint8_t*>(text.data()) + at, take}});
            }
            if (pieces.empty()) break;
            updateEach(pieces, GetParam());
        }
        for (std::size_t m = 0; m < order.size(); ++m) {
            EXPECT_EQ(hexOf(md5s[m].finish()), kRfc1321Vectors[order[m]].digest)
                << '"' << kRfc1321Vectors[order[m]].text << "\" in " << pieceSize;
        }
    }
}

TEST_P(Md5Lanes, GiveTheMillionAVectorInEveryLane) {
    // Nine messages: the ninth takes the first lane that comes free.
    const std::string million(1'000'000, 'a');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(million.data());
    std::vector<Md5> md5s(9);
    for (std::size_t at = 0; at < million.size();) {
        const std::size_t take = std::min<std::size_t>(million.size() - at, 65536 + 3);
        std::vector<Md5Piece> pieces;
        for (Md5& md5 : md5s)
            pieces.push_back({&md5, {bytes + at, take}});
        updateEach(pieces, GetParam());
        at += take;
    }
    for (Md5& md5 : md5s)
        EXPECT_EQ(hexOf(md5.finish()), "7707d6ae4e027c70eea2a935c2296f21");
}

// Messages of lengths around the block and the padding boundary and with odd tails, fed in
// pieces of several sizes, one piece of each message per call, so they end at different
// times and a lane is often left with less than a block.
TEST_P(Md5Lanes, MessagesEndingAtDifferentTimesGetTheirOwnDigests) {
    const std::size_t lengths[] = {0,   1,   3,   55,  56,  57,   63,   64,    65,
                                   119, 120, 127, 128, 129, 1000, 4097, 20000, 65536 + 13};
    std::mt19937 random(14);
    std::vector<std::vector<std::uint8_t>> messages;
    for (std::size_t length : lengths) {
        std::vector<std::uint8_t> message(length);
        for (std::uint8_t& byte : message)
            byte = static_cast<std::uint8_t>(random());
        messages.push_back(std::move(message));
    }
    for (std::size_t pieceSize : {1u, 7u, 56u, 64u, 100u, 4096u, 100000u}) {
        std::vector<Md5> md5s(messages.size());
        for (std::size_t at = 0;; at += pieceSize) {
            std::vector<Md5Piece> pieces;
            for (std::size_t m = 0; m < messages.size(); ++m) {
                if (at >= messages[m].size()) continue;
                const std::size_t take = std::min(pieceSize, messages[m].size() - at);
                pieces.push_back({&md5s[m], {messages[m].data() + at, take}});
            }
            if (pieces.empty()) break;
            updateEach(pieces, GetParam());
        }
        for (std::size_t m = 0; m < messages.size(); ++m)
            EXPECT_EQ(md5s[m].finish(), md5Of(messages[m])) << lengths[m] << " in " << pieceSize;
    }
}

// Random lengths, pieces and alignments, the pieces of one call of different sizes: the
// lanes against one message at a time.
TEST_P(Md5Lanes, AgreeWithOneMessageAtATimeOnRandomData) {
    std::mt19937 random(1321);
    std::vector<std::uint8_t> data(300000);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(random());
    struct Message {
        std::size_t start;
        std::size_t length;
        std::size_t done = 0;
        Md5 md5;
    };
    std::vector<Message> messages;
    for (int i = 0; i < 30; ++i) {
        const std::size_t start = random() % 64;
        messages.push_back({start, random() % (data.size() - start), 0, {}});
    }
    for (bool more = true; more;) {
        more = false;
        std::vector<Md5Piece> pieces;
        for (Message& message : messages) {
            if (message.done == message.length) continue;
            const std::size_t take =
                std::min<std::size_t>(message.length - message.done, random() % 40000);
            pieces.push_back({&message.md5, {data.data() + message.start + message.done, take}});
            message.done += take;
            more = true;
        }
        updateEach(pieces, GetParam());
    }
    for (Message& message : messages) {
        EXPECT_EQ(message.md5.finish(), md5Of({data.data() + message.start, message.length}))
            << message.start << "+" << message.length;
    }
}

}  // namespace
}  // namespace zarn::recovery
