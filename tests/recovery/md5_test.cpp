#include "recovery/md5.h"

#include <gtest/gtest.h>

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
TEST(Md5, GivesTheDigestsOfRfc1321) {
    const struct {
        std::string text;
        std::string digest;
    } cases[] = {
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
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(md5OfText(c.text)), c.digest) << c.text;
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

}  // namespace
}  // namespace zarn::recovery
