#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_platform.h"
#include "support/temp_folder.h"
#include "win32_test_support.h"

// After the system header it builds on.
#include <winioctl.h>

namespace zarn::testing {
namespace {

using win32::Win32Platform;

std::vector<std::uint8_t> readAll(File& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.length()));
    EXPECT_TRUE(file.seekTo(0));
    EXPECT_EQ(file.readInto(bytes), bytes.size());
    return bytes;
}

void makeFile(Platform& platform, const std::string& path, const std::vector<std::uint8_t>& bytes,
              std::uint32_t attributes = kAttributeNormal) {
    auto file = platform.createFile(path, CreateAccess::Write, attributes);
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(file->writeFrom(bytes), bytes.size());
}

class Win32Files : public ::testing::Test {
protected:
    TempFolder folder;
    Win32Platform platform;
};

TEST_F(Win32Files, WriteSeekAndReadBack) {
    const std::string path = pathIn(folder, "data.bin");
    const auto bytes = patternBytes(100'000, 7);
    auto file = platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->writeFrom(bytes), bytes.size());
    EXPECT_EQ(file->length(), bytes.size());

    ASSERT_TRUE(file->seekTo(99'990));
    std::array<std::uint8_t, 64> tail{};
    EXPECT_EQ(file->readInto(tail), 10u) << "a read stops at the end of the file";
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, bytes.end() - 10));
    EXPECT_EQ(readAll(*file), bytes);
}

