/*
 * Builds the names and exponent ranges of a recovery set's files from plain arithmetic on the
 * slice counts, and recognises such names again by prefix and ending, without touching the disk.
 */
#include "recovery/volume_names.h"

#include <algorithm>
#include <cctype>

namespace zarn::recovery {

namespace {

std::string padded(std::uint64_t value, std::size_t digits) {
    std::string text = std::to_string(value);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

bool endsWithPar2(const std::string& name) {
    static const std::string kEnding = ".par2";
    if (name.size() < kEnding.size()) return false;
    return std::equal(
        kEnding.begin(), kEnding.end(), name.end() - kEnding.size(),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string indexFileName(const std::string& base) {
    return base + ".par2";
}

std::vector<VolumeFile> volumeFiles(const std::string& base, std::uint32_t recoverySlices,
                                    std::uint32_t slicesPerFile) {
    std::vector<VolumeFile> files;
    if (recoverySlices == 0 || slicesPerFile == 0) return files;
    // Capped so that an oversized request does not widen the count: 10 slices at 1000 per file
    // give vol00+10, not vol0000+0010.
    const std::uint32_t perFile = std::min(slicesPerFile, recoverySlices);
    // First exponent of the last file, the largest to print: 10 slices by 4 give 9 / 4 * 4 = 8, so
    // the files start at 0, 4 and 8.
    const std::uint32_t lastFirst = (recoverySlices - 1) / perFile * perFile;
    const std::size_t firstDigits = std::max<std::size_t>(2, std::to_string(lastFirst).size());
    const std::size_t countDigits = std::max<std::size_t>(2, std::to_string(perFile).size());
    for (std::uint32_t first = 0; first < recoverySlices; first += perFile) {
        const std::uint32_t count = std::min(perFile, recoverySlices - first);
        files.push_back({base + ".vol" + padded(first, firstDigits) + "+" +
                             padded(count, countDigits) + ".par2",
                         first, count});
        // Leaves before first += perFile can wrap past 32 bits and start the loop over.
        if (recoverySlices - first <= perFile) break;
    }
    return files;
}

bool isRecoveryFileOf(const std::string& fileName, const std::string& base) {
    if (!endsWithPar2(fileName) || fileName.compare(0, base.size(), base) != 0) return false;
    // The dot keeps out a longer base, as "set2.par2" for "set"; a name equal to base reads the
    // terminating null here and fails.
    return fileName.size() == base.size() + 5 || fileName[base.size()] == '.';
}

}  // namespace zarn::recovery
