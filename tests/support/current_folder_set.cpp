/*
 * Helps tests that work with relative paths and with a set whose base name is empty. InFolder
 * switches the current folder and restores it at the end of its scope, and giveSetAnEmptyBase()
 * renames a set's segments and writes new recovery files for them.
 */
#include "support/current_folder_set.h"

#include <gtest/gtest.h>

#include "engine/platform_recovery_files.h"
#include "engine/segment_format.h"
#include "engine/set_recovery.h"
#include "recovery/volume_writer.h"

namespace zarn::testing {

// The old folder is saved before the change. The current folder belongs to the whole process, so
// relative paths in other threads move with it.
InFolder::InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
    std::filesystem::current_path(before_);
}

// Needs at least one segment, because the first one's size sets the slice size, rounded up to a
// multiple of 4: 1001 bytes give 1004.
std::vector<std::string> giveSetAnEmptyBase(Platform& platform, const std::filesystem::path& folder,
                                            const std::string& prefix, std::uint32_t segments) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".par2") std::filesystem::remove(entry.path());
    }
    std::vector<std::string> names;
    for (std::uint32_t n = 1; n <= segments; ++n) {
        names.push_back(segmentFileName("", n));
        std::filesystem::rename(folder / segmentFileName(prefix, n), folder / names.back());
    }
    recovery::VolumeRequest request;
    request.folder = folder.string();
    request.separator = platform.pathSeparator();
    request.names = names;
    // One slice a segment: segment 1, with its longer header, is the longest.
    request.sliceSize = (std::filesystem::file_size(folder / names.front()) + 3) / 4 * 4;
    request.volumes = 1;
    request.base = recoveryBaseOf("");
    request.creator = "a test";
    recovery::PassProgress progress;
    PlatformRecoveryFiles files(platform);
    // EXPECT lets the function go on, so the names are returned even when the writing failed.
    EXPECT_EQ(recovery::writeRecoveryFiles(files, request, progress),
              recovery::VolumeResult::Written);
    EXPECT_TRUE(std::filesystem::exists(folder / ".vol00+01.par2"));
    return names;
}

}  // namespace zarn::testing