TEST_F(Win32Files, CreationReplacesAnExistingFile) {
    const std::string path = pathIn(folder, "old.bin");
    makeFile(platform, path, patternBytes(5000, 1));
    makeFile(platform, path, {1, 2, 3});
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(*file), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(Win32Files, PositionsAndLengthsBeyondFourGibibytes) {
    const std::string path = pathIn(folder, "large.bin");
    auto file = platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    // Sparse, so that the test costs no disk space where the system honours it.
    DWORD ignored = 0;
    DeviceIoControl(static_cast<win32::Win32File&>(*file).handle(), FSCTL_SET_SPARSE, nullptr, 0,
                    nullptr, 0, &ignored, nullptr);
    constexpr std::uint64_t kFar = (std::uint64_t{5} << 30) + 12345;
    ASSERT_TRUE(file->seekTo(kFar));
    const std::array<std::uint8_t, 3> marker{0xAB, 0xCD, 0xEF};
    ASSERT_EQ(file->writeFrom(marker), marker.size());
    EXPECT_EQ(file->length(), kFar + 3);

    ASSERT_TRUE(file->seekTo(kFar + 1));
    std::array<std::uint8_t, 2> back{};
    EXPECT_EQ(file->readInto(back), 2u);
    EXPECT_EQ(back[0], 0xCD);
    EXPECT_EQ(back[1], 0xEF);
}

TEST_F(Win32Files, MissingFilesDoNotOpen) {
    const std::string path = pathIn(folder, "absent.bin");
    EXPECT_EQ(platform.openForReading(path, Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform.openForReading(path, Sharing::Exclusive), nullptr);
    EXPECT_EQ(platform.openForUpdate(path), nullptr);
    EXPECT_FALSE(platform.fileExists(path));
    EXPECT_FALSE(platform.attributesOf(path).has_value());
    EXPECT_FALSE(platform.identityOf(path).has_value());
}

// How a file is held first and how a second opener asks for it.
enum class Hold { ReadShared, ReadExclusive, Update, Created };

struct ShareCase {
    const char* name;
    Hold first;
    Hold second;
    bool secondOpens;
};

class Win32ShareModes : public Win32Files, public ::testing::WithParamInterface<ShareCase> {
protected:
    std::unique_ptr<File> open(Hold hold, const std::string& path) {
        switch (hold) {
            case Hold::ReadShared:
                return platform.openForReading(path, Sharing::OthersMayRead);
            case Hold::ReadExclusive:
                return platform.openForReading(path, Sharing::Exclusive);
            case Hold::Update:
                return platform.openForUpdate(path);
            case Hold::Created:
                return platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
        }
        return nullptr;
    }
};

TEST_P(Win32ShareModes, SecondOpenerIsLetInOnlyWhenBothAgree) {
    const ShareCase& share = GetParam();
    const std::string path = pathIn(folder, "shared.bin");
    makeFile(platform, path, {1, 2, 3, 4});
    auto first = open(share.first, path);
    ASSERT_NE(first, nullptr);
    auto second = open(share.second, path);
    EXPECT_EQ(second != nullptr, share.secondOpens);
    first.reset();
    second.reset();
    EXPECT_NE(open(share.second, path), nullptr) << "free again once the first is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Win32ShareModes,
    ::testing::Values(
        ShareCase{"ReadersShare", Hold::ReadShared, Hold::ReadShared, true},
        ShareCase{"ExclusiveAfterReader", Hold::ReadShared, Hold::ReadExclusive, false},
        ShareCase{"ReaderAfterExclusive", Hold::ReadExclusive, Hold::ReadShared, false},
        ShareCase{"UpdateAfterReader", Hold::ReadShared, Hold::Update, false},
        ShareCase{"ReaderAfterUpdate", Hold::Update, Hold::ReadShared, false},
        ShareCase{"ReaderWhileBeingCreated", Hold::Created, Hold::ReadShared, false},
        ShareCase{"CreateWhileRead", Hold::ReadShared, Hold::Created, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct AttributeCase {
    const char* name;
    std::uint32_t requested;
    std::uint32_t expected;  // of the bits below
};

constexpr std::uint32_t kComparedBits =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeDirectory;

class Win32CreatedAttributes : public Win32Files,
                               public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(Win32CreatedAttributes, NewFileCarriesTheAttributesAPlainFileCan) {
    const AttributeCase& attributes = GetParam();
    const std::string path = pathIn(folder, "attributes.bin");
    const auto bytes = patternBytes(777, 3);
    {
        auto file = platform.createFile(path, CreateAccess::ReadWrite, attributes.requested);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->writeFrom(bytes), bytes.size()) << "writable through its own handle";
    }
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kComparedBits, attributes.expected);
    EXPECT_TRUE(platform.fileExists(path));
    const DWORD wideAttributes = GetFileAttributesW(wide(path).c_str());
    EXPECT_EQ(wideAttributes, *found);
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Words, Win32CreatedAttributes,
                         ::testing::Values(AttributeCase{"Zero", 0, 0},
                                           AttributeCase{"Normal", 0x80, 0},
                                           AttributeCase{"Archive", 0x20, 0},
                                           AttributeCase{"ReadOnly", 0x01, 0x01},
                                           AttributeCase{"Hidden", 0x02, 0x02},
                                           AttributeCase{"ReadOnlyHiddenArchive", 0x23, 0x03},
                                           AttributeCase{"DirectoryBitDropped", 0x30, 0},
                                           AttributeCase{"StorageBitsDropped", 0x4E20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Files, ReadOnlyFileIsNotReplaced) {
    const std::string path = pathIn(folder, "locked.bin");
    makeFile(platform, path, {9, 9}, kAttributeReadOnly | kAttributeArchive);
    EXPECT_EQ(platform.createFile(path, CreateAccess::Write, kAttributeNormal), nullptr);
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(*file), (std::vector<std::uint8_t>{9, 9}));
    file.reset();
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ReadOnlyFileIsNotOpenedForUpdate) {
    const std::string path = pathIn(folder, "locked.bin");
    makeFile(platform, path, {9, 9}, kAttributeReadOnly);
    EXPECT_EQ(platform.openForUpdate(path), nullptr);
    EXPECT_NE(platform.openForReading(path, Sharing::Exclusive), nullptr);
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ReplacedFileTakesTheNewAttributes) {
    const std::string path = pathIn(folder, "again.bin");
    makeFile(platform, path, {1}, kAttributeArchive);
    makeFile(platform, path, {2, 2}, kAttributeReadOnly | kAttributeHidden | kAttributeArchive);
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kComparedBits, kAttributeReadOnly | kAttributeHidden);
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, HiddenFileIsReplacedByOneWithTheRequestedAttributes) {
    const std::string path = pathIn(folder, "hidden.bin");
    makeFile(platform, path, {1}, kAttributeHidden);
    makeFile(platform, path, {2, 2}, kAttributeArchive);
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kAttributeHidden, 0u);
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->length(), 2u);
}

TEST_F(Win32Files, TimesAreStoredAndRestoredToTheHundredNanoseconds) {
    const std::string path = pathIn(folder, "times.bin");
    // 2009-02-13, 2016-08-27 and 2019-11-30 with odd sub-second digits.
    const FileTimes wanted{128790000001234567ull, 131166043989456789ull, 132195456001111111ull};
    {
        auto file = platform.createFile(path, CreateAccess::Write, kAttributeReadOnly);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->writeFrom(patternBytes(10, 1)), 10u);
        EXPECT_TRUE(file->setTimes(wanted));
    }
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    const FileTimes found = file->times();
    EXPECT_EQ(found.lastAccess, wanted.lastAccess);
    EXPECT_EQ(found.lastWrite, wanted.lastWrite);
    if (!runningUnderWine()) {
        EXPECT_EQ(found.creation, wanted.creation);
    }
    file.reset();
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ZeroTimeLeavesThatTimeAsItWas) {
    const std::string path = pathIn(folder, "zero.bin");
    auto file = platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_NE(file, nullptr);
    const FileTimes before{131166043989456789ull, 131166043989456789ull, 131166043989456789ull};
    ASSERT_TRUE(file->setTimes(before));
    ASSERT_TRUE(file->setTimes({0, 0, 132195456001111111ull}));
    const FileTimes after = file->times();
    EXPECT_EQ(after.lastAccess, before.lastAccess);
    EXPECT_EQ(after.lastWrite, 132195456001111111ull);
    EXPECT_NE(after.creation, 0u);
}

