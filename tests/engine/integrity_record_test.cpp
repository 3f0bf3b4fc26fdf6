/*
 * Pins down the byte layout of an integrity record that is placed inside an already encoded
 * segment header, in the space behind the source name. The tests build a header with headerNamed,
 * encode a record into it, then decode it again or first edit bytes by offset. The record takes
 * bytes 570 to 613, and its last four hold a CRC-32 of the 40 before them, so a changed byte is
 * rejected unless resealRecord refreshes that CRC. Decoding gives an empty optional where no valid
 * record lies.
 */
#include "engine/integrity_record.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/segment_format.h"

namespace zarn {
namespace {

using HeaderBytes = std::array<std::uint8_t, kSegmentHeaderSize>;

// Start of the source name. The record begins at 570, which leaves 570 - 314 = 256 bytes for the
// name and its NUL.
constexpr std::size_t kNameAt = 314;

HeaderBytes headerNamed(const std::string& sourceName) {
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = 3;
    header.description = "holiday photos";
    header.sourceName = sourceName;
    header.fileSize = 0x1'2345'6789;
    header.checksum = 0xDEADBEEF;
    header.times = {11, 22, 33};
    header.fileAttributes = 0x21;
    return encodeSegmentHeader(header);
}

IntegrityRecord sampleRecord() {
    IntegrityRecord record;
    record.segmentSizeKB = 1440;
    // Sixteen different bytes, 0xF0 to 0xFF, so that a hash stored shifted or in another order
    // cannot compare equal.
    for (std::size_t i = 0; i < record.hash.size(); ++i) {
        record.hash[i] = static_cast<std::uint8_t>(0xF0 + i);
    }
    record.scrambled = true;
    return record;
}

// Reads a little-endian number whatever the byte order of the host: A0 05 00 00 gives 0x5A0, which
// is 1440.
std::uint32_t wordAt(const HeaderBytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

void putWord(HeaderBytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stores a fresh CRC over the record, so that a test can change a field alone.
void resealRecord(HeaderBytes& bytes) {
    putWord(bytes, 610, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), &bytes[570], 40)));
}

TEST(IntegrityRecord, RoundTripsAndLeavesTheHeaderFieldsAlone) {
    IntegrityRecord plain;
    plain.segmentSizeKB = 1;
    IntegrityRecord large = sampleRecord();
    // All 32 bits set, so a size narrowed on its way through the header would not come back equal.
    large.segmentSizeKB = 0xFFFFFFFF;
    large.scrambled = false;
    const IntegrityRecord records[] = {plain, sampleRecord(), large};

    for (const auto& record : records) {
        HeaderBytes bytes = headerNamed("report.doc");
        const SegmentHeader before = decodeSegmentHeader(bytes);
        ASSERT_TRUE(encodeIntegrityRecord(record, bytes));

        EXPECT_EQ(decodeIntegrityRecord(bytes), record) << record.segmentSizeKB;
        // A reader that knows nothing of the record sees the same header.
        const SegmentHeader after = decodeSegmentHeader(bytes);
        EXPECT_EQ(after.sourceName, before.sourceName);
        EXPECT_EQ(after.description, before.description);
        EXPECT_EQ(after.fileSize, before.fileSize);
        EXPECT_EQ(after.checksum, before.checksum);
        EXPECT_EQ(after.times.lastWrite, before.times.lastWrite);
        EXPECT_EQ(after.fileAttributes, before.fileAttributes);
    }
}

TEST(IntegrityRecord, LiesAtItsFixedOffsets) {
    HeaderBytes bytes = headerNamed("report.doc");
    ASSERT_TRUE(encodeIntegrityRecord(sampleRecord(), bytes));

    EXPECT_EQ(std::string(bytes.begin() + 570, bytes.begin() + 574), "ZXI1");
    EXPECT_EQ(wordAt(bytes, 574), 1440u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[578 + i], 0xF0 + i) << i;
    // Bit 0 of the flags word carries scrambled, and the other bits are written as zero.
    EXPECT_EQ(wordAt(bytes, 594), 1u);
    EXPECT_TRUE(std::all_of(bytes.begin() + 598, bytes.begin() + 610,
                            [](std::uint8_t b) { return b == 0; }));
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), &bytes[570], 40));
    EXPECT_EQ(wordAt(bytes, 610), crc);
    // The fields after the source name are untouched.
    EXPECT_EQ(wordAt(bytes, 622), 0xDEADBEEFu);
}

TEST(IntegrityRecord, IsWrittenOnlyWhenTheNameLeavesRoomForItsNul) {
    // With 255 characters the name ends at byte 568 and its NUL sits at 569, just before the
    // record. With 256 the NUL would need byte 570, the first of the tag.
    struct Case {
        std::size_t nameLength;
        bool written;
    } const cases[] = {{0, true},    {1, true},    {254, true},  {255, true},
                       {256, false}, {299, false}, {300, false}, {420, false}};
    for (const auto& c : cases) {
        HeaderBytes bytes = headerNamed(std::string(c.nameLength, 'n'));
        const HeaderBytes before = bytes;
        EXPECT_EQ(encodeIntegrityRecord(sampleRecord(), bytes), c.written) << c.nameLength;
        EXPECT_EQ(decodeIntegrityRecord(bytes).has_value(), c.written) << c.nameLength;
        if (!c.written) {
            // A refused encode has no side effects, neither on the name nor on the bytes behind
            // it.
            EXPECT_EQ(bytes, before) << c.nameLength;
        }
    }
}

