#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/slice_pass.h"

namespace zarn {
class Platform;
}

namespace zarn::recovery {

// Recovery files for a group of files that lie in one folder.
struct VolumeRequest {
    std::string folder;  // without a trailing separator
    char separator = '/';
    std::vector<std::string> names;  // the files, by their names inside the folder
    std::uint64_t sliceSize = 0;     // a multiple of 4
    std::uint32_t volumes = 0;       // recovery files with slices; 0 writes only base.par2
    std::uint32_t slicesPerVolume = 1;
    std::string base;  // name of the recovery files before ".par2"
    std::string creator;
};

enum class VolumeResult {
    Written,
    BadSliceSize,
    EmptyFile,
    TooManySlices,
    ReadFailed,
    WriteFailed,
    OutOfMemory,
    Cancelled,
};

[[nodiscard]] VolumeResult writeRecoveryFiles(Platform& platform, const VolumeRequest& request,
                                              PassProgress& progress);

// The paths writeRecoveryFiles writes, so a caller can ask before replacing any.
[[nodiscard]] std::vector<std::string> recoveryFilePaths(const VolumeRequest& request);

}  // namespace zarn::recovery
