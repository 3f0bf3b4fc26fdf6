/*
 * Gives recovery tests a temporary folder of segment files with known bytes, and short calls to
 * write recovery files, check the set, repair it and damage it. A test first makes the files,
 * which fills the names and contents that the later steps share, then writes the volumes, does its
 * damage and checks or repairs. The final comparison reads the folder again and holds it against
 * the remembered contents, so damage done on disk never changes what is expected.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform_recovery_files.h"
#include "platform/platform.h"
#include "recovery/set_repair.h"
#include "recovery/volume_writer.h"
#include "support/temp_folder.h"

namespace zarn::recovery {

// A folder of files shaped like a segment set, and the recovery calls on it.
class RecoveryFixture : public ::testing::Test {
protected:
    std::string folder() const { return temp.path().string(); }
    std::string path(const std::string& name) const { return temp.file(name); }
    // The names makeFiles gives: a set's segments.
    static SetShape testShape() { return {"set.", ".zrn", 652}; }

    // Files "set.0001.zrn"... of the given lengths, with distinct contents.
    void makeFiles(const std::vector<std::size_t>& lengths) {
        std::vector<std::vector<std::uint8_t>> files;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // The seed differs for each file (11, 12, 13 and so on), so files of equal length
            // still differ and a mix-up between them shows.
            files.push_back(testing::patternBytes(lengths[i], static_cast<std::uint32_t>(i + 11)));
        }
        makeFilesHolding(std::move(files));
    }

    // Files "set.0001.zrn"... holding those bytes.
    void makeFilesHolding(std::vector<std::vector<std::uint8_t>> files) {
        names.clear();
        contents = std::move(files);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            // Names count from 1 while indexes count from 0: names[0] is set.0001.zrn.
            std::string name = segmentNameIn(testShape(), static_cast<std::uint32_t>(i + 1));
            testing::writeBytes(path(name), contents[i]);
            names.push_back(name);
        }
    }

    // Takes whatever names holds at the call, so a test may replace the list first. The recovery
    // slices come to volumes times slicesPerVolume: 2 volumes of 4 make 8, which a slicesPerFile
    // of 3 spreads as 3, 3 and 2.
    VolumeResult writeVolumes(std::uint64_t sliceSize, std::uint32_t volumes,
                              std::uint32_t slicesPerVolume = 1, std::uint32_t slicesPerFile = 0) {
        // Starts from defaults so that nothing stays from an earlier call. The request is a member
        // because tests pass it on afterwards, for example to recoveryFilePaths.
        request = {};
        request.folder = folder();
        request.separator = platform->pathSeparator();
        request.names = names;
        request.sliceSize = sliceSize;
        request.volumes = volumes;
        request.slicesPerVolume = slicesPerVolume;
        request.slicesPerFile = slicesPerFile;
        request.base = "set";
        request.creator = "Zarn 1.5 test";
        PassProgress progress;
        return writeRecoveryFiles(files, request, progress);
    }

    // Builds a new SetRepair for each call, so no result is carried over from an earlier check or
    // repair.
    SetCheck checkSet() {
        SetRepair repair(files, folder(), platform->pathSeparator(), "set", testShape());
        PassProgress progress;
        return repair.check(progress);
    }

    // Repairs, answering every question to replace a damaged file with yes.
    RepairResult repairSet(SetCheck* after = nullptr) {
        SetRepair repair(files, folder(), platform->pathSeparator(), "set", testShape());
        PassProgress progress;
        const RepairResult result =
            repair.repair(progress, [](const std::string&, const std::string&) { return true; });
        // The repair object ends with this call, so its last check is handed out through the
        // pointer when the caller wants it.
        if (after != nullptr) *after = repair.lastCheck();
        return result;
    }

    // Compares by the names and contents in memory; other files in the folder, such as kept
    // copies, are not looked at.
    void expectFilesAsWritten() {
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(testing::readBytes(path(names[i])), contents[i]) << names[i];
        }
    }

    void corrupt(const std::string& name, std::size_t offset) {
        std::vector<std::uint8_t> bytes = testing::readBytes(path(name));
        // XOR with a nonzero value always changes the byte and keeps the length, and a second call
        // at the same offset restores it. An offset past the end throws from at().
        bytes.at(offset) ^= 0x5A;
        testing::writeBytes(path(name), bytes);
    }

    testing::TempFolder temp;
    VolumeRequest request;  // the last writeVolumes asked
    std::unique_ptr<Platform> platform = makeSystemPlatform();
    // Must stay declared after platform, which it is built from: members are initialised in the
    // order of declaration.
    PlatformRecoveryFiles files{*platform};
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> contents;
};

}  // namespace zarn::recovery
