#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/integrity_record.h"
#include "engine/job_context.h"
#include "engine/segment_format.h"

namespace zarn {

// How the jobs use the integrity record: when a split writes one, how it lands in
// segment 1, how a join checks the rebuilt file against it, and what a failed check
// tells the user.

// Under "CRC Failed" when a set that says it is scrambled was joined without scrambling.
inline constexpr std::string_view kScrambledHintText =
    "The segments are scrambled: tick Encrypt and give the key.";

// Whether a split with these settings writes a record into segment 1: the checksum
// option is on, the set has a header (Program method) and the name leaves room.
[[nodiscard]] bool splitWritesIntegrityRecord(const SettingsRecord& settings,
                                              std::string_view sourceName);

// The record of a split just made of the job's source with this digest.
[[nodiscard]] IntegrityRecord integrityRecordOf(const JobRecord& job, const WholeFileDigest& hash);

// Writes the record's bytes into segment 1, open for writing, whose header was written
// as headerBytes. Leaves the file's position after the record. False when the header
// has no room for it or the write did not get through.
[[nodiscard]] bool writeIntegrityRecord(
    File& firstSegment, std::span<const std::uint8_t, kSegmentHeaderSize> headerBytes,
    const IntegrityRecord& record);

// Whether a rebuilt file's digest agrees with the record. A file that could not be
// read whole (no digest) does not.
[[nodiscard]] bool digestMatches(const std::optional<WholeFileDigest>& digest,
                                 const IntegrityRecord& record);

// The line that explains a failed join, or empty when there is nothing to add: the
// segments held another number of bytes than the set says, or the set's record says it
// is scrambled and the join ran without scrambling.
[[nodiscard]] std::string checksumFailureHint(const JobRecord& job);

}  // namespace zarn
