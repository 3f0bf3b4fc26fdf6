/*
 * Exercises the system platform through its common interface: contents, positions, sharing,
 * folders, listings, identity, times and replacement. Files are set up through the platform itself
 * and read back through a fresh open, so creation and reading check each other. An open file can
 * keep other openers out, as the sharing test lays down, so handles are reset or scoped before the
 * same path is opened again. Paths use the platform's own separator, which lets one set of
 * expectations serve both systems.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_folder.h"

#ifdef _WIN32
#include "platform/win32/windows_headers.h"
// After the system header it builds on.
#include <winioctl.h>
#endif

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

// The files of the system platform as both programs need them: the same suite runs
// natively on Linux and as a Windows program under Wine.
class SystemFiles : public ::testing::Test {
protected:
    // A path in the test's folder; '/' in name stands for the system's separator.
    std::string at(std::string name) const {
        std::replace(name.begin(), name.end(), '/', platform->pathSeparator());
        return temp.path().string() + platform->pathSeparator() + name;
    }
    // Creates through the platform, so attributes can be asked for, and closes the file on return,
    // leaving the path free for the next opener. It returns a value, where ASSERT cannot be used,
    // so a failed creation is recorded with EXPECT and the write is skipped.
    std::string existing(const std::string& name, const std::vector<std::uint8_t>& bytes,
                         std::uint32_t attributes = kAttributeNormal) {
        const std::string path = at(name);
        auto file = platform->createFile(path, CreateAccess::Write, attributes);
        EXPECT_NE(file, nullptr) << path;
        if (file) {
            EXPECT_EQ(file->writeFrom(bytes), bytes.size());
        }
        return path;
    }
    // The buffer is sized from the length and then cut to what was really read, so a short read
    // shows as missing bytes and not as trailing zeros. A file that does not open gives an empty
    // result, the same as an empty file.
    std::vector<std::uint8_t> contentsOf(const std::string& path) {
        auto file = platform->openForReading(path, Sharing::OthersMayRead);
        if (!file) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->length()));
        bytes.resize(file->readInto(bytes));
        return bytes;
    }
    // Sorted because directory_iterator promises no order.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

// So that a file with a distant end costs no disk space where the system does not make
// such files sparse by itself.
void makeSparse(File& file) {
#ifdef _WIN32
    // The result of the control call is not looked at: sparseness only saves disk space, and what
    // the test expects of positions and lengths is the same without it.
    const auto handle = file.systemHandle();
    ASSERT_TRUE(handle.has_value());
    DWORD ignored = 0;
    DeviceIoControl(reinterpret_cast<HANDLE>(*handle), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                    &ignored, nullptr);
#else
    (void)file;
#endif
}

TEST_F(SystemFiles, ReadsWritesSeeksAndTellsTheLength) {
    // 3 MiB and 17 bytes, 3,145,745 in all: large enough to need several rounds with a smaller
    // buffer, and ending in an odd remainder.
    const auto bytes = patternBytes(3 * 1024 * 1024 + 17, 1);
    auto out = platform->createFile(at("a.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->writeFrom(bytes), bytes.size());
    EXPECT_EQ(out->length(), bytes.size());
    ASSERT_TRUE(out->seekTo(1000));
    std::vector<std::uint8_t> back(500);
    EXPECT_EQ(out->readInto(back), 500u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 1000));
    // The writer has to go first, as a reader is refused while a file is still held by its
    // creator.
    out.reset();

    auto in = platform->openForReading(at("a.bin"), Sharing::OthersMayRead);
    ASSERT_NE(in, nullptr);
    // 100 bytes more than the file holds, so the first read must return 3,145,745 and the next one
    // 0, which is how the end of the file is told.
    std::vector<std::uint8_t> all(bytes.size() + 100);
    EXPECT_EQ(in->readInto(all), bytes.size()) << "a read past the end stops at the end";
    all.resize(bytes.size());
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(in->readInto(all), 0u);
    // Both systems use signed 64-bit offsets, in which this value would turn into -1; it has to be
    // refused, not wrapped.
    EXPECT_FALSE(in->seekTo(std::numeric_limits<std::uint64_t>::max()));
}

TEST_F(SystemFiles, PositionsAndLengthsPastFourGibibytes) {
    auto file = platform->createFile(at("sparse.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    makeSparse(*file);
    // 5 GiB plus 12,345 is 5,368,721,465. Cut to 32 bits it would be 1,073,754,169, so an offset
    // truncated on the way would show up in the length. The 5 is made 64 bits wide before the
    // shift, which would overflow an int.
    constexpr std::uint64_t kFar = (std::uint64_t{5} << 30) + 12345;
    ASSERT_TRUE(file->seekTo(kFar));
    const std::vector<std::uint8_t> tail{0xAB, 0xCD, 0xEF};
    ASSERT_EQ(file->writeFrom(tail), 3u);
    EXPECT_EQ(file->length(), kFar + 3);
    ASSERT_TRUE(file->seekTo(kFar + 1));
    // Five bytes are asked for from the second byte of the tail, where two remain.
    std::vector<std::uint8_t> back(5);
    EXPECT_EQ(file->readInto(back), 2u);
    EXPECT_EQ(back[0], 0xCD);
    EXPECT_EQ(back[1], 0xEF);
}

TEST_F(SystemFiles, MissingFilesAndFoldersDoNotOpen) {
    const std::string missing = at("missing.bin");
    EXPECT_EQ(platform->openForReading(missing, Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform->openForReading(missing, Sharing::Exclusive), nullptr);
    EXPECT_EQ(platform->openForUpdate(missing), nullptr);
    EXPECT_FALSE(platform->fileExists(missing));
    EXPECT_FALSE(platform->attributesOf(missing).has_value());
    EXPECT_FALSE(platform->identityOf(missing).has_value());
    // A folder exists but cannot be opened as a file, neither for reading here nor by creating
    // over it below.
    EXPECT_EQ(platform->openForReading(temp.path().string(), Sharing::OthersMayRead), nullptr);
    // createFile does not make missing parent folders.
    EXPECT_EQ(platform->createFile(at("no/such/folder.bin"), CreateAccess::Write, 0), nullptr);
    EXPECT_EQ(platform->createFile(temp.path().string(), CreateAccess::Write, 0), nullptr);
}

TEST_F(SystemFiles, CreationReplacesAnExistingFile) {
    const std::string path = existing("a.bin", patternBytes(5000, 2));
    auto file = platform->createFile(path, CreateAccess::Write, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    // The 5000 old bytes must be gone as soon as the file is created, before anything is written.
    EXPECT_EQ(file->length(), 0u);
    EXPECT_EQ(file->writeFrom(std::vector<std::uint8_t>{7}), 1u);
    file.reset();
    EXPECT_EQ(contentsOf(path), (std::vector<std::uint8_t>{7}));
}

TEST_F(SystemFiles, WriteOnlyCreationCannotBeReadBack) {
    auto file = platform->createFile(at("a.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->writeFrom(std::vector<std::uint8_t>{1, 2}), 2u);
    // Seeking still works on a write-only file. It matters here: without it the position would be
    // at the end, and a read of 0 bytes would prove nothing about access.
    ASSERT_TRUE(file->seekTo(0));
    std::vector<std::uint8_t> back(2);
    EXPECT_EQ(file->readInto(back), 0u);
}

// Windows refuses to replace or update a read-only file even for an administrator, Wine
// run by root does not, and Linux would let root: the platforms refuse it everywhere.
TEST_F(SystemFiles, ReadOnlyFilesAreNeitherReplacedNorUpdated) {
    const auto bytes = patternBytes(100, 4);
    const std::string path = existing("locked.bin", bytes, kAttributeReadOnly | kAttributeArchive);
    EXPECT_EQ(platform->createFile(path, CreateAccess::Write, kAttributeNormal), nullptr);
    EXPECT_EQ(platform->openForUpdate(path), nullptr);
    // Read-only does not stand in the way of reading, even exclusively. The handle is a temporary
    // that closes at the end of this statement, so contentsOf can open the file next.
    EXPECT_NE(platform->openForReading(path, Sharing::Exclusive), nullptr);
    EXPECT_EQ(contentsOf(path), bytes);
}

TEST_F(SystemFiles, SharingIsHonouredBetweenOpeners) {
    enum class Kind { Shared, Exclusive, Update, Create };
    // Gives the four ways of opening one signature, so that the table can pair any first opener
    // with any second.
    auto open = [&](Kind kind, const std::string& path) -> std::unique_ptr<File> {
        switch (kind) {
            case Kind::Shared:
                return platform->openForReading(path, Sharing::OthersMayRead);
            case Kind::Exclusive:
                return platform->openForReading(path, Sharing::Exclusive);
            case Kind::Update:
                return platform->openForUpdate(path);
            case Kind::Create:
                return platform->createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
        }
        return nullptr;
    };
    struct Case {
        const char* name;
        Kind first;
        Kind second;
        bool secondOpens;
    };
    // The first opener keeps its file open while the second tries. Only two readers get along; a
    // reader paired with an exclusive reader, an updater or a creator is refused, whichever of the
    // two came first.
    const Case cases[] = {
        {"readers share", Kind::Shared, Kind::Shared, true},
        {"exclusive after a reader", Kind::Shared, Kind::Exclusive, false},
        {"update after a reader", Kind::Shared, Kind::Update, false},
        {"creation while read", Kind::Shared, Kind::Create, false},
        {"reader after exclusive", Kind::Exclusive, Kind::Shared, false},
        {"reader after update", Kind::Update, Kind::Shared, false},
        {"reader while being created", Kind::Create, Kind::Shared, false},
    };
    const auto bytes = patternBytes(64, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a case with Create empties the file.
        const std::string path = existing("shared.bin", bytes);
        auto first = open(c.first, path);
        ASSERT_NE(first, nullptr);
        // A second opener that succeeds is a temporary and closes at once, so only the first still
        // holds the file afterwards.
        EXPECT_EQ(open(c.second, path) != nullptr, c.secondOpens);
        first.reset();
        // Where the first opener was Create, it emptied the file itself and there are no old bytes
        // to look for.
        if (c.first != Kind::Create) {
            EXPECT_EQ(contentsOf(path), bytes) << "a refused opener must not empty the file";
        }
        // Comes after the contents check, since a second opener of kind Create now succeeds and
        // empties the file.
        EXPECT_NE(open(c.second, path), nullptr) << "free again once the first is closed";
    }
}

TEST_F(SystemFiles, FoldersAreCreatedOneLevelAtATime) {
    const std::string folder = at("out");
    EXPECT_TRUE(platform->createFolder(folder));
    EXPECT_TRUE(fs::is_directory(temp.path() / "out"));
    // The result tells whether this call made the folder, not whether the folder exists.
    EXPECT_FALSE(platform->createFolder(folder)) << "not created: it was there";
    EXPECT_FALSE(platform->createFolder(at("a/b"))) << "the parent is missing";
    existing("file", {1});
    // A plain file cannot serve as the parent.
    EXPECT_FALSE(platform->createFolder(at("file/sub")));
    const auto attributes = platform->attributesOf(folder);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_NE(*attributes & kAttributeDirectory, 0u);
    EXPECT_FALSE(platform->fileExists(folder)) << "a folder is not a file";
    EXPECT_TRUE(platform->fileExists(at("file")));
}

// The listing the recovery files are found with: plain files by name and length, no
// folders, nothing for a folder that is not there.
TEST_F(SystemFiles, ListsThePlainFilesOfAFolder) {
    existing("a.par2", {1, 2, 3});
    existing("film0001.zrn", std::vector<std::uint8_t>(5000, 7));
    existing("empty", {});
    ASSERT_TRUE(platform->createFolder(at("sub")));
    existing("sub/inside", {1});
    std::vector<FolderFile> files = platform->filesIn(temp.path().string());
    // The test relies on no order from filesIn, so it sorts by name before looking at entries by
    // index.
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    // Five entries were made, but sub is a folder and the file inside it belongs to another level,
    // so three remain. A file of length 0 still counts.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "a.par2");
    EXPECT_EQ(files[0].length, 3u);
    EXPECT_EQ(files[1].name, "empty");
    EXPECT_EQ(files[1].length, 0u);
    EXPECT_EQ(files[2].name, "film0001.zrn");
    EXPECT_EQ(files[2].length, 5000u);
    EXPECT_TRUE(platform->filesIn(at("none")).empty());
}

TEST_F(SystemFiles, RemovesFiles) {
    const std::string path = existing("a.bin", {1});
    EXPECT_TRUE(platform->removeFile(path));
    EXPECT_FALSE(platform->fileExists(path));
    // Removing what is no longer there reports failure.
    EXPECT_FALSE(platform->removeFile(path));
}

TEST_F(SystemFiles, IdentityTellsWhenTwoPathsNameOneFile) {
    const std::string a = existing("a.bin", {1});
    const std::string b = existing("b.bin", {1});
    const auto identityA = platform->identityOf(a);
    ASSERT_TRUE(identityA.has_value());
    // Another spelling of the same path must give the same identity, while b.bin with equal
    // contents must not.
    EXPECT_EQ(platform->identityOf(at("./a.bin")), identityA);
    EXPECT_NE(platform->identityOf(b), identityA);
    EXPECT_TRUE(platform->identityOf(temp.path().string()).has_value()) << "folders too";
}

TEST_F(SystemFiles, AccessAndWriteTimesRoundTripToTheHundredNanoseconds) {
    // 2009-02-13, 2016-08-27 and 2019-11-30 with odd sub-second digits. Linux cannot
    // set a creation time, and neither can Wine, which keeps its files there.
    const FileTimes wanted{128790000001234567ull, 131166043989456789ull, 132195456001111111ull};
    const std::string path = existing("times.bin", patternBytes(10, 1));
    {
        // The block closes the update handle, both to let the reader in and to show that the times
        // stay with the file after closing.
        auto file = platform->openForUpdate(path);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->setTimes(wanted)) << "an unsettable creation time is no failure";
    }
    auto file = platform->openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    // Asked before anything is read through this handle, as reading may itself move the access
    // time. The creation time is only required to be present, since it cannot be set everywhere.
    const FileTimes found = file->times();
    EXPECT_EQ(found.lastAccess, wanted.lastAccess);
    EXPECT_EQ(found.lastWrite, wanted.lastWrite);
    EXPECT_NE(found.creation, 0u);
}

TEST_F(SystemFiles, AZeroTimeLeavesThatTimeAsItWas) {
    auto file = platform->createFile(at("zero.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->setTimes({0, 131'000'000'000'000'000, 132'000'000'000'000'000}));
    // The order is creation, access, write. The access time is 0 here, so the
    // 131'000'000'000'000'000 set just before must survive while the write time moves on to
    // 133'000'000'000'000'000.
    ASSERT_TRUE(file->setTimes({0, 0, 133'000'000'000'000'000}));
    const FileTimes times = file->times();
    EXPECT_EQ(times.lastAccess, 131'000'000'000'000'000u);
    EXPECT_EQ(times.lastWrite, 133'000'000'000'000'000u);
    EXPECT_NE(times.creation, 0u);
}

TEST_F(SystemFiles, ReplacedContentsLeaveNoTemporaryBeside) {
    const std::string path = at("dZarn.dat");
    // The contents shrink from 58 bytes to 30 and then to none, so a tail left over from a longer
    // version would be seen. The first call finds no file at all and must create it.
    const auto first = patternBytes(58, 1);
    const auto second = patternBytes(30, 2);
    ASSERT_TRUE(platform->replaceFileContents(path, first));
    EXPECT_EQ(contentsOf(path), first);
    ASSERT_TRUE(platform->replaceFileContents(path, second));
    EXPECT_EQ(contentsOf(path), second);
    EXPECT_TRUE(platform->replaceFileContents(path, {}));
    EXPECT_TRUE(contentsOf(path).empty());
    // After three replacements the target is the only name in the folder, so no temporary was
    // left.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"dZarn.dat"}));
}

TEST_F(SystemFiles, ContentsAreNotReplacedWhereTheyCannotBeWritten) {
    EXPECT_FALSE(platform->replaceFileContents(at("missing/dZarn.dat"), patternBytes(58, 1)));
    fs::create_directory(temp.path() / "folder");
    // A folder of that name must be neither replaced nor removed, even when the new contents are
    // empty.
    EXPECT_FALSE(platform->replaceFileContents(at("folder"), {}));
    EXPECT_TRUE(fs::is_directory(temp.path() / "folder"));
    // Failed attempts have to clean up as well: the list would show a temporary or a newly made
    // "missing" folder.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"folder"}));
}

}  // namespace
}  // namespace zarn::testing
