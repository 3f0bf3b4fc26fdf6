#include "engine/partial_file.h"

#include "engine/segment_format.h"

namespace zarn {

namespace {

// Room left for the dot, a number and ".partial" in a name of 255 bytes, the most that
// common file systems take. A long name also gives up as many bytes as the partial name
// adds, so that it is never longer than the final name: a path that fits fits both ways.
constexpr std::size_t kLongestKeptName = 230;
constexpr std::size_t kShortName = 40;
constexpr std::size_t kAddedBytes = 12;
constexpr unsigned kAttempts = 100;

}  // namespace

std::string partialFileName(std::string_view name, unsigned attempt) {
    std::size_t kept = std::min(name.size() > kShortName ? name.size() - kAddedBytes : name.size(),
                                kLongestKeptName);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    // Appended rather than added: GCC 12 takes "." + text for an overlapping copy.
    std::string partial(1, '.');
    partial.append(name.substr(0, kept));
    if (attempt > 1) partial.append(1, '.').append(std::to_string(attempt));
    partial += ".partial";
    return partial;
}

std::optional<PartialFile> createPartialFile(Platform& platform, std::string_view folder,
                                             std::string_view name, CreateAccess access,
                                             std::uint32_t attributes, std::string& triedPath) {
    const char separator = platform.pathSeparator();
    for (unsigned attempt = 1; attempt <= kAttempts; ++attempt) {
        triedPath = joinPath(folder, partialFileName(name, attempt), separator);
        // One that a killed job left is taken over; one a live job writes is not touched.
        if (platform.fileExists(triedPath) && !platform.removeAbandonedFile(triedPath)) continue;
        clearSystemError();
        std::unique_ptr<File> file = platform.createNewFile(triedPath, access, attributes);
        if (!file) return std::nullopt;
        return PartialFile{triedPath, std::move(file)};
    }
    return std::nullopt;
}

bool finishPartialFile(Platform& platform, PartialFile& partial, const std::string& finalPath) {
    partial.file.reset();
    clearSystemError();
    return platform.moveReplacing(partial.path, finalPath);
}

void discardPartialFile(Platform& platform, PartialFile& partial) {
    partial.file.reset();
    (void)platform.removeFile(partial.path);
    platform.noteUnfinishedFile({});
}

}  // namespace zarn
