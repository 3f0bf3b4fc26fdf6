#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "persist/settings_record.h"

namespace zarn {

// What a join is asked to do: the set's header as the job record holds it.
struct JoinRequest {
    std::uint32_t segmentCount = 0;
    std::uint32_t segmentSizeKB = 0;
    // The source name the set stores, which may come from anyone.
    std::string_view storedName;
    bool hasIntegrityRecord = false;
    bool encrypt = false;
    // The separator of the system the file is written on.
    char separator = '/';
};

// What a join does, decided before anything is read or written.
struct JoinPlan {
    // A count of no segment or of more than four digits number is a damaged header.
    bool countValid = false;
    // A size of 0 is read as 1 KB: the work buffer and the scrambled bytes follow it.
    std::uint32_t segmentSizeKB = 0;
    // The rebuilt file's name in the output folder: nothing when the stored name could
    // leave it. Then the segment prefix of the set.
    std::optional<std::string> fileName;
    std::string segmentPrefix;
    // The stored checksum is checked; with the record every byte is checked as well, read
    // back from the rebuilt file while the later segments are still being written.
    bool checking = false;
    bool checksWholeFile = false;
    // The first data bytes of each segment are unscrambled, as many as a segment of this
    // size in KB has scrambled; 0 leaves the data as it is.
    std::uint32_t unscrambleSizeKB = 0;
};

[[nodiscard]] JoinPlan planJoin(const JoinRequest& request, const SettingsRecord& settings);

}  // namespace zarn
