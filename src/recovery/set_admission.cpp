/*
 * Judges a recovery set read from packets against what the segment set and its folder show. Both
 * public checks, foreignReason and coverageOf, turn the described file names into segment numbers
 * through segmentNumberIn, the one place that decides which names belong to the set. foreignReason
 * also bounds slice and file lengths by the longest segment that the folder, the header or the
 * recovery data allows. Nothing here keeps state or touches a file: the results depend on the
 * arguments alone.
 */
#include "recovery/set_admission.h"

#include <algorithm>
#include <set>

#include "recovery/gf16.h"

namespace zarn::recovery {

namespace {

constexpr std::uint32_t kLastSegmentNumber = 9999;
constexpr std::size_t kDigits = 4;
constexpr std::size_t kLongestShownName = 64;

std::string bytesText(std::uint64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The longest file the set can hold under one of its names (see foreignReason).
std::uint64_t longestSegmentOf(const RecoverySet& set, const SetShape& shape,
                               const std::vector<FolderFile>& folder) {
    std::uint64_t longest = 0;
    for (const FolderFile& entry : folder) {
        if (segmentNumberIn(shape, entry.name)) longest = std::max(longest, entry.length);
    }
    if (shape.headerCount != 0) longest = std::max(longest, shape.headerFileSize);
    // Sums that cannot wrap: every length here is one a file system gave, or one a header
    // or packet stated; the bound saturates instead.
    const std::uint64_t withHeader =
        longest > UINT64_MAX - shape.longestHeader ? UINT64_MAX : longest + shape.longestHeader;
    // An empty recovery list has to leave here, since its count is the divisor below.
    if (shape.headerCount != 0 || set.recovery.empty()) return withHeader;
    const std::uint64_t slices = set.recovery.size();
    // Ten recovery slices of 1 MiB, for example, allow a segment of 10 MiB even when the folder
    // holds only shorter ones.
    const std::uint64_t rebuildable =
        set.sliceSize > UINT64_MAX / slices ? UINT64_MAX : set.sliceSize * slices;
    return std::max(withHeader, rebuildable);
}

}  // namespace

std::optional<std::uint32_t> segmentNumberIn(const SetShape& shape, const std::string& name) {
    const std::string& prefix = shape.segmentPrefix;
    const std::string& extension = shape.extension;
    // The exact length comes first: it keeps the offsets below within the name and stops prefix,
    // digits and extension from overlapping.
    if (name.size() != prefix.size() + kDigits + extension.size()) return std::nullopt;
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (name.compare(prefix.size() + kDigits, extension.size(), extension) != 0)
        return std::nullopt;
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < kDigits; ++i) {
        const char digit = name[prefix.size() + i];
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    // Numbers start at 1, so "0000" names no segment.
    if (number == 0) return std::nullopt;
    return number;
}

std::string segmentNameIn(const SetShape& shape, std::uint32_t number) {
    std::string digits = std::to_string(number);
    // Pads 7 to "0007"; a number of five digits stays whole, and segmentNumberIn would not read
    // that name back.
    if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
    return shape.segmentPrefix + digits + shape.extension;
}

std::string shownName(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t i = 0; i < name.size() && i < kLongestShownName; ++i) {
        // Unsigned, because a negative char would pass the test below 0x20 and then index kHex out
        // of range.
        const auto byte = static_cast<unsigned char>(name[i]);
        // The backslash is escaped too, so that a name holding the text \x0A cannot be mistaken
        // for one holding a newline. Bytes from 0x80 up pass unchanged.
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (name.size() > kLongestShownName) shown += "...";
    return shown;
}

std::string foreignReason(const RecoverySet& set, const SetShape& shape,
                          const std::vector<FolderFile>& folder) {
    if (set.overLimit) {
        return "they describe more than the description of any set of segments can hold";
    }
    std::uint64_t slices = 0;
    for (const std::vector<SliceChecksum>& file : set.slices)
        slices += file.size();
    if (slices > kMaximumInputSlices) {
        return "they describe " + std::to_string(slices) + " slices, more than the " +
               std::to_string(kMaximumInputSlices) + " the PAR 2.0 format can number";
    }
    std::set<std::uint32_t> numbers;
    for (const FileDescription& file : set.files) {
        const std::optional<std::uint32_t> number = segmentNumberIn(shape, file.name);
        if (!number || *number > kLastSegmentNumber) {
            // This name matched nothing, so it is escaped; the later messages quote names that
            // have already matched the set's pattern.
            return "they describe \"" + shownName(file.name) +
                   "\", which is not one of the set's segments";
        }
        if (!numbers.insert(*number).second) {
            return "they describe " + file.name + " more than once";
        }
    }
    const std::uint64_t longest = longestSegmentOf(set, shape, folder);
    // Slice sizes are compared with the bound rounded up to a multiple of 4: a longest segment of
    // 10 bytes admits slices of 12, not 16. File lengths below are held to the unrounded bound.
    const std::uint64_t longestSlice =
        longest > UINT64_MAX - 3 ? UINT64_MAX : (longest + 3) / 4 * 4;
    if (set.sliceSize > longestSlice) {
        return "their slices of " + bytesText(set.sliceSize) +
               " are longer than any segment of the set can be (" + bytesText(longest) + ")";
    }
    for (const FileDescription& file : set.files) {
        if (file.length > longest) {
            return "they give " + file.name + " " + bytesText(file.length) +
                   ", more than any segment of the set can be (" + bytesText(longest) + ")";
        }
    }
    return {};
}

Coverage coverageOf(const RecoverySet& set, const SetShape& shape) {
    Coverage coverage;
    // Without a count there is nothing to compare with, so two empty lists here do not mean full
    // coverage.
    if (shape.headerCount == 0) return coverage;
    // Indexed by segment number, with entry 0 unused. With a count of 3 and segments 1, 3 and 5
    // described, 2 is uncovered and 5 is beyond the count.
    std::vector<bool> described(shape.headerCount + 1, false);
    for (const FileDescription& file : set.files) {
        const std::optional<std::uint32_t> number = segmentNumberIn(shape, file.name);
        if (!number) continue;
        if (*number > shape.headerCount) {
            coverage.beyondCount.push_back(*number);
        } else {
            described[*number] = true;
        }
    }
    for (std::uint32_t number = 1; number <= shape.headerCount; ++number) {
        if (!described[number]) coverage.uncovered.push_back(number);
    }
    // The files come in the Main packet's order, not by number; uncovered is already ascending
    // from its loop.
    std::sort(coverage.beyondCount.begin(), coverage.beyondCount.end());
    return coverage;
}

}  // namespace zarn::recovery
