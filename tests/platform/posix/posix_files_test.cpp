#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
protected:
    std::string existing(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = temp.file(name);
        writeBytes(path, bytes);
        return path;
    }
    static unsigned modeOf(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    static void makeReadOnly(const std::string& path) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

TEST_F(PosixFiles, ReadsWritesSeeksAndTellsTheLength) {
    const auto bytes = patternBytes(3 * 1024 * 1024 + 17, 1);
    auto out = platform->createFile(temp.file("a.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->writeFrom(bytes), bytes.size());
    EXPECT_EQ(out->length(), bytes.size());
    ASSERT_TRUE(out->seekTo(1000));
    std::vector<std::uint8_t> back(500);
    EXPECT_EQ(out->readInto(back), 500u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 1000));
    out.reset();

    auto in = platform->openForReading(temp.file("a.bin"), Sharing::OthersMayRead);
    ASSERT_NE(in, nullptr);
    std::vector<std::uint8_t> all(bytes.size() + 100);
    EXPECT_EQ(in->readInto(all), bytes.size()) << "a read past the end stops at the end";
    all.resize(bytes.size());
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(in->readInto(all), 0u);
    EXPECT_FALSE(in->seekTo(std::numeric_limits<std::uint64_t>::max()));
}

TEST_F(PosixFiles, PositionsPastFourGibibytesWork) {
    auto file =
        platform->createFile(temp.file("sparse.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    const std::uint64_t far = (std::uint64_t{5} << 30) + 3;
    ASSERT_TRUE(file->seekTo(far));
    const std::vector<std::uint8_t> tail{1, 2, 3};
    ASSERT_EQ(file->writeFrom(tail), 3u);
    EXPECT_EQ(file->length(), far + 3);
    ASSERT_TRUE(file->seekTo(far + 1));
    std::vector<std::uint8_t> back(5);
    EXPECT_EQ(file->readInto(back), 2u);
    EXPECT_EQ(back[0], 2);
}

TEST_F(PosixFiles, OpensFailForMissingFilesAndFolders) {
    EXPECT_EQ(platform->openForReading(temp.file("missing"), Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform->openForUpdate(temp.file("missing")), nullptr);
    EXPECT_EQ(platform->openForReading(temp.path().string(), Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform->createFile(temp.file("no/such/folder.bin"), CreateAccess::Write, 0),
              nullptr);
    EXPECT_EQ(platform->createFile(temp.path().string(), CreateAccess::Write, 0), nullptr);
}

TEST_F(PosixFiles, CreationReplacesAnExistingFile) {
    const std::string path = existing("a.bin", patternBytes(5000, 2));
    auto file = platform->createFile(path, CreateAccess::Write, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->length(), 0u);
    EXPECT_EQ(file->writeFrom(std::vector<std::uint8_t>{7}), 1u);
    file.reset();
    EXPECT_EQ(readBytes(path), (std::vector<std::uint8_t>{7}));
}

TEST_F(PosixFiles, WriteOnlyCreationCannotBeReadBack) {
    auto file = platform->createFile(temp.file("a.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->writeFrom(std::vector<std::uint8_t>{1, 2}), 2u);
    ASSERT_TRUE(file->seekTo(0));
    std::vector<std::uint8_t> back(2);
    EXPECT_EQ(file->readInto(back), 0u);
}

// Windows refuses to replace or update a read-only file, even for an administrator;
// so does this platform, even for root.
TEST_F(PosixFiles, ReadOnlyFilesAreNeitherReplacedNorUpdated) {
    const auto bytes = patternBytes(100, 4);
    const std::string path = existing("locked.bin", bytes);
    makeReadOnly(path);
    EXPECT_EQ(platform->createFile(path, CreateAccess::Write, kAttributeNormal), nullptr);
    EXPECT_EQ(platform->openForUpdate(path), nullptr);
    EXPECT_NE(platform->openForReading(path, Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(readBytes(path), bytes);
}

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
        file.reset();
        EXPECT_EQ(readBytes(path), bytes);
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
    EXPECT_TRUE(platform->fileExists(temp.file("plain.txt")));
    EXPECT_FALSE(platform->fileExists(temp.file("folder")));
    EXPECT_FALSE(platform->fileExists(temp.file("missing")));
}

TEST_F(PosixFiles, IdentityTellsWhenTwoPathsNameOneFile) {
    const std::string a = existing("a.bin", {1});
    const std::string b = existing("b.bin", {1});
    fs::create_hard_link(a, temp.file("link.bin"));
    const auto identityA = platform->identityOf(a);
    ASSERT_TRUE(identityA.has_value());
    EXPECT_EQ(platform->identityOf(temp.path().string() + "/./a.bin"), identityA);
    EXPECT_EQ(platform->identityOf(temp.file("link.bin")), identityA);
    EXPECT_NE(platform->identityOf(b), identityA);
    EXPECT_FALSE(platform->identityOf(temp.file("missing")).has_value());
}

TEST_F(PosixFiles, SharingIsHonouredBetweenOpeners) {
    enum class Kind { Shared, Exclusive, Update, Create };
    auto open = [&](Kind kind, const std::string& path) -> std::unique_ptr<File> {
        switch (kind) {
            case Kind::Shared:
                return platform->openForReading(path, Sharing::OthersMayRead);
            case Kind::Exclusive:
                return platform->openForReading(path, Sharing::Exclusive);
            case Kind::Update:
                return platform->openForUpdate(path);
            case Kind::Create:
                return platform->createFile(path, CreateAccess::Write, 0);
        }
        return nullptr;
    };
    struct Case {
        Kind first;
        Kind second;
        bool secondOpens;
    };
    const Case cases[] = {
        {Kind::Shared, Kind::Shared, true},     {Kind::Shared, Kind::Exclusive, false},
        {Kind::Shared, Kind::Update, false},    {Kind::Shared, Kind::Create, false},
        {Kind::Exclusive, Kind::Shared, false}, {Kind::Update, Kind::Shared, false},
        {Kind::Create, Kind::Shared, false},
    };
    const auto bytes = patternBytes(64, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
        const std::string path = existing("shared.bin", bytes);
        auto first = open(c.first, path);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(open(c.second, path) != nullptr, c.secondOpens);
        if (c.first != Kind::Create) {
            EXPECT_EQ(readBytes(path), bytes) << "a refused creation must not empty the file";
        }
        first.reset();
        EXPECT_NE(open(c.second, path), nullptr) << "free again once the first is closed";
    }
}

TEST_F(PosixFiles, FoldersAreCreatedOneLevelAtATime) {
    EXPECT_TRUE(platform->createFolder(temp.file("out")));
    EXPECT_TRUE(fs::is_directory(temp.path() / "out"));
    EXPECT_FALSE(platform->createFolder(temp.file("out"))) << "not created: it was there";
    EXPECT_FALSE(platform->createFolder(temp.file("a/b")));
    existing("file", {1});
    EXPECT_FALSE(platform->createFolder(temp.file("file/sub")));
}

TEST_F(PosixFiles, RemovesFiles) {
    const std::string path = existing("a.bin", {1});
    EXPECT_TRUE(platform->removeFile(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(platform->removeFile(path));
}

class ReplaceContents : public PosixFiles {
protected:
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplaceContents, WritesNewAndReplacesOldLeavingNoTemporary) {
    const std::string path = temp.file("dZarn.dat");
    const auto first = patternBytes(58, 1);
    const auto second = patternBytes(30, 2);
    ASSERT_TRUE(platform->replaceFileContents(path, first));
    EXPECT_EQ(readBytes(path), first);
    ASSERT_TRUE(platform->replaceFileContents(path, second));
    EXPECT_EQ(readBytes(path), second);
    EXPECT_TRUE(platform->replaceFileContents(path, {}));
    EXPECT_TRUE(readBytes(path).empty());
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"dZarn.dat"}));
}

TEST_F(ReplaceContents, KeepsThePermissionsAndTheLinkTheUserMade) {
    const std::string real = existing("real.dat", {1});
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.dat", temp.path() / "link.dat");
    const auto bytes = patternBytes(10, 3);
    ASSERT_TRUE(platform->replaceFileContents(temp.file("link.dat"), bytes));
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.dat"));
    EXPECT_EQ(readBytes(real), bytes);
    EXPECT_EQ(modeOf(real), 0600u);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"link.dat", "real.dat"}));
}

TEST_F(ReplaceContents, FailsWithoutTouchingAnythingWhereItCannotWrite) {
    EXPECT_FALSE(platform->replaceFileContents(temp.file("missing/dZarn.dat"), {}));
    fs::create_directory(temp.path() / "folder");
    EXPECT_FALSE(platform->replaceFileContents(temp.file("folder"), {}));
    EXPECT_TRUE(fs::is_directory(temp.path() / "folder"));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"folder"}));
}

}  // namespace
}  // namespace zarn::testing
