#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zarn {

// A segment set on disk: names, headers, data offsets and the rebuild script. Writer and
// readers of sets both use these definitions, so sets stay byte-for-byte the same
// whichever program wrote them.

inline constexpr std::string_view kSegmentMagic = "ZARN1500";
inline constexpr std::string_view kSegmentExtension = ".zrn";
inline constexpr std::string_view kRebuildScriptName = "UnZarn.bat";
inline constexpr std::size_t kSegmentHeaderSize = 652;
inline constexpr std::size_t kContinuationHeaderSize = 8;
inline constexpr std::size_t kHeaderTextWidth = 300;
// Where segment 1's header holds the checksum (four bytes, little-endian), for a split
// that writes it once the source has been read.
inline constexpr std::size_t kHeaderChecksumAt = 622;

// Data offsets of segment 1 and of later segments for each rebuild method.
inline constexpr std::uint32_t kFirstSegmentDataOffset = 652;
inline constexpr std::uint32_t kLaterSegmentDataOffset = 8;
inline constexpr std::uint32_t kBatchSegmentDataOffset = 0;

// ---- names

// The four-byte prefix of segment names: the name filled up with "XXX", its first four
// bytes, spaces among them turned into "X".
[[nodiscard]] std::string segmentPrefixFor(std::string_view sourceName);
// "0001" to "9999".
[[nodiscard]] std::string segmentNumberText(std::uint32_t number);
// prefix + number + ".zrn", the 12-byte name of segment `number`.
[[nodiscard]] std::string segmentFileName(std::string_view prefix, std::uint32_t number);
// base (folder and prefix) + number + ".zrn".
[[nodiscard]] std::string segmentPath(std::string_view basePath, std::uint32_t number);
// Whether a path names a segment: it ends in ".zrn", in any case.
[[nodiscard]] bool isSegmentPath(std::string_view path);
// The base path of the set a chosen segment belongs to: the path less its last 8 bytes
// (number and extension), or empty for a path of 8 bytes or fewer.
[[nodiscard]] std::string segmentBasePathOf(std::string_view chosenSegmentPath);
// The segment size in KB that every reader derives from the length of segment 1. A
// result of 0 (a segment 1 under 1 KB) is read as 1.
[[nodiscard]] std::uint32_t derivedSegmentSizeKB(std::uint64_t firstSegmentLength);

// `folder` followed by one separator and `name`; an empty folder gives `name` alone and a
// folder that already ends in the separator gets no second one.
[[nodiscard]] std::string joinPath(std::string_view folder, std::string_view name, char separator);

// A source name read from a set, reduced to a plain file name that cannot leave the
// output folder: whatever precedes its last '/' or '\\' and a drive prefix such as "C:"
// are dropped. Nothing when the rest is empty, "." or "..".
[[nodiscard]] std::optional<std::string> safeSourceName(std::string_view storedName);
// The same for a file written where `separator` is the path separator. Windows ('\\')
// also refuses what it cannot take as a plain file name (isForbiddenWindowsName);
// elsewhere the rules above are all, since nothing else a header can hold is forbidden
// there.
[[nodiscard]] std::optional<std::string> safeSourceName(std::string_view storedName,
                                                        char separator);

// ---- headers

// The header at the start of segment 1 of a set written by the Program method.
struct SegmentHeader {
    std::array<std::uint8_t, 8> magic{};
    std::uint32_t segmentCount = 0;
    std::uint16_t descriptionFlag = 0;
    std::string description;  // at most 300 bytes are stored
    std::string sourceName;   // at most 300 bytes are stored
    std::uint64_t fileSize = 0;
    std::uint32_t checksum = 0;
    FileTimes times;
    std::uint16_t fileAttributes = 0;
};

// A header carrying the program's magic.
[[nodiscard]] SegmentHeader makeSegmentHeader();

[[nodiscard]] std::array<std::uint8_t, kSegmentHeaderSize> encodeSegmentHeader(
    const SegmentHeader& header);
[[nodiscard]] SegmentHeader decodeSegmentHeader(
    std::span<const std::uint8_t, kSegmentHeaderSize> bytes);
// Lays the bytes read from the start of a segment 1 over the header's fields in file
// order, as far as they reach: fields beyond them keep their values, and a field they
// reach only in part takes those bytes as its first (lowest) ones.
void overlaySegmentHeader(std::span<const std::uint8_t> bytes, SegmentHeader& header);
// Reads up to 652 bytes from the file's current position and overlays them on header.
// Returns the number of bytes read.
[[nodiscard]] std::size_t readSegmentHeader(File& file, SegmentHeader& header);

// Whether the first bytes of a segment, taken as a text that ends at the first NUL (at
// most 8 bytes), equal the magic exactly.
[[nodiscard]] bool magicMatches(std::span<const std::uint8_t> firstBytes);

// The 8 bytes at the start of every later segment of a Program set.
[[nodiscard]] std::array<std::uint8_t, kContinuationHeaderSize> continuationHeader();

// ---- rebuild script

// The one-line script that joins the segments of a BatchFile set with the command
// interpreter's binary copy. Names that the interpreter could read as anything but a file
// name in the current folder are written so that they cannot.
[[nodiscard]] std::string rebuildScript(std::string_view segmentPrefix, std::uint32_t segmentCount,
                                        std::string_view sourceName);

}  // namespace zarn
