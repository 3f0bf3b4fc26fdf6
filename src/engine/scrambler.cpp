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
    if (segmentSizeKB == 0) return 0;
    return std::min<std::uint64_t>(segmentSizeKB - 1u, dataLength);
}

void scrambleInMemory(std::span<std::uint8_t> bytes, std::uint64_t dataPosition,
                      std::uint64_t limit, const KeyStream& key) {
    if (dataPosition >= limit) return;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), limit - dataPosition));
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] ^= key[(dataPosition + i) % key.size()];
}

bool scrambleSegment(JobContext& context, File& file, std::uint32_t segmentSizeKB) {
    JobRecord& job = context.job;
    const std::uint64_t length = file.length();
    const std::uint64_t dataLength = length > job.dataOffset ? length - job.dataOffset : 0;
    const std::uint64_t count = scrambledLength(segmentSizeKB, dataLength);
    const KeyStream key = keyStreamOf(job.keyText);
    std::array<std::uint8_t, 4096> ownBuffer{};
    std::span<std::uint8_t> buffer = transferBuffer(job);
    if (buffer.empty()) buffer = ownBuffer;

    bool complete = true;
    for (std::uint64_t done = 0; done < count && complete;) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - done));
        const std::span<std::uint8_t> bytes = buffer.first(piece);
        const std::uint64_t at = job.dataOffset + done;
        complete = file.seekTo(at) && file.readInto(bytes) == piece;
        if (!complete) break;
        scrambleInMemory(bytes, done, count, key);
        complete = file.seekTo(at) && file.writeFrom(bytes) == piece;
        done += piece;
    }
    return file.seekTo(0) && complete;
}

}  // namespace zarn
