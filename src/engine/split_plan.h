#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "persist/settings_record.h"

namespace zarn {

// What a split is asked to do.
struct SplitRequest {
    std::uint64_t fileSize = 0;
    std::uint32_t segmentSizeKB = 0;
    bool promptPerSegment = false;
    // The source's name without its folder, as the set will store it.
    std::string_view sourceName;
};

// When a pass over the whole source runs: not at all, before the first segment is
// written, or on a thread of its own while the segments are written.
enum class SourcePass { None, First, Alongside };

// What a split does, decided before anything is read or written.
struct SplitPlan {
    // Grown where the size asked for would need more segments than four digits number.
    std::uint32_t segmentSizeKB = 0;
    std::uint64_t segmentBytes = 0;
    std::uint32_t segmentCount = 0;
    // The set is rebuilt by a script, its segments carry no headers.
    bool batchFile = false;
    // The header that segment 1 begins with: 0 or the 652-byte header.
    std::uint64_t headerLength = 0;
    // The size that sizes the work buffer, the checksum's chunks and the scrambled bytes.
    std::uint32_t bufferSizeKB = 0;
    // The question whether to go on without the volumes a medium per segment cannot have.
    bool askWithoutVolumes = false;
    SourcePass checksum = SourcePass::None;
    SourcePass integrityRecord = SourcePass::None;
    // The segments go to the recovery volume writer (which makes volumes when the
    // settings ask for them) once they are in; its slices are of this size.
    bool volumes = false;
    std::uint64_t volumeSliceBytes = 0;

    // Segment 1 stays open until what runs alongside can go into its header.
    [[nodiscard]] bool keepsFirstOpen() const {
        return checksum == SourcePass::Alongside || integrityRecord == SourcePass::Alongside;
    }
};

// The plan of a split; nothing when the source is too large for any set.
[[nodiscard]] std::optional<SplitPlan> planSplit(const SplitRequest& request,
                                                 const SettingsRecord& settings);

}  // namespace zarn
