/*
 * Pins down the on-disk format of a set: how segment names are formed and taken apart, how the
 * 652-byte header is laid out, and what the batch rebuild script says. A source name yields a
 * four-byte prefix, which with a number makes each segment's name and is reused in the script.
 * Headers are encoded to bytes and decoded back, including short and overfull ones. Names read
 * from a header are cut down to a bare file name before use.
 */
#include "engine/segment_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zarn {
namespace {

// The prefix is the first four bytes of the name, with spaces turned into X and short names filled
// up with X. The dot is an ordinary byte: "my file.txt" gives "myXf", but "a.b" gives "a.bX".
TEST(SegmentPrefix, FollowsTheNamingExamples) {
    struct Case {
        std::string sourceName;
        std::string prefix;
    } const cases[] = {
        {"my file.txt", "myXf"}, {"report.doc", "repo"}, {"ab", "abXX"},    {"a b", "aXbX"},
        {" x", "XxXX"},          {"a.b", "a.bX"},        {"ab cd", "abXc"}, {"abcd e", "abcd"},
        {"AbC", "AbCX"},         {"", "XXXX"},           {"&(!%", "&(!%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentPrefixFor(c.sourceName), c.prefix) << c.sourceName;
    }
}

// When the four-byte cut falls inside a character, each byte of its incomplete start becomes X, so
// the prefix keeps its length: two of the three bytes of € after "ab" give "abXX". A lead byte
// that no continuation byte follows is not UTF-8, and is kept.
TEST(SegmentPrefix, NeverEndsInsideAUtf8Character) {
    struct Case {
        std::string sourceName;
        std::string prefix;
    } const cases[] = {
        {"abc\xC3\xA9.txt", "abcX"},             // é cut after its first byte
        {"ab\xC3\xA9.txt", "ab\xC3\xA9"},        // é fits whole
        {"a\xE2\x82\xAC.txt", "a\xE2\x82\xAC"},  // € fits whole
        {"ab\xE2\x82\xAC.txt", "abXX"},          // € cut after two bytes
        {"\xF0\x9F\x98\x80z", "\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98\x80", "aXXX"},
        // Not UTF-8 (a Windows-1252 é followed by plain text): bytes stay as they are.
        {"abc\xE9xyz", "abc\xE9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentPrefixFor(c.sourceName), c.prefix) << c.sourceName;
    }
}

// Four bytes of prefix, four digits padded with zeros and the four of ".zrn" make twelve.
TEST(SegmentNames, AreTwelveBytesWithFourDigitNumbers) {
    struct Case {
        std::uint32_t number;
        std::string name;
    } const cases[] = {
        {1, "repo0001.zrn"}, {2, "repo0002.zrn"}, {42, "repo0042.zrn"}, {9999, "repo9999.zrn"}};
    for (const auto& c : cases) {
        EXPECT_EQ(segmentFileName("repo", c.number), c.name);
        EXPECT_EQ(segmentFileName("repo", c.number).size(), 12u);
    }
    // Here the base path already holds folder and prefix, so number and extension are simply
    // appended.
    EXPECT_EQ(segmentPath("/sets/a.bX", 7), "/sets/a.bX0007.zrn");
}

// The dot is part of what is matched, so a bare "zrn" fails while ".zrn" passes, and the extension
// has to be at the very end.
TEST(SegmentNames, ArePathsEndingInZrnInAnyCase) {
    EXPECT_TRUE(isSegmentPath("C:\\sets\\ABCD0003.ZRN"));
    EXPECT_TRUE(isSegmentPath("x.zRn"));
    EXPECT_TRUE(isSegmentPath(".zrn"));
    EXPECT_FALSE(isSegmentPath("zrn"));
    EXPECT_FALSE(isSegmentPath("report.doc"));
    EXPECT_FALSE(isSegmentPath("a.zrn.txt"));
}

// Takes the last eight bytes off, the length of "0003.ZRN". A path of eight bytes or fewer has no
// prefix left and gives an empty base, which is how "a.zrn" and "0001.zrn" come out alike.
TEST(SegmentNames, BasePathDropsNumberAndExtension) {
    EXPECT_EQ(segmentBasePathOf("C:\\sets\\ABCD0003.ZRN"), "C:\\sets\\ABCD");
    EXPECT_EQ(segmentBasePathOf("/x/repo0007.zrn"), "/x/repo");
    EXPECT_EQ(segmentBasePathOf("a.zrn"), "");
    EXPECT_EQ(segmentBasePathOf("0001.zrn"), "");
    EXPECT_EQ(segmentBasePathOf("X0001.zrn"), "X");
}

// The length is divided by 1024 and rounded down, which drops the 652-byte header: 524288 + 652
// gives 512. Results below 1 are raised to 1, and those too large for 32 bits stop at the highest
// value instead of wrapping.
TEST(SegmentSize, IsDerivedFromTheFirstSegmentsLength) {
    struct Case {
        std::uint64_t length;
        std::uint32_t kb;
    } const cases[] = {
        {0, 1},
        {652, 1},
        {1023, 1},
        {1024, 1},
        {2047, 1},
        {2048, 2},
        {524288 + 652, 512},
        {(std::uint64_t{4} << 30) + 652, 4194304},
        {std::uint64_t{1} << 62, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(derivedSegmentSizeKB(c.length), c.kb) << c.length;
}

// Everything up to the last slash or backslash goes first, then a letter and colon in front. If
// nothing, "." or ".." remains, there is no usable name: "C:.." is reduced to ".." and refused.
// "1:x" stays whole because a digit is no drive letter.
TEST(SafeSourceName, KeepsPlainNamesAndCutsEverythingElse) {
    struct Case {
        std::string stored;
        std::optional<std::string> safe;
    } const cases[] = {
        {"report.doc", "report.doc"},
        {"my file.txt", "my file.txt"},
        {"..\\..\\evil.bat", "evil.bat"},
        {"../../etc/passwd", "passwd"},
        {"/abs/path/x", "x"},
        {"C:\\Windows\\win.ini", "win.ini"},
        {"C:evil.exe", "evil.exe"},
        {"c:x", "x"},
        {"dir\\", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"C:", std::nullopt},
        {"C:..", std::nullopt},
        {"...", "..."},
        {".profile", ".profile"},
        {"1:x", "1:x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeSourceName(c.stored), c.safe) << c.stored;
}

// The numbers are made of differing bytes or halves, so that a swapped byte order or swapped
// halves would show. The file size needs more than 32 bits, which puts a value into its high part
// too.
SegmentHeader sampleHeader() {
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 0x01020304;
    header.descriptionFlag = 1;
    header.description = "two\r\nlines";
    header.sourceName = "report.doc";
    header.fileSize = 0x0000000512345678ull;
    header.checksum = 0xA1B2C3D4;
    header.times = {0x1111111122222222ull, 0x3333333344444444ull, 0x5555555566666666ull};
    header.fileAttributes = 0x21;
    return header;
}

TEST(SegmentHeaderLayout, PlacesEveryFieldAtItsOffsetLittleEndian) {
    const auto bytes = encodeSegmentHeader(sampleHeader());
    // Cuts out as many bytes as the expected value has, so a field can be checked without decoding
    // it.
    auto at = [&](std::size_t offset, std::size_t width) {
        return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + width);
    };
    using Bytes = std::vector<std::uint8_t>;
    // The offsets follow from the widths: each text takes 300 bytes, so the source name starts at
    // 14 + 300 = 314 and the file size at 614. The expected texts end in 0 to check the terminator
    // as well.
    struct Field {
        const char* name;
        std::size_t offset;
        Bytes expected;
    } const fields[] = {
        {"magic", 0, Bytes{'Z', 'A', 'R', 'N', '1', '5', '0', '0'}},
        {"segmentCount", 8, Bytes{4, 3, 2, 1}},
        {"descriptionFlag", 12, Bytes{1, 0}},
        {"description", 14, Bytes{'t', 'w', 'o', '\r', '\n', 'l', 'i', 'n', 'e', 's', 0}},
        {"sourceName", 314, Bytes{'r', 'e', 'p', 'o', 'r', 't', '.', 'd', 'o', 'c', 0}},
        {"fileSizeLow", 614, Bytes{0x78, 0x56, 0x34, 0x12}},
        {"fileSizeHigh", 618, Bytes{0x05, 0, 0, 0}},
        {"checksum", 622, Bytes{0xD4, 0xC3, 0xB2, 0xA1}},
        {"creationTime", 626, Bytes{0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11}},
        {"lastAccessTime", 634, Bytes{0x44, 0x44, 0x44, 0x44, 0x33, 0x33, 0x33, 0x33}},
        {"lastWriteTime", 642, Bytes{0x66, 0x66, 0x66, 0x66, 0x55, 0x55, 0x55, 0x55}},
        {"fileAttributes", 650, Bytes{0x21, 0x00}},
    };
    // The attributes end at 650 + 2 = 652, so there is no padding after them.
    EXPECT_EQ(bytes.size(), 652u);
    for (const auto& f : fields)
        EXPECT_EQ(at(f.offset, f.expected.size()), f.expected) << f.name;
}

// Complements the offset check: matching mistakes in encoder and decoder would pass here but fail
// against the fixed offsets.
TEST(SegmentHeaderLayout, RoundTripsThroughDecode) {
    const SegmentHeader original = sampleHeader();
    const SegmentHeader decoded = decodeSegmentHeader(encodeSegmentHeader(original));
    EXPECT_EQ(decoded.magic, original.magic);
    EXPECT_EQ(decoded.segmentCount, original.segmentCount);
    EXPECT_EQ(decoded.descriptionFlag, original.descriptionFlag);
    EXPECT_EQ(decoded.description, original.description);
    EXPECT_EQ(decoded.sourceName, original.sourceName);
    EXPECT_EQ(decoded.fileSize, original.fileSize);
    EXPECT_EQ(decoded.checksum, original.checksum);
    EXPECT_EQ(decoded.times.creation, original.times.creation);
    EXPECT_EQ(decoded.times.lastAccess, original.times.lastAccess);
    EXPECT_EQ(decoded.times.lastWrite, original.times.lastWrite);
    EXPECT_EQ(decoded.fileAttributes, original.fileAttributes);
    EXPECT_TRUE(magicMatches(encodeSegmentHeader(original)));
}

TEST(SegmentHeaderLayout, TextsAreCutAtThreeHundredBytes) {
    SegmentHeader header = makeSegmentHeader();
    // 599 bytes have to be cut to 300, while the 300 bytes of the name below fit exactly.
    header.description = std::string(599, 'd');
    header.sourceName = std::string(300, 'n');
    const auto bytes = encodeSegmentHeader(header);
    // A 300-byte text fills its field and has no terminator.
    EXPECT_EQ(bytes[313], 'd');
    // Offset 313 is the last byte of the description and 314 the first of the name. With no
    // terminator between them, the reader has to stop at the field's width or it would run on into
    // the name.
    EXPECT_EQ(bytes[314], 'n');
    const SegmentHeader decoded = decodeSegmentHeader(bytes);
    EXPECT_EQ(decoded.description, std::string(300, 'd'));
    EXPECT_EQ(decoded.sourceName, std::string(300, 'n'));

    header.description.clear();
    const auto empty = encodeSegmentHeader(header);
    // An empty text still writes its terminator, which is what the reader stops at.
    EXPECT_EQ(empty[14], 0);
    EXPECT_EQ(decodeSegmentHeader(empty).description, "");
}

TEST(SegmentHeaderLayout, ReaderIgnoresBytesAfterATerminator) {
    auto bytes = encodeSegmentHeader(sampleHeader());
    // The name takes ten bytes and its NUL the eleventh, so offset 11 is the first byte the reader
    // must not look at.
    bytes[314 + 11] = 'j';  // after "report.doc" and its NUL
    EXPECT_EQ(decodeSegmentHeader(bytes).sourceName, "report.doc");
}

TEST(SegmentHeaderLayout, ShortHeaderLeavesUnreachedFieldsAsTheyWere) {
    const auto full = encodeSegmentHeader(sampleHeader());
    SegmentHeader header;  // zero fields, as a reader clears them before reading
    // A value the sample does not have, so the check below can tell an untouched field from an
    // overwritten one.
    header.checksum = 77;
    header.sourceName = "old";
    // The bytes end two bytes into fileSizeLow.
    overlaySegmentHeader(std::span<const std::uint8_t>(full.data(), 616), header);
    EXPECT_TRUE(magicMatches(header.magic));
    EXPECT_EQ(header.segmentCount, 0x01020304u);
    EXPECT_EQ(header.sourceName, "report.doc");
    // The file size starts at 614, so its two low bytes, 0x78 and 0x56, are all that arrives. They
    // are taken in little-endian order, and the rest of the field stays zero.
    EXPECT_EQ(header.fileSize, 0x5678u);
    EXPECT_EQ(header.checksum, 77u);
    EXPECT_EQ(header.fileAttributes, 0u);
}

// The first eight bytes decide: a ninth is ignored, fewer than eight fail, and letter case and
// version digits count.
TEST(SegmentMagic, MatchesOnlyTheExactEightBytes) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        Bytes bytes;
        bool matches;
    } const cases[] = {
        {Bytes{'Z', 'A', 'R', 'N', '1', '5', '0', '0'}, true},
        {Bytes{'Z', 'A', 'R', 'N', '1', '5', '0', '0', 0x17}, true},
        {Bytes{'Z', 'A', 'R', 'N', '1', '4', '0', '0'}, false},
        {Bytes{'z', 'a', 'r', 'n', '1', '5', '0', '0'}, false},
        {Bytes{'Z', 'A', 'R', 'N', 0, '5', '0', '0'}, false},
        {Bytes{'Z', 'A', 'R', 'N'}, false},
        {Bytes{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(magicMatches(c.bytes), c.matches);
    // A continuation header consists of the eight magic bytes and nothing more.
    const auto continuation = continuationHeader();
    EXPECT_EQ(std::string(continuation.begin(), continuation.end()), "ZARN1500");
}

// The segments are named in ascending order because copy appends them in the order given. The
// source name is quoted even when it has no space, the segment names here are not.
TEST(RebuildScript, IsOneLineOfCopyWithTheNamesJoinedByPlus) {
    struct Case {
        std::string prefix;
        std::uint32_t count;
        std::string sourceName;
        std::string script;
    } const cases[] = {
        {"myXf", 3, "my file.txt",
         "Copy /b myXf0001.zrn+myXf0002.zrn+myXf0003.zrn \"my file.txt\""},
        {"repo", 2, "report.doc", "Copy /b repo0001.zrn+repo0002.zrn \"report.doc\""},
        {"a.bX", 1, "a.b", "Copy /b a.bX0001.zrn \"a.b\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rebuildScript(c.prefix, c.count, c.sourceName), c.script);

    // Two segments: 8 + 12 + 1 + 12 + 1 + 1 + name + 1 bytes, with no line break.
    const std::string two = rebuildScript("repo", 2, "report.doc");
    EXPECT_EQ(two.size(), 8u + 12 + 1 + 12 + 1 + 1 + 10 + 1);
    EXPECT_EQ(two.find('\r'), std::string::npos);
    EXPECT_EQ(two.find('\n'), std::string::npos);
}

// Characters with a meaning to the command interpreter or to copy put quotes around the whole
// segment name, number and extension included. Percent signs need doubling on top, since a batch
// file expands them even between quotes.
TEST(RebuildScript, QuotesNamesTheInterpreterWouldReadOtherwise) {
    struct Case {
        std::string prefix;
        std::string sourceName;
        std::string script;
    } const cases[] = {
        {"a&bX", "a&b", "Copy /b \"a&bX0001.zrn\" \"a&b\""},
        {"x|yX", "x|y", "Copy /b \"x|yX0001.zrn\" \"x|y\""},
        {"(a)X", "(a)", "Copy /b \"(a)X0001.zrn\" \"(a)\""},
        {"a^bX", "a^b", "Copy /b \"a^bX0001.zrn\" \"a^b\""},
        {"a!bX", "a!b", "Copy /b \"a!bX0001.zrn\" \"a!b\""},
        {"a,bX", "a,b", "Copy /b \"a,bX0001.zrn\" \"a,b\""},
        {"a;bX", "a;b", "Copy /b \"a;bX0001.zrn\" \"a;b\""},
        {"a=bX", "a=b", "Copy /b \"a=bX0001.zrn\" \"a=b\""},
        {"a+bX", "a+b", "Copy /b \"a+bX0001.zrn\" \"a+b\""},
        // Percent signs are doubled inside the quotes as well.
        {"5%XX", "5%", "Copy /b \"5%%XX0001.zrn\" \"5%%\""},
        {"repo", "100%.doc", "Copy /b repo0001.zrn \"100%%.doc\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rebuildScript(c.prefix, 1, c.sourceName), c.script);
}

TEST(RebuildScript, NamesWindowsCannotHoldMakeTheCopyFailNotEscape) {
    // Only other systems allow these bytes in names. None may end the quoted text, start
    // a new line or name a folder or drive; each becomes '|', which no copy accepts.
    struct Case {
        std::string prefix;
        std::string sourceName;
        std::string script;
    } const cases[] = {
        {"a\"&c", "a\" & calc & \"b", "Copy /b \"a|&c0001.zrn\" \"a| & calc & |b\""},
        {"repo", "x\r\ndel *", "Copy /b repo0001.zrn \"x||del |\""},
        {"repo", "..\\..\\evil.bat", "Copy /b repo0001.zrn \"..|..|evil.bat\""},
        {"repo", "C:x", "Copy /b repo0001.zrn \"C|x\""},
        {"a?bX", "a?b", "Copy /b \"a|bX0001.zrn\" \"a|b\""},
        {"a<b>", "a<b>", "Copy /b \"a|b|0001.zrn\" \"a|b|\""},
    };
    // Each bad byte is replaced on its own, so CR and LF in "x\r\ndel *" become two bars and the
    // script stays on one line.
    for (const auto& c : cases) {
        const std::string script = rebuildScript(c.prefix, 1, c.sourceName);
        EXPECT_EQ(script, c.script);
        // Exactly four quotes or two: never one left open.
        EXPECT_EQ(std::count(script.begin(), script.end(), '"') % 2, 0);
    }
}

// An empty folder gives the bare name; adding the separator there would turn it into a path from
// the root.
TEST(JoinPath, AddsOneSeparatorOnly) {
    EXPECT_EQ(joinPath("/out", "a", '/'), "/out/a");
    EXPECT_EQ(joinPath("/out/", "a", '/'), "/out/a");
    EXPECT_EQ(joinPath("C:\\out", "a", '\\'), "C:\\out\\a");
    EXPECT_EQ(joinPath("", "a", '/'), "a");
}

}  // namespace
}  // namespace zarn
