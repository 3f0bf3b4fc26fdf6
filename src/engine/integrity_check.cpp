/*
 * Ties a whole-file digest to a set: the split side decides whether to store one, builds it from
 * the job record and patches it into segment 1's header. The join side compares a rebuilt file's
 * digest with it and, once the job's result is ChecksumFailed, picks a hint from what the job
 * record holds.
 */
#include "engine/integrity_check.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zarn {

bool splitWritesIntegrityRecord(const SettingsRecord& settings, std::string_view sourceName) {
    // A 255-byte name starting at 314 puts its NUL at 569, the last byte before the record at 570.
    return settings.useChecksum != 0 && settings.rebuildMethod == RebuildMethod::Program &&
           sourceName.size() <= kLongestNameWithIntegrityRecord;
}

IntegrityRecord integrityRecordOf(const JobRecord& job, const WholeFileDigest& hash) {
    IntegrityRecord record;
    record.segmentSizeKB = job.segmentSizeKB;
    record.hash = hash;
    record.scrambled = job.encrypt;
    return record;
}

bool writeIntegrityRecord(File& firstSegment,
                          std::span<const std::uint8_t, kSegmentHeaderSize> headerBytes,
                          const IntegrityRecord& record) {
    std::array<std::uint8_t, kSegmentHeaderSize> bytes{};
    std::copy(headerBytes.begin(), headerBytes.end(), bytes.begin());
    // Encoding works on the copy, so a refusal leaves the file untouched.
    if (!encodeIntegrityRecord(record, bytes)) return false;
    // The whole name field goes down again: the record's bytes and the zeros before
    // them, whatever the header bytes held there.
    constexpr std::size_t kFieldEnd = kIntegrityRecordAt + kIntegrityRecordSize;
    // 570 + 44 - 300 = 314, where the name field starts.
    constexpr std::size_t kFieldAt = kFieldEnd - kHeaderTextWidth;
    const auto fieldBytes =
        std::span<const std::uint8_t>(bytes).subspan(kFieldAt, kHeaderTextWidth);
    return firstSegment.seekTo(kFieldAt) && firstSegment.writeFrom(fieldBytes) == fieldBytes.size();
}

bool digestMatches(const std::optional<WholeFileDigest>& digest, const IntegrityRecord& record) {
    return digest.has_value() && *digest == record.hash;
}

std::string checksumFailureHint(const JobRecord& job) {
    // The first cause that applies wins, so a length mismatch hides the scrambling hint.
    if (job.splitMode || job.currentResult() != ResultCode::ChecksumFailed) return {};
    if (!job.overlongSegmentNote.empty()) return job.overlongSegmentNote;
    if (job.joinedLength != job.fileSize) {
        return "The segments hold " + std::to_string(job.joinedLength) + " bytes; the set says " +
               std::to_string(job.fileSize) + ".";
    }
    // With job.encrypt on, the hint to tick Encrypt would be pointless.
    if (!job.integrityRecord || !job.integrityRecord->scrambled || job.encrypt) return {};
    return std::string(kScrambledHintText);
}

}  // namespace zarn