TEST_F(Win32Files, FoldersAreMadeOneLevelAtATime) {
    const std::string path = pathIn(folder, "out");
    EXPECT_TRUE(platform.createFolder(path));
    EXPECT_FALSE(platform.createFolder(path)) << "already there";
    EXPECT_FALSE(platform.createFolder(pathIn(folder, "a\\b"))) << "parent missing";
    const auto attributes = platform.attributesOf(path);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_NE(*attributes & kAttributeDirectory, 0u);
    EXPECT_FALSE(platform.fileExists(path)) << "a folder is not a file";
}

TEST_F(Win32Files, IdentityTellsTheSameFileUnderAnotherSpelling) {
    const std::string first = pathIn(folder, "one.bin");
    const std::string second = pathIn(folder, "two.bin");
    makeFile(platform, first, {1});
    makeFile(platform, second, {1});
    const auto one = platform.identityOf(first);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(platform.identityOf(pathIn(folder, ".\\ONE.BIN")), one);
    EXPECT_NE(platform.identityOf(second), one);
    EXPECT_TRUE(platform.identityOf(folder.path().string()).has_value()) << "folders too";
}

TEST_F(Win32Files, RemoveFile) {
    const std::string path = pathIn(folder, "gone.bin");
    makeFile(platform, path, {1});
    EXPECT_TRUE(platform.removeFile(path));
    EXPECT_FALSE(platform.fileExists(path));
    EXPECT_FALSE(platform.removeFile(path));
}

std::vector<std::wstring> namesIn(const TempFolder& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(wide(pathIn(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST_F(Win32Files, ReplaceFileContentsLeavesNothingBeside) {
    const std::string path = pathIn(folder, "dZarn.dat");
    const std::vector<std::uint8_t> first(58, 0x11);
    const std::vector<std::uint8_t> second(58, 0x22);
    ASSERT_TRUE(platform.replaceFileContents(path, first));
    ASSERT_TRUE(platform.replaceFileContents(path, second));
    auto file = platform.openForReading(path, Sharing::Exclusive);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(*file), second);
    EXPECT_EQ(namesIn(folder), std::vector<std::wstring>{L"dZarn.dat"});
}

TEST_F(Win32Files, ReplaceFileContentsFailsInAMissingFolder) {
    EXPECT_FALSE(platform.replaceFileContents(pathIn(folder, "none\\dZarn.dat"),
                                              std::vector<std::uint8_t>(58, 1)));
}

TEST_F(Win32Files, NamesOutsideTheWesternCodePageAreKeptExactly) {
    ASSERT_EQ(GetACP(), CP_UTF8) << "the manifest must make UTF-8 the active code page";
    // Greek, Japanese and a character beyond the 16-bit range.
    for (const std::string name :
         {"Αρχείο δοκιμής.bin", "試験ファイル.txt", "\xF0\x9F\x93\x84.dat"}) {
        const std::string path = pathIn(folder, name);
        makeFile(platform, path, {4, 5, 6}, kAttributeArchive);
        EXPECT_TRUE(platform.fileExists(path)) << name;
        EXPECT_NE(GetFileAttributesW(wide(path).c_str()), INVALID_FILE_ATTRIBUTES)
            << "the name on disk is the Unicode name: " << name;
        auto file = platform.openForReading(path, Sharing::OthersMayRead);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(readAll(*file), (std::vector<std::uint8_t>{4, 5, 6}));
    }
    EXPECT_EQ(namesIn(folder).size(), 3u);
}

}  // namespace
}  // namespace zarn::testing
