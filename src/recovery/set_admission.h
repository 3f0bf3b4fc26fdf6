#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "recovery/recovery_set.h"

namespace zarn::recovery {

// What the segment set itself says of its files, against which a recovery set read beside
// it is judged: recovery files are outside input, and decide neither what a repair writes
// nor what a check costs.
struct SetShape {
    // The set's files are prefix, four digits from 0001 and the extension, in the folder.
    std::string segmentPrefix;
    std::string extension;
    // The longest header a segment of the set starts with.
    std::uint64_t longestHeader = 0;
    // From segment 1's header when it could be read (headerCount 0 when not): the number
    // of segments and the length of the file they hold.
    std::uint32_t headerCount = 0;
    std::uint64_t headerFileSize = 0;
};

// The number of the set's segment of that name: the name is prefix, four digits and
// extension, byte for byte; nothing for any other name.
[[nodiscard]] std::optional<std::uint32_t> segmentNumberIn(const SetShape& shape,
                                                           const std::string& name);
[[nodiscard]] std::string segmentNameIn(const SetShape& shape, std::uint32_t number);

// A name as a report shows it: bytes that are no printable character as \xNN, and no more
// than its first 64 bytes.
[[nodiscard]] std::string shownName(const std::string& name);

// Why the recovery set cannot be the one of this segment set, as a phrase that follows
// "ignored:", or nothing when it may be used. It is foreign when it describes any file
// but the set's own segments (each once), more slices than the format can number, or a
// size the set cannot have: a slice or a file longer than the longest segment the set can
// have: the longest of its segments in the folder or, from segment 1's header, the file
// they hold, with a header's length added. Where that header cannot be read (segment 1
// is lost or damaged, and the longest segments may be lost with it), the recovery data
// that the recovery files really hold counts as well: the sum of their slices.
[[nodiscard]] std::string foreignReason(const RecoverySet& set, const SetShape& shape,
                                        const std::vector<FolderFile>& folder);

// The segments of 1 to the header's count that the recovery set does not describe, and
// the ones it describes beyond that count.
struct Coverage {
    std::vector<std::uint32_t> uncovered;
    std::vector<std::uint32_t> beyondCount;
};
[[nodiscard]] Coverage coverageOf(const RecoverySet& set, const SetShape& shape);

}  // namespace zarn::recovery
