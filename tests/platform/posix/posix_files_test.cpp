/*
 * Checks how the system platform treats permissions, dot names, links and error codes on POSIX,
 * comparing its answers with what stat and std::filesystem report. The starting files are planted
 * with writeBytes and std::filesystem rather than through the platform, which is then asked to
 * create, move, describe or replace them. Where a failure is expected, the system error is cleared
 * first and read right after the attempt, because later calls may overwrite it. A derived fixture
 * adds a sorted folder listing, so that anything left beside a replaced file shows up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <functional>
#include <limits>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
protected:
    // Does not go through the platform under test, so a fault in createFile cannot spoil the
    // set-up of tests about something else.
    std::string existing(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = temp.file(name);
        writeBytes(path, bytes);
        return path;
    }
    // stat follows symbolic links, so for a link this is the mode of the file it points to. The
    // mask drops the file type bits: a plain file's 0100644 comes back as 0644.
    static unsigned modeOf(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    // Takes away just the three write bits and keeps the others, so 0644 becomes 0444.
    static void makeReadOnly(const std::string& path) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    // Declared before the platform, so the folder is made first and outlives it.
    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

// POSIX checks write permission when a file is opened, not at each write, so a handle that is
// already open can fill a file whose mode has no write bits.
TEST_F(PosixFiles, ReadOnlyAttributeMakesAReadOnlyFileThatStillTakesItsContents) {
    struct Case {
        const char* name;
        bool existedBefore;
    };
    for (const Case c : {Case{"new.bin", false}, Case{"old.bin", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.file(c.name);
        if (c.existedBefore) writeBytes(path, patternBytes(10, 1));
        auto file =
            platform->createFile(path, CreateAccess::Write, kAttributeReadOnly | kAttributeArchive);
        ASSERT_NE(file, nullptr);
        const auto bytes = patternBytes(4096, 8);
        EXPECT_EQ(file->writeFrom(bytes), bytes.size());
        // Closed before the checks, so that they see the finished file with its final mode.
        file.reset();
        EXPECT_EQ(readBytes(path), bytes);
        // 0222 covers the write bits of owner, group and others: 0444 passes, while 0464 would
        // leave 0020 and fail.
        EXPECT_EQ(modeOf(path) & 0222, 0u);
        EXPECT_EQ(platform->attributesOf(path), kAttributeReadOnly | kAttributeArchive);
    }
}

TEST_F(PosixFiles, AttributesAsWindowsWouldGiveThem) {
    existing("plain.txt", {1});
    existing(".hidden", {1});
    existing("locked.txt", {1});
    makeReadOnly(temp.file("locked.txt"));
    fs::create_directory(temp.path() / "folder");
    fs::create_directory(temp.path() / ".config");

    struct Case {
        std::string name;
        std::optional<std::uint32_t> expected;
    };
    // A trailing slash must change nothing. The last part of "folder/.." begins with a dot, yet it
    // names the temporary folder itself and must not count as hidden.
    const Case cases[] = {
        {"plain.txt", kAttributeArchive},
        {".hidden", kAttributeArchive | kAttributeHidden},
        {"locked.txt", kAttributeArchive | kAttributeReadOnly},
        {"folder", kAttributeDirectory},
        {"folder/", kAttributeDirectory},
        {".config", kAttributeDirectory | kAttributeHidden},
        {"folder/..", kAttributeDirectory},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform->attributesOf(temp.file(c.name)), c.expected);
    }
    // fileExists is narrower than attributesOf: a folder has attributes but is not a file.
    EXPECT_TRUE(platform->fileExists(temp.file("plain.txt")));
    EXPECT_FALSE(platform->fileExists(temp.file("folder")));
    EXPECT_FALSE(platform->fileExists(temp.file("missing")));
}

TEST_F(PosixFiles, IdentityTellsWhenTwoPathsNameOneFile) {
    const std::string a = existing("a.bin", {1});
    const std::string b = existing("b.bin", {1});
    // A hard link is a second name for the same file, with no original and no copy, so both names
    // must give one identity. The file b.bin holds the same single byte as a.bin and still has to
    // differ: contents play no part.
    fs::create_hard_link(a, temp.file("link.bin"));
    const auto identityA = platform->identityOf(a);
    ASSERT_TRUE(identityA.has_value());
    EXPECT_EQ(platform->identityOf(temp.path().string() + "/./a.bin"), identityA);
    EXPECT_EQ(platform->identityOf(temp.file("link.bin")), identityA);
    EXPECT_NE(platform->identityOf(b), identityA);
    EXPECT_FALSE(platform->identityOf(temp.file("missing")).has_value());
}

// A link in the folder a job writes into is someone else's doing: creating a file of its
// name replaces the link itself and never writes where it points.
TEST_F(PosixFiles, CreationReplacesALinkItselfAndNeverWritesThroughIt) {
    // Never created here, so if it exists after a round, something was written through the
    // dangling link.
    const std::string outside = temp.file("outside.txt");
    const std::string aside = existing("aside.txt", {'k', 'e', 'e', 'p'});
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    } const cases[] = {
        {"dangling link", [&](const std::string& at) { fs::create_symlink(outside, at); }},
        {"link to a file", [&](const std::string& at) { fs::create_symlink(aside, at); }},
        {"second name of a file", [&](const std::string& at) { fs::create_hard_link(aside, at); }},
        {"link to a folder",
         [&](const std::string& at) { fs::create_directory_symlink(temp.path(), at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = temp.file("target.bin");
        // Removes what the previous round left; with nothing there, as in the first round, it just
        // returns false. On a link it would remove the link and not its target.
        fs::remove(target);
        c.plant(target);
        // It counts as a file that is there, so the question is asked before it goes.
        EXPECT_TRUE(platform->fileExists(target));
        // A file that must be new is refused wherever anything has the name.
        EXPECT_EQ(platform->createNewFile(target, CreateAccess::Write, kAttributeNormal), nullptr);
        {
            // The inner block closes the file before its contents are read back.
            auto file = platform->createFile(target, CreateAccess::Write, kAttributeNormal);
            ASSERT_TRUE(file);
            const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
            EXPECT_EQ(file->writeFrom(bytes), 3u);
        }
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(readBytes(target), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
        EXPECT_FALSE(fs::exists(outside));
        // Matters most for the hard link: truncating the existing file in place would empty
        // aside.txt too, since both names share one file. A new file must take over the name
        // instead.
        EXPECT_EQ(readBytes(aside), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    }
}

TEST_F(PosixFiles, MovingReplacesALinkItselfButNoReadOnlyFile) {
    const std::string outside = temp.file("outside.txt");
    const std::string from = existing("from.bin", {1, 2, 3});
    const std::string to = temp.file("to.bin");
    // The link dangles, so a move that followed it would bring outside.txt into being.
    fs::create_symlink(outside, to);
    EXPECT_TRUE(platform->moveReplacing(from, to));
    EXPECT_FALSE(fs::is_symlink(to));
    EXPECT_EQ(readBytes(to), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(outside));

    const std::string again = existing("again.bin", {4});
    // POSIX rename asks for write permission on the folder, not on the file being replaced, so
    // refusing a read-only target is a rule the platform has to keep by itself.
    makeReadOnly(to);
    clearSystemError();
    EXPECT_FALSE(platform->moveReplacing(again, to));
    EXPECT_EQ(lastSystemError(), EACCES);
    // A refused move must leave both sides whole: the source still under its name, the target with
    // its old bytes.
    EXPECT_TRUE(fs::exists(again));
    EXPECT_EQ(readBytes(to), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A failure leaves the system's reason for whoever reports it, in the system's words.
TEST_F(PosixFiles, FailuresLeaveTheSystemsReason) {
    // attempt returns true on success, so each case turns its result, a pointer or a bool, into
    // that form.
    struct Case {
        const char* name;
        std::function<bool()> attempt;
        int code;
    } const cases[] = {
        {"folder missing",
         [&] {
             return platform->createFile(temp.file("none/x"), CreateAccess::Write, 0) != nullptr;
         },
         ENOENT},
        {"a file where the folder should be",
         [&] {
             existing("plain", {1});
             return platform->createFolder(temp.file("plain/sub"));
         },
         ENOTDIR},
        {"name too long",
         [&] {
             // One name of 300 bytes exceeds the 255 that common Linux file systems allow for a
             // single path component.
             return platform->createFile(temp.file(std::string(300, 'n')), CreateAccess::Write,
                                         0) != nullptr;
         },
         ENAMETOOLONG},
        {"a folder of that name",
         [&] {
             fs::create_directory(temp.path() / "folder");
             return platform->createFile(temp.file("folder"), CreateAccess::Write, 0) != nullptr;
         },
         EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the attempt so that a code left by an earlier case cannot pass for this
        // one's. Cases that need a file or folder make it inside the attempt, before the platform
        // call whose error is wanted.
        clearSystemError();
        EXPECT_FALSE(c.attempt());
        EXPECT_EQ(lastSystemError(), c.code);
    }
    EXPECT_EQ(platform->errorText(ENOSPC), "No space left on device");
}

class ReplaceContents : public PosixFiles {
protected:
    // directory_iterator gives entries in no set order, so the names are sorted to allow
    // comparison with a fixed list.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplaceContents, KeepsThePermissionsAndTheLinkTheUserMade) {
    const std::string real = existing("real.dat", {1});
    // 0600 differs from the 0644 that a new file usually gets, so a replacement that did not carry
    // the old mode over would be noticed.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // A relative target is resolved from the link's own folder, not from the working directory, so
    // the replacement has to do the same to find real.dat.
    fs::create_symlink("real.dat", temp.path() / "link.dat");
    const auto bytes = patternBytes(10, 3);
    ASSERT_TRUE(platform->replaceFileContents(temp.file("link.dat"), bytes));
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.dat"));
    EXPECT_EQ(readBytes(real), bytes);
    EXPECT_EQ(modeOf(real), 0600u);
    // The exact list also proves that no temporary file stays behind.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"link.dat", "real.dat"}));
}

}  // namespace
}  // namespace zarn::testing
