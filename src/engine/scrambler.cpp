/*
 * Derives a 32-byte key stream from a key text and XORs it over the start of a segment's data.
 * expandKey prepares the text in the job record, keyStreamOf cuts the stream from it, and
 * scrambledLength gives the limit that scrambleInMemory keeps to.
 */
#include "engine/scrambler.h"

#include <algorithm>
#include <array>

#include "engine/work_buffer.h"

namespace zarn {

std::string expandedKeyText(std::string_view keyText, std::string_view defaultKeyText) {
    std::string copy(keyText.empty() ? defaultKeyText : keyText);
    // An empty default would never grow; the built-in text stands in for it.
    if (copy.empty()) copy = kBuiltInDefaultKeyText;
    std::string expanded = copy;
    while (expanded.size() < 32)
        expanded += copy;
    return expanded;
}

void expandKey(JobContext& context) {
    context.job.keyText = expandedKeyText(context.job.keyText, context.options.defaultKeyText);
}

KeyStream keyStreamOf(std::string_view expandedKey) {
    KeyStream key{};
    if (expandedKey.empty()) return key;
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(expandedKey[i % expandedKey.size()]);
    }
    return key;
}

std::uint64_t scrambledLength(std::uint32_t segmentSizeKB, std::uint64_t dataLength) {
    // Without this, 0 - 1u would wrap to 4294967295. A size of 1440 KB gives 1439 bytes.
    if (segmentSizeKB == 0) return 0;
    return std::min<std::uint64_t>(segmentSizeKB - 1u, dataLength);
}

void scrambleInMemory(std::span<std::uint8_t> bytes, std::uint64_t dataPosition,
                      std::uint64_t limit, const KeyStream& key) {
    if (dataPosition >= limit) return;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), limit - dataPosition));
    // The key index follows the position in the segment's data, so pieces of any length join up,
    // and a second pass restores the bytes.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] ^= key[(dataPosition + i) % key.size()];
}

}  // namespace zarn
