#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/md5.h"
#include "recovery/packets.h"
#include "recovery/recovery_files.h"

namespace zarn::recovery {

// Where the data of one recovery slice lies in a recovery file.
struct RecoveryData {
    std::uint32_t exponent = 0;
    std::string path;
    std::uint64_t offset = 0;
};

// The most the reader holds of what the recovery files describe (names, checksums, where
// the recovery slices lie), whatever they hold: a description of 32768 files and slices
// takes well under half of it. Past it the set is refused as a whole (overLimit).
inline constexpr std::uint64_t kLargestHeldDescription = 32ull << 20;

// One recovery set as gathered from all its recovery files: only packets whose own MD5
// holds are taken, so a damaged file still gives whatever it has intact. A packet that
// comes again (every volume repeats the set's description) is held once.
struct RecoverySet {
    Md5Digest setId{};
    std::uint64_t sliceSize = 0;
    // In the order of the Main packet, which is the order of the slice constants.
    std::vector<FileDescription> files;
    std::vector<std::vector<SliceChecksum>> slices;
    // Distinct exponents, ascending.
    std::vector<RecoveryData> recovery;
    std::string creator;
    // Whether the Main packet and every file's description and checksums were found.
    bool complete = false;
    // The files with packets that failed their checksum, for the report.
    std::vector<std::string> damagedFiles;
    // The recovery files describe more than kLargestHeldDescription.
    bool overLimit = false;
    // The reader's buffers could not be had: nothing is known of the set.
    bool outOfMemory = false;
};

// Reads every packet of the given recovery files.
[[nodiscard]] RecoverySet readRecoverySet(RecoveryFiles& files,
                                          const std::vector<std::string>& paths);

// The number of slices of a file of that length.
[[nodiscard]] std::uint64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize);

}  // namespace zarn::recovery
