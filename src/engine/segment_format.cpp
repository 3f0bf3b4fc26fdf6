#include "engine/segment_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/windows_names.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

bool isContinuationByte(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the UTF-8 character whose lead byte this is, or 0 when it leads none.
std::size_t utf8SequenceLength(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Length of the whole UTF-8 character at `at`, or 0 when the bytes there are not one.
std::size_t utf8CharacterAt(std::string_view text, std::size_t at) {
    const std::size_t length = utf8SequenceLength(static_cast<std::uint8_t>(text[at]));
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuationByte(static_cast<std::uint8_t>(text[at + i]))) return 0;
    }
    return length;
}

void putLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLittleEndian(const std::uint8_t* at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t{at[i]} << (8 * i);
    return value;
}

void putText(std::uint8_t* at, std::string_view text) {
    const std::size_t stored = std::min(text.size(), kHeaderTextWidth);
    std::memcpy(at, text.data(), stored);
    // The rest of the field stays zero, so a shorter text is followed by its NUL.
}

std::string getText(const std::uint8_t* at) {
    const auto* end = std::find(at, at + kHeaderTextWidth, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at));
}

// Field offsets in the 652-byte header.
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kFlagAt = 12;
constexpr std::size_t kDescriptionAt = 14;
constexpr std::size_t kSourceNameAt = 314;
constexpr std::size_t kSizeAt = 614;
constexpr std::size_t kChecksumAt = kHeaderChecksumAt;
constexpr std::size_t kCreationAt = 626;
constexpr std::size_t kLastAccessAt = 634;
constexpr std::size_t kLastWriteAt = 642;
constexpr std::size_t kAttributesAt = 650;

// Bytes the command interpreter gives a meaning of its own outside double quotes; the
// plus sign because the script joins names with it.
bool isInterpreterSpecial(char c) {
    return std::string_view("&|<>^()%!,;=+ ").find(c) != std::string_view::npos;
}

// Bytes no Windows file name can hold. Names from other systems may, and inside the
// script any of them could name a folder, a drive, a wildcard match or end the quoted
// text; each is written as '|', which the interpreter keeps as it is inside quotes and
// which no file call accepts, so such a script fails instead of touching another file.
bool isForbiddenInWindowsNames(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20) return true;
    return std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos;
}

std::string scriptName(std::string_view name, bool alwaysQuote) {
    bool quote = alwaysQuote;
    std::string written;
    written.reserve(name.size() + 2);
    for (const char c : name) {
        const char safe = isForbiddenInWindowsNames(c) ? '|' : c;
        if (isInterpreterSpecial(safe)) quote = true;
        // A percent sign would start a variable even between quotes; doubled it stands
        // for itself.
        if (safe == '%') written += '%';
        written += safe;
    }
    if (quote) return "\"" + written + "\"";
    return written;
}

}  // namespace

std::string segmentPrefixFor(std::string_view sourceName) {
    // Four fill bytes rather than three, so that even an empty name gives four bytes.
    const std::string filled = std::string(sourceName) + "XXXX";
    std::string prefix = filled.substr(0, 4);
    // A name cut inside a UTF-8 character would give segment names that are not valid
    // text; the cut character's bytes become "X" instead.
    std::size_t at = 0;
    while (at < prefix.size()) {
        const std::size_t length = utf8CharacterAt(filled, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (at + length > prefix.size()) {
            for (std::size_t i = at; i < prefix.size(); ++i)
                prefix[i] = 'X';
        }
        at += length;
    }
    std::replace(prefix.begin(), prefix.end(), ' ', 'X');
    return prefix;
}

std::string segmentNumberText(std::uint32_t number) {
    return paddedDecimalText(static_cast<std::int32_t>(number), 4);
}

std::string segmentFileName(std::string_view prefix, std::uint32_t number) {
    return std::string(prefix) + segmentNumberText(number) + std::string(kSegmentExtension);
}

std::string segmentPath(std::string_view basePath, std::uint32_t number) {
    return segmentFileName(basePath, number);
}

bool isSegmentPath(std::string_view path) {
    if (path.size() < kSegmentExtension.size()) return false;
    return lowerCaseAscii(rightText(path, kSegmentExtension.size())) == kSegmentExtension;
}

std::string segmentBasePathOf(std::string_view chosenSegmentPath) {
    if (chosenSegmentPath.size() <= 8) return {};
    return std::string(chosenSegmentPath.substr(0, chosenSegmentPath.size() - 8));
}

std::uint32_t derivedSegmentSizeKB(std::uint64_t firstSegmentLength) {
    const std::uint64_t kb = firstSegmentLength / 1024;
    if (kb == 0) return 1;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kb, std::numeric_limits<std::uint32_t>::max()));
}

std::string joinPath(std::string_view folder, std::string_view name, char separator) {
    std::string path(folder);
    if (!path.empty() && path.back() != separator) path += separator;
    path += name;
    return path;
}

