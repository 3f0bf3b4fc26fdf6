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

std::vector<VolumeFile> volumeFiles(const std::string& base, std::uint32_t volumes,
                                    std::uint32_t slicesPerVolume) {
    std::vector<VolumeFile> files;
    if (volumes == 0 || slicesPerVolume == 0) return files;
    const std::uint64_t lastFirst = std::uint64_t{volumes - 1} * slicesPerVolume;
    const std::size_t firstDigits = std::max<std::size_t>(2, std::to_string(lastFirst).size());
    const std::size_t countDigits =
        std::max<std::size_t>(2, std::to_string(slicesPerVolume).size());
    for (std::uint32_t volume = 0; volume < volumes; ++volume) {
        const std::uint32_t first = volume * slicesPerVolume;
        files.push_back({base + ".vol" + padded(first, firstDigits) + "+" +
                             padded(slicesPerVolume, countDigits) + ".par2",
                         first, slicesPerVolume});
    }
    return files;
}

bool isRecoveryFileOf(const std::string& fileName, const std::string& base) {
    if (!endsWithPar2(fileName) || fileName.compare(0, base.size(), base) != 0) return false;
    return fileName.size() == base.size() + 5 || fileName[base.size()] == '.';
}

}  // namespace zarn::recovery
