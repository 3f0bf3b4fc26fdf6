#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/segment_format.h"

namespace zarn {

// A check of the whole source file, kept in segment 1's header where older readers see
// only the meaningless bytes after the source name's NUL. It lets a join notice what the
// 32-bit checksum cannot: a damaged segment before the last chunk, or a wrong key.

inline constexpr std::string_view kIntegrityTag = "ZXI1";
// The record fills the last 44 bytes of the 300-byte source name field (314 to 613).
inline constexpr std::size_t kIntegrityRecordAt = 570;
inline constexpr std::size_t kIntegrityRecordSize = 44;
// A name of up to this many bytes leaves room for its NUL before the record.
inline constexpr std::size_t kLongestNameWithIntegrityRecord = 255;
// Flag bits.
inline constexpr std::uint32_t kIntegrityScrambled = 0x1;

using WholeFileDigest = std::array<std::uint8_t, 16>;

struct IntegrityRecord {
    // The segment size the split used, which a one-segment set cannot tell otherwise.
    std::uint32_t segmentSizeKB = 0;
    // XXH3-128 of the whole source file in canonical (big-endian) byte order.
    WholeFileDigest hash{};
    bool scrambled = false;
    friend bool operator==(const IntegrityRecord&, const IntegrityRecord&) = default;
};

// Writes the record into an encoded SegmentHeader when the source name's NUL lies before
// the record's place, zeroing the bytes between the NUL and the record. Returns whether
// it wrote; a longer name leaves the header as it was.
[[nodiscard]] bool encodeIntegrityRecord(const IntegrityRecord& record,
                                         std::span<std::uint8_t, kSegmentHeaderSize> header);

// The record in the bytes read from the start of segment 1: present only when the name's
// NUL stands before it, its tag matches and its CRC-32 matches. Fewer bytes than the
// record's end give nothing.
[[nodiscard]] std::optional<IntegrityRecord> decodeIntegrityRecord(
    std::span<const std::uint8_t> header);

}  // namespace zarn