std::optional<std::string> safeSourceName(std::string_view storedName) {
    std::string_view name = storedName;
    const std::size_t lastSeparator = name.find_last_of("/\\");
    if (lastSeparator != std::string_view::npos) name.remove_prefix(lastSeparator + 1);
    const bool drivePrefix =
        name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drivePrefix) name.remove_prefix(2);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

std::optional<std::string> safeSourceName(std::string_view storedName, char separator) {
    std::optional<std::string> name = safeSourceName(storedName);
    if (name && separator == '\\' && isForbiddenWindowsName(*name)) return std::nullopt;
    return name;
}

SegmentHeader makeSegmentHeader() {
    SegmentHeader header;
    std::copy(kSegmentMagic.begin(), kSegmentMagic.end(), header.magic.begin());
    return header;
}

std::array<std::uint8_t, kSegmentHeaderSize> encodeSegmentHeader(const SegmentHeader& header) {
    std::array<std::uint8_t, kSegmentHeaderSize> bytes{};
    std::copy(header.magic.begin(), header.magic.end(), bytes.begin());
    putLittleEndian(&bytes[kCountAt], header.segmentCount, 4);
    putLittleEndian(&bytes[kFlagAt], header.descriptionFlag, 2);
    putText(&bytes[kDescriptionAt], header.description);
    putText(&bytes[kSourceNameAt], header.sourceName);
    putLittleEndian(&bytes[kSizeAt], header.fileSize, 8);
    putLittleEndian(&bytes[kChecksumAt], header.checksum, 4);
    putLittleEndian(&bytes[kCreationAt], header.times.creation, 8);
    putLittleEndian(&bytes[kLastAccessAt], header.times.lastAccess, 8);
    putLittleEndian(&bytes[kLastWriteAt], header.times.lastWrite, 8);
    putLittleEndian(&bytes[kAttributesAt], header.fileAttributes, 2);
    return bytes;
}

SegmentHeader decodeSegmentHeader(std::span<const std::uint8_t, kSegmentHeaderSize> bytes) {
    SegmentHeader header;
    std::copy(bytes.begin(), bytes.begin() + 8, header.magic.begin());
    header.segmentCount = static_cast<std::uint32_t>(getLittleEndian(&bytes[kCountAt], 4));
    header.descriptionFlag = static_cast<std::uint16_t>(getLittleEndian(&bytes[kFlagAt], 2));
    header.description = getText(&bytes[kDescriptionAt]);
    header.sourceName = getText(&bytes[kSourceNameAt]);
    header.fileSize = getLittleEndian(&bytes[kSizeAt], 8);
    header.checksum = static_cast<std::uint32_t>(getLittleEndian(&bytes[kChecksumAt], 4));
    header.times.creation = getLittleEndian(&bytes[kCreationAt], 8);
    header.times.lastAccess = getLittleEndian(&bytes[kLastAccessAt], 8);
    header.times.lastWrite = getLittleEndian(&bytes[kLastWriteAt], 8);
    header.fileAttributes = static_cast<std::uint16_t>(getLittleEndian(&bytes[kAttributesAt], 2));
    return header;
}

void overlaySegmentHeader(std::span<const std::uint8_t> bytes, SegmentHeader& header) {
    // Reading field by field into the old values is the same as laying the bytes over
    // the old header's own encoding.
    auto merged = encodeSegmentHeader(header);
    const std::size_t count = std::min(bytes.size(), kSegmentHeaderSize);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), merged.begin());
    header = decodeSegmentHeader(merged);
}

std::size_t readSegmentHeader(File& file, SegmentHeader& header) {
    std::array<std::uint8_t, kSegmentHeaderSize> bytes{};
    const std::size_t got = file.readInto(bytes);
    overlaySegmentHeader(std::span<const std::uint8_t>(bytes.data(), got), header);
    return got;
}

bool magicMatches(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < kSegmentMagic.size()) return false;
    return std::equal(kSegmentMagic.begin(), kSegmentMagic.end(), firstBytes.begin());
}

std::array<std::uint8_t, kContinuationHeaderSize> continuationHeader() {
    std::array<std::uint8_t, kContinuationHeaderSize> bytes{};
    std::copy(kSegmentMagic.begin(), kSegmentMagic.end(), bytes.begin());
    return bytes;
}

std::string rebuildScript(std::string_view segmentPrefix, std::uint32_t segmentCount,
                          std::string_view sourceName) {
    std::string script = "Copy /b ";
    for (std::uint32_t number = 1; number <= segmentCount; ++number) {
        if (number > 1) script += '+';
        script += scriptName(segmentFileName(segmentPrefix, number), false);
    }
    script += ' ';
    script += scriptName(sourceName, true);
    return script;
}

}  // namespace zarn