TEST(IntegrityRecord, ClearsWhateverFollowedTheName) {
    HeaderBytes bytes = headerNamed("a.b");
    // The name takes bytes 314 to 316 and its NUL 317, so the fill starts at 318 and runs through
    // the record's place up to 613.
    std::fill(bytes.begin() + kNameAt + 4, bytes.begin() + 614, std::uint8_t{0xAA});
    ASSERT_TRUE(encodeIntegrityRecord(sampleRecord(), bytes));

    EXPECT_TRUE(std::all_of(bytes.begin() + kNameAt + 3, bytes.begin() + 570,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(decodeSegmentHeader(bytes).sourceName, "a.b");
    EXPECT_EQ(decodeIntegrityRecord(bytes), sampleRecord());
}

// The last case leaves the record and its CRC intact but overwrites bytes 314 to 569, the name's
// NUL among them, so decoding must also refuse a record when the name does not end before it.
TEST(IntegrityRecord, DamageOrAWrongPlaceMeansNoRecord) {
    struct Case {
        const char* what;
        void (*damage)(HeaderBytes&);
    } const cases[] = {
        {"tag byte", [](HeaderBytes& b) { b[571] ^= 0x01; }},
        {"segment size", [](HeaderBytes& b) { b[575] ^= 0x10; }},
        {"hash byte", [](HeaderBytes& b) { b[589] ^= 0x80; }},
        {"flags", [](HeaderBytes& b) { b[594] ^= 0x01; }},
        {"reserved byte", [](HeaderBytes& b) { b[603] = 7; }},
        {"stored crc", [](HeaderBytes& b) { b[613] ^= 0x01; }},
        {"another tag, resealed",
         [](HeaderBytes& b) {
             // The CRC matches again after the reseal, so the comparison of the tag is what has to
             // reject this one.
             b[573] = '2';
             resealRecord(b);
         }},
        {"name reaching the record",
         [](HeaderBytes& b) { std::fill(&b[kNameAt], &b[570], std::uint8_t{'a'}); }},
    };
    for (const auto& c : cases) {
        HeaderBytes bytes = headerNamed("report.doc");
        ASSERT_TRUE(encodeIntegrityRecord(sampleRecord(), bytes));
        c.damage(bytes);
        EXPECT_FALSE(decodeIntegrityRecord(bytes).has_value()) << c.what;
    }
}

TEST(IntegrityRecord, AHeaderWithoutOneHasNone) {
    const HeaderBytes zeroName = headerNamed("");
    EXPECT_FALSE(decodeIntegrityRecord(zeroName).has_value());
    // An older writer's leftovers after the NUL.
    HeaderBytes leftovers = headerNamed("report.doc");
    // The NUL at byte 324 stays, so the name still ends properly and the filler at 570 has to fail
    // as a record by itself.
    std::fill(leftovers.begin() + kNameAt + 11, leftovers.begin() + 614, std::uint8_t{0xCC});
    EXPECT_FALSE(decodeIntegrityRecord(leftovers).has_value());
}

TEST(IntegrityRecord, IsReadOnlyFromBytesThatReachItsEnd) {
    HeaderBytes bytes = headerNamed("report.doc");
    ASSERT_TRUE(encodeIntegrityRecord(sampleRecord(), bytes));
    const std::span<const std::uint8_t> all(bytes);
    // 614 is one past the last CRC byte, the shortest length that holds the whole record.
    EXPECT_TRUE(decodeIntegrityRecord(all.first(614)).has_value());
    EXPECT_FALSE(decodeIntegrityRecord(all.first(613)).has_value());
    EXPECT_FALSE(decodeIntegrityRecord(all.first(8)).has_value());
}

TEST(IntegrityRecord, ToleratesWhatLaterWritersMayAdd) {
    // Reserved bytes and flag bits that a later writer may use, sealed with its CRC.
    HeaderBytes bytes = headerNamed("report.doc");
    IntegrityRecord record = sampleRecord();
    record.scrambled = false;
    ASSERT_TRUE(encodeIntegrityRecord(record, bytes));
    // Bits 1 and 2 are set and bit 0 is clear: unknown flags must neither void the record nor be
    // taken for scrambled.
    putWord(bytes, 594, 0x6);
    bytes[600] = 0x55;
    resealRecord(bytes);

    const auto read = decodeIntegrityRecord(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->scrambled);
    EXPECT_EQ(read->hash, record.hash);
}

}  // namespace
}  // namespace zarn
