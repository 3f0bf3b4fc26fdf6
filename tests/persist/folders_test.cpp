/*
 * Runs selectFolders on a temporary folder tree and checks which data folder it picks, whether it
 * creates that folder, and which kind of copy it reports. The tests lay out files first, then hand
 * the platform its places through setPlaces, and call selectFolders last, because the platform is
 * the one argument it gets. A marker file beside the program or in the share folder leads to the
 * per-user folder, unless the medium is removable or no user data root is known. The fixture
 * builds a new tree for each test, so folders made by one case cannot satisfy another.
 */
#include "persist/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::PlaceOverrides;
using testing::TempFolder;

// A folder of the test as the program writes it: native separators, one at the end.
std::string folderText(const TempFolder& temp, std::initializer_list<const char*> names) {
    std::filesystem::path path = temp.path();
    for (const char* name : names)
        path /= name;
    return path.make_preferred().string() +
           static_cast<char>(std::filesystem::path::preferred_separator);
}

// One row of the table: the first three flags set up the tree and the medium, the last one gives
// the outcome, which fixes both the data folder and the kind of copy.
struct FolderCase {
    const char* name;
    bool markerBesideProgram;
    bool markerInShare;
    bool removable;
    bool perUserExpected;
};

class SelectFoldersTest : public ::testing::TestWithParam<FolderCase> {
protected:
    // The levels below config are left out on purpose: their presence afterwards shows whether
    // selectFolders made them.
    void SetUp() override {
        std::filesystem::create_directories(temp.path() / "bin");
        std::filesystem::create_directories(temp.path() / "share");
        std::filesystem::create_directories(temp.path() / "config");
    }

    PlaceOverrides places(bool removable) const {
        PlaceOverrides p;
        p.programFilePath = (temp.path() / "bin" / "zarn").make_preferred().string();
        p.userDataRoot = temp.file("config");
        p.installedShareFolder = temp.file("share");
        p.removableMedia = removable;
        return p;
    }

    TempFolder temp;
    FailingPlatform platform;
};

TEST_P(SelectFoldersTest, ChoosesTheDataFolderByMarkerAndMedium) {
    const FolderCase& c = GetParam();
    // This marker is empty and the one in the share folder holds a byte: being there is enough,
    // the contents do not matter.
    if (c.markerBesideProgram) testing::writeBytes(temp.file("bin/DefSet.txt"), {});
    if (c.markerInShare) testing::writeBytes(temp.file("share/DefSet.txt"), {'x'});
    platform.setPlaces(places(c.removable));

    const Folders folders = selectFolders(platform);

    EXPECT_EQ(folders.programFolder, folderText(temp, {"bin"}));
    const std::string perUser = folderText(temp, {"config", "Orvane", "Zarn"});
    if (c.perUserExpected) {
        EXPECT_EQ(folders.dataFolder, perUser);
        EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "config" / "Orvane" / "Zarn"));
    } else {
        EXPECT_EQ(folders.dataFolder, folders.programFolder);
        // Looks at the upper of the two levels, so a chain of folders made halfway would be
        // noticed too.
        EXPECT_FALSE(std::filesystem::exists(temp.path() / "config" / "Orvane"));
    }
    // Settings per user and an installed copy go together: the marker is the installation.
    EXPECT_EQ(folders.copy, c.perUserExpected ? CopyKind::Installed : CopyKind::Portable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectFoldersTest,
    ::testing::Values(FolderCase{"NoMarker", false, false, false, false},
                      FolderCase{"MarkerBesideProgram", true, false, false, true},
                      FolderCase{"MarkerInShareFolder", false, true, false, true},
                      FolderCase{"MarkerButRemovable", true, true, true, false},
                      FolderCase{"NoMarkerRemovable", false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectFoldersTest, AnExistingPerUserFolderIsKept) {
    testing::writeBytes(temp.file("bin/DefSet.txt"), {});
    std::filesystem::create_directories(temp.path() / "config" / "Orvane" / "Zarn");
    testing::writeBytes(temp.file("config/Orvane/Zarn/dZarn.dat"), {1, 2, 3});
    platform.setPlaces(places(false));

    const Folders folders = selectFolders(platform);

    EXPECT_EQ(folders.dataFolder, folderText(temp, {"config", "Orvane", "Zarn"}));
    EXPECT_EQ(testing::readBytes(temp.file("config/Orvane/Zarn/dZarn.dat")).size(), 3u);
}

TEST_F(SelectFoldersTest, FoldersThatCannotBeCreatedAreNotReported) {
    testing::writeBytes(temp.file("bin/DefSet.txt"), {});
    platform.setPlaces(places(false));
    platform.fail(testing::Operation::CreateFolder, {.times = testing::kEveryTime});

    const Folders folders = selectFolders(platform);

    // The settings then simply cannot be kept; the folder is still the per-user one.
    EXPECT_EQ(folders.dataFolder, folderText(temp, {"config", "Orvane", "Zarn"}));
    // Two levels are missing below config, and both calls are made although the first one has
    // already failed.
    EXPECT_EQ(platform.calls(testing::Operation::CreateFolder), 2u);
}

// There is no marker here, so per-user settings do not by themselves make a copy an installed one.
// This is the exception to the pairing the table above checks.
TEST_F(SelectFoldersTest, AProgramWhoseFileCannotBeFoundKeepsItsSettingsPerUser) {
    PlaceOverrides p = places(false);
    p.programFilePath = "";
    platform.setPlaces(p);

    const Folders folders = selectFolders(platform);

    EXPECT_EQ(folders.programFolder, "");
    EXPECT_EQ(folders.dataFolder, folderText(temp, {"config", "Orvane", "Zarn"}));
    EXPECT_EQ(folders.copy, CopyKind::Portable);
}

TEST_F(SelectFoldersTest, WithoutAUserDataRootTheProgramFolderServes) {
    testing::writeBytes(temp.file("bin/DefSet.txt"), {});
    PlaceOverrides p = places(false);
    p.userDataRoot = "";
    platform.setPlaces(p);

    const Folders folders = selectFolders(platform);

    EXPECT_EQ(folders.dataFolder, folderText(temp, {"bin"}));
    // The marker asks for the per-user folder, but without a root there is nothing to build it on,
    // and the program folder needs no creating.
    EXPECT_EQ(platform.calls(testing::Operation::CreateFolder), 0u);
}

}  // namespace
}  // namespace zarn
