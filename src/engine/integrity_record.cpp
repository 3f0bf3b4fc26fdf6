/*
 * Packs the integrity record into the end of segment 1's source name field and reads it back. Both
 * directions require the name's NUL to stand before the record's place, so a long name is neither
 * overwritten nor read as a record. Decoding tests the tag and the CRC before it takes any field.
 */
#include "engine/integrity_record.h"

#include <zlib.h>

#include <algorithm>

namespace zarn {

namespace {

constexpr std::size_t kSourceNameAt = 314;
constexpr std::size_t kSourceNameEnd = kSourceNameAt + kHeaderTextWidth;
static_assert(kIntegrityRecordAt + kIntegrityRecordSize == kSourceNameEnd);
// 314 + 255 = 569, so the longest name has its NUL on the last byte before the record.
static_assert(kSourceNameAt + kLongestNameWithIntegrityRecord < kIntegrityRecordAt);

// Offsets inside the record.
constexpr std::size_t kTagAt = 0;
constexpr std::size_t kSegmentSizeAt = 4;
constexpr std::size_t kHashAt = 8;
constexpr std::size_t kFlagsAt = 24;
constexpr std::size_t kCrcAt = 40;

// Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void putWord(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t wordAt(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t count) {
    const uLong start = crc32(0L, Z_NULL, 0);
    return static_cast<std::uint32_t>(crc32(start, bytes, static_cast<uInt>(count)));
}

// Where the source name's NUL stands, if it leaves room for the record.
std::optional<std::size_t> nameEndBeforeRecord(std::span<const std::uint8_t> header) {
    const auto begin = header.begin() + kSourceNameAt;
    const auto nul = std::find(begin, header.begin() + kIntegrityRecordAt, std::uint8_t{0});
    // The search stops at the record, so a zero byte inside it does not count as the name's end.
    if (nul == header.begin() + kIntegrityRecordAt) return std::nullopt;
    return static_cast<std::size_t>(nul - header.begin());
}

}  // namespace

bool encodeIntegrityRecord(const IntegrityRecord& record,
                           std::span<std::uint8_t, kSegmentHeaderSize> header) {
    const auto nameEnd = nameEndBeforeRecord(header);
    if (!nameEnd) return false;
    // Whatever lay after the name is cleared, so that nothing but the record is left there.
    std::fill(header.begin() + static_cast<std::ptrdiff_t>(*nameEnd),
              header.begin() + kSourceNameEnd, std::uint8_t{0});

    std::uint8_t* at = header.data() + kIntegrityRecordAt;
    std::copy(kIntegrityTag.begin(), kIntegrityTag.end(), at + kTagAt);
    putWord(at + kSegmentSizeAt, record.segmentSizeKB);
    std::copy(record.hash.begin(), record.hash.end(), at + kHashAt);
    putWord(at + kFlagsAt, record.scrambled ? kIntegrityScrambled : 0);
    // Written last, since it covers the 40 bytes before it: the fields above and the zeros at 28
    // to 39.
    putWord(at + kCrcAt, crcOf(at, kCrcAt));
    return true;
}

std::optional<IntegrityRecord> decodeIntegrityRecord(std::span<const std::uint8_t> header) {
    // The whole field, 614 bytes, must be there before anything below reads into it.
    if (header.size() < kSourceNameEnd) return std::nullopt;
    if (!nameEndBeforeRecord(header)) return std::nullopt;
    const std::uint8_t* at = header.data() + kIntegrityRecordAt;
    if (!std::equal(kIntegrityTag.begin(), kIntegrityTag.end(), at + kTagAt)) return std::nullopt;
    if (wordAt(at + kCrcAt) != crcOf(at, kCrcAt)) return std::nullopt;

    IntegrityRecord record;
    record.segmentSizeKB = wordAt(at + kSegmentSizeAt);
    std::copy(at + kHashAt, at + kHashAt + record.hash.size(), record.hash.begin());
    // Flag bits this program does not know are left for later writers.
    record.scrambled = (wordAt(at + kFlagsAt) & kIntegrityScrambled) != 0;
    return record;
}

}  // namespace zarn
