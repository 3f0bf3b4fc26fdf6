#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/integrity_record.h"
#include "platform/platform.h"

namespace zarn {

// A file that can be mapped is hashed straight from views of it of this size
// (File::mapForReading): the page cache's own pages, with no copy.
inline constexpr std::size_t kHashViewSize = std::size_t{4} << 20;
// Views of a file mapped ahead at once: the one being hashed and those that other
// threads fault in ahead. Behind the hash at most kHashViewsBehind more wait to be
// unmapped, so the mapped pages (which count as the program's memory) stay within
// kHashViewSize * (kHashViewsAhead + kHashViewsBehind).
inline constexpr std::size_t kHashViewsAhead = 4;
inline constexpr std::size_t kHashViewsBehind = 2;

struct ViewedHash {
    // False when the file gave no view at all; it is then for the caller to read.
    bool viewed = false;
    // The digest of the first length bytes; nothing when a view came out cut (the file
    // shrank under it, its storage failed), a stretch could not be read, or stop was set.
    std::optional<WholeFileDigest> digest;
};

// XXH3-128 of the first length bytes of the file from its views, hashed in order on the
// calling thread while helper threads map and fault in the views ahead and release those
// behind. A view refused midway (no address space left) is read through memory instead.
[[nodiscard]] ViewedHash hashThroughViews(File& file, std::uint64_t length,
                                          std::span<std::uint8_t> memory,
                                          const std::atomic<bool>* stop);

}  // namespace zarn
