/*
 * Checks where the platform finds its folders and how it judges removable media. The folder tests
 * point HOME at a temporary folder and change the XDG variables and the files on disk between
 * calls, so they also show that each answer follows the present state and not an earlier one. The
 * parser of user-dirs.dirs is tested on plain strings, and the removable flag on a fake sysfs tree
 * whose root is passed in. A few tests look at the real system instead: the running executable,
 * the share folder near it, and /proc.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "platform/posix/removable_media.h"
#include "platform/posix/scoped_environment.h"
#include "platform/posix/xdg_folders.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

class PosixFolders : public ::testing::Test {
protected:
    // Both XDG variables are cleared so that the settings of whoever runs the tests cannot decide
    // the results; each test then sets what it needs.
    void SetUp() override {
        home = temp.file("home");
        fs::create_directories(home);
        environment.set("HOME", home);
        environment.clear("XDG_CONFIG_HOME");
        environment.clear("XDG_DATA_HOME");
    }
    // Writes below the default config home, whatever XDG_CONFIG_HOME says at the time; the desktop
    // test relies on this in its last step.
    void writeUserDirs(const std::string& text) {
        fs::create_directories(home + "/.config");
        writeBytes(home + "/.config/user-dirs.dirs",
                   std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    TempFolder temp;
    ScopedEnvironment environment;
    std::string home;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

TEST_F(PosixFolders, UserDataRootFollowsTheConfigHome) {
    EXPECT_EQ(platform->userDataRoot(), home + "/.config");
    // The trailing slash must be gone from the answer, since callers append their own separator,
    // as the tests here do with home.
    environment.set("XDG_CONFIG_HOME", temp.file("cfg") + "/");
    EXPECT_EQ(platform->userDataRoot(), temp.file("cfg"));
    environment.set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(platform->userDataRoot(), home + "/.config") << "relative values are ignored";
    environment.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform->userDataRoot(), home + "/.config");
}

TEST_F(PosixFolders, AMissingConfigHomeIsMadeForTheOwnerAlone) {
    // Neither "new" nor "cfg" exists yet, so asking for the root has to make both levels.
    environment.set("XDG_CONFIG_HOME", temp.file("new/cfg"));
    EXPECT_EQ(platform->userDataRoot(), temp.file("new/cfg"));
    ASSERT_TRUE(fs::is_directory(temp.path() / "new" / "cfg"));
    // The mask keeps the nine permission bits and drops set-group-ID and the like, which a new
    // folder may inherit from its parent.
    EXPECT_EQ(fs::status(temp.path() / "new" / "cfg").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(PosixFolders, DesktopComesFromUserDirsThenDesktopThenHome) {
    // Neither user-dirs.dirs nor a Desktop folder exists yet, which leaves the home folder as the
    // last resort.
    EXPECT_EQ(platform->desktopFolder(), home);
    fs::create_directories(home + "/Desktop");
    EXPECT_EQ(platform->desktopFolder(), home + "/Desktop");

    fs::create_directories(home + "/Bureau");
    writeUserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(platform->desktopFolder(), home + "/Bureau");

    writeUserDirs("XDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(platform->desktopFolder(), home + "/Desktop") << "a folder that is not there";

    // An absolute path outside the home folder, with a space in it, is taken as it stands.
    const std::string elsewhere = temp.file("shared desk");
    fs::create_directories(elsewhere);
    writeUserDirs("XDG_DESKTOP_DIR=\"" + elsewhere + "\"\n");
    EXPECT_EQ(platform->desktopFolder(), elsewhere);

    environment.set("XDG_CONFIG_HOME", temp.file("cfg"));
    EXPECT_EQ(platform->desktopFolder(), home + "/Desktop")
        << "user-dirs.dirs is read from the config home";
}

TEST(UserDirsFile, DesktopEntryIsReadAsItsWritersWriteIt) {
    const std::string home = "/home/ana";
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // The value must be in closed double quotes and be absolute or start with $HOME as a whole
    // name, so $HOMEWORK gives nothing. Backslash escapes are undone, a trailing slash is dropped,
    // and the later of two entries wins. nullopt means no usable entry, which is where the
    // fallbacks of desktopFolder begin.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ana/Desktop"},
        {"  XDG_DESKTOP_DIR = \"$HOME/Mein Schreibtisch/\"", "/home/ana/Mein Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/ana"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/ana"},
        {"XDG_DESKTOP_DIR=\"$HOME/say \\\"hi\\\"\"\n", "/home/ana/say \"hi\""},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/home/ana/b"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
        {"# XDG_DESKTOP_DIR=\"$HOME/x\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"relative\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(posix::desktopFromUserDirs(c.text, home), c.expected);
    }
}

TEST_F(PosixFolders, ProgramFileIsTheRunningExecutable) {
    const std::string program = platform->programFilePath();
    // Must stop the test here, because front() on an empty string is undefined.
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_EQ(fs::path(program).filename(), "platform_tests");
    EXPECT_TRUE(fs::is_regular_file(program));
}

TEST_F(PosixFolders, InstalledShareFolderIsBesideTheProgramsBinFolder) {
    const fs::path program = platform->programFilePath();
    // For a program at /x/bin/platform_tests this gives /x/share/zarn.
    const fs::path share = program.parent_path().parent_path() / "share" / "zarn";
    ASSERT_FALSE(fs::exists(share)) << "left over from an earlier run";
    EXPECT_EQ(platform->installedShareFolder(), "");
    fs::create_directories(share);
    // Asked while the folder exists and compared only after the cleanup, so a wrong answer leaves
    // nothing behind for the next run.
    const std::string found = platform->installedShareFolder();
    fs::remove_all(share.parent_path());
    EXPECT_EQ(found, share.string());
}

// A fake sysfs: /dev/block/MAJ:MIN links to the device folder, a partition folder
// sits inside its disk's folder.
class RemovableMedia : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path() / "sys";
        addDisk("usb", "sdb", 8, 16, true);
        addDisk("ata", "sda", 8, 0, false);
        fs::create_directories(root / "dev" / "block");
    }
    // Builds devices/<bus>/block/<name> with one partition folder inside it. Only the disk's
    // folder carries a valid flag; the partition's has a "partition" file instead, so a lookup
    // that starts there must go up one level. The partition takes the next minor number: sdb is
    // 8:16 and sdb1 is 8:17.
    void addDisk(const std::string& bus, const std::string& name, unsigned major, unsigned minor,
                 bool removable) {
        const fs::path disk = root / "devices" / bus / "block" / name;
        fs::create_directories(disk / (name + "1"));
        writeBytes((disk / "removable").string(),
                   {static_cast<std::uint8_t>(removable ? '1' : '0'), '\n'});
        writeBytes((disk / (name + "1") / "partition").string(), {'1', '\n'});
        // A removable port above the disk must not be mistaken for the disk.
        writeBytes((disk.parent_path().parent_path() / "removable").string(), {'r', 'e', 'm'});
        // Needed before the links, because creating a symlink does not create its parent folders.
        fs::create_directories(root / "dev" / "block");
        link(disk, major, minor);
        link(disk / (name + "1"), major, minor + 1);
    }
    void link(const fs::path& target, unsigned major, unsigned minor) {
        fs::create_directory_symlink(
            target, root / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)));
    }

    TempFolder temp;
    fs::path root;
};

TEST_F(RemovableMedia, ReadsTheDisksFlagForItAndItsPartitions) {
    struct Case {
        unsigned major;
        unsigned minor;
        bool removable;
    };
    // 0:42 has no link in the fake tree; an unknown device counts as not removable.
    const Case cases[] = {
        {8, 16, true}, {8, 17, true}, {8, 0, false}, {8, 1, false}, {0, 42, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
        EXPECT_EQ(posix::isRemovableBlockDevice(root.string(), c.major, c.minor), c.removable);
    }
}

TEST(PosixRemovableMedia, PathNotYetMadeIsJudgedByTheFolderAboveIt) {
    TempFolder temp;
    auto platform = makeSystemPlatform();
    // Whether the temporary folder itself is on removable media depends on the machine, so the two
    // answers are compared with each other and not with a fixed value.
    EXPECT_EQ(platform->isOnRemovableMedia(temp.file("not/made/yet")),
              platform->isOnRemovableMedia(temp.path().string()));
    EXPECT_FALSE(platform->isOnRemovableMedia("/proc/self"));
    // A relative path with no folder of it made is judged by the current folder.
    EXPECT_EQ(platform->isOnRemovableMedia("zarn-not-made-yet/out"),
              platform->isOnRemovableMedia("."));
}

TEST(PosixPlatform, SeparatesPathsWithASlash) {
    EXPECT_EQ(makeSystemPlatform()->pathSeparator(), '/');
}

}  // namespace
}  // namespace zarn::testing
