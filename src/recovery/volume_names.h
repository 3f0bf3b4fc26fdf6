#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::recovery {

// The recovery files of a set, as the common PAR2 tools name them: "base.par2" with the
// set's description alone, then "base.volFF+CC.par2" for each group of recovery slices,
// FF its first exponent and CC its count, in as many digits as the largest needs (at
// least two). recoverySlices slices go into files of slicesPerFile each, the last with
// what is left.
struct VolumeFile {
    std::string name;
    std::uint32_t firstExponent = 0;
    std::uint32_t count = 0;
};

[[nodiscard]] std::string indexFileName(const std::string& base);
[[nodiscard]] std::vector<VolumeFile> volumeFiles(const std::string& base,
                                                  std::uint32_t recoverySlices,
                                                  std::uint32_t slicesPerFile);

// Whether a file name belongs to the recovery files of base: "base.par2" or
// "base.<anything>.par2", the ending in any letter case.
[[nodiscard]] bool isRecoveryFileOf(const std::string& fileName, const std::string& base);

}  // namespace zarn::recovery
