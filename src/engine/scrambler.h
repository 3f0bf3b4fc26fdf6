#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/job_context.h"

namespace zarn {

// The light scramble of a set: the first data bytes of every segment XORed with a
// 32-byte key stream. It hides a file's type; it is not encryption.
using KeyStream = std::array<std::uint8_t, 32>;

// The key text repeated until it is at least 32 bytes long; an empty text is replaced by
// defaultKeyText first.
[[nodiscard]] std::string expandedKeyText(std::string_view keyText,
                                          std::string_view defaultKeyText);
// Replaces job.keyText by its expansion, the default key coming from the engine options.
void expandKey(JobContext& context);
// The first 32 bytes of an expanded key.
[[nodiscard]] KeyStream keyStreamOf(std::string_view expandedKey);

// How many data bytes of a segment are scrambled: one less than its size in KB, or all
// of a shorter segment's data.
[[nodiscard]] std::uint64_t scrambledLength(std::uint32_t segmentSizeKB, std::uint64_t dataLength);
// XORs bytes that sit at dataPosition onwards in a segment's data; positions at or past
// `limit` are left alone.
void scrambleInMemory(std::span<std::uint8_t> bytes, std::uint64_t dataPosition,
                      std::uint64_t limit, const KeyStream& key);

}  // namespace zarn
