/*
 * Checks the platform on Windows against the Win32 API itself: attributes, creation times, names
 * that differ in case and names in Unicode. Files are made through the platform with narrow paths
 * and then examined both through it and through wide-character calls, so an error that the
 * platform makes the same way in both directions is still seen. Tests that end with a read-only
 * file set it back to normal, because Windows refuses an ordinary delete of such a file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/system_platform.h"
#include "platform/win32/win32_file.h"
#include "support/temp_folder.h"
#include "win32_test_support.h"

namespace zarn::testing {
namespace {

// Goes back to the start first, so it works from any position, and leaves the position at the end.
// The file must have been opened with read access.
std::vector<std::uint8_t> readAll(File& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.length()));
    EXPECT_TRUE(file.seekTo(0));
    EXPECT_EQ(file.readInto(bytes), bytes.size());
    return bytes;
}

// Returns nothing because ASSERT works only in void functions. The handle closes on return, so the
// path can be opened or replaced straight away.
void makeFile(Platform& platform, const std::string& path, const std::vector<std::uint8_t>& bytes,
              std::uint32_t attributes = kAttributeNormal) {
    auto file = platform.createFile(path, CreateAccess::Write, attributes);
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(file->writeFrom(bytes), bytes.size());
}

class Win32Files : public ::testing::Test {
protected:
    TempFolder folder;
    SystemPlatform platform;
};

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
struct AttributeCase {
    const char* name;
    std::uint32_t requested;
    std::uint32_t expected;  // of the bits below
};

// Archive is left out, so the table need not say whether the system adds or keeps it: a request of
// 0x23 is compared as 0x03.
constexpr std::uint32_t kComparedBits =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeDirectory;

class Win32CreatedAttributes : public Win32Files,
                               public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(Win32CreatedAttributes, NewFileCarriesTheAttributesAPlainFileCan) {
    const AttributeCase& attributes = GetParam();
    const std::string path = pathIn(folder, "attributes.bin");
    const auto bytes = patternBytes(777, 3);
    {
        // Read-only applies to later openers; the handle that created the file must still be able
        // to write.
        auto file = platform.createFile(path, CreateAccess::ReadWrite, attributes.requested);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->writeFrom(bytes), bytes.size()) << "writable through its own handle";
    }
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kComparedBits, attributes.expected);
    EXPECT_TRUE(platform.fileExists(path));
    // The system's own answer, found by the wide name, has to match the platform's in every bit,
    // not just in the compared ones.
    const DWORD wideAttributes = GetFileAttributesW(wide(path).c_str());
    EXPECT_EQ(wideAttributes, *found);
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// In the case of 0x30 the directory bit is asked for together with archive. A plain file cannot be
// a folder, so the bit must vanish and 0 is expected after masking.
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

TEST_F(Win32Files, ReplacedFileTakesTheNewAttributes) {
    const std::string path = pathIn(folder, "again.bin");
    makeFile(platform, path, {1}, kAttributeArchive);
    // The first file is not read-only, since replacing it would then be refused. The new
    // attributes must come from this second request.
    makeFile(platform, path, {2, 2}, kAttributeReadOnly | kAttributeHidden | kAttributeArchive);
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kComparedBits, kAttributeReadOnly | kAttributeHidden);
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, HiddenFileIsReplacedByOneWithTheRequestedAttributes) {
    const std::string path = pathIn(folder, "hidden.bin");
    makeFile(platform, path, {1}, kAttributeHidden);
    // CreateFileW with CREATE_ALWAYS fails with access denied when the existing file is hidden and
    // the request does not say so, so the platform has to get past that for this call to succeed.
    makeFile(platform, path, {2, 2}, kAttributeArchive);
    const auto found = platform.attributesOf(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found & kAttributeHidden, 0u);
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    // Two bytes is the length of the second contents, so the file was really replaced and did not
    // just lose its hidden attribute.
    EXPECT_EQ(file->length(), 2u);
}

// Windows sets a creation time; Wine keeps its files on Linux, which cannot.
TEST_F(Win32Files, CreationTimeIsStoredWhereTheSystemKeepsOne) {
    if (runningUnderWine()) GTEST_SKIP() << "Wine cannot set a creation time";
    const std::string path = pathIn(folder, "times.bin");
    const FileTimes wanted{128790000001234567ull, 131166043989456789ull, 132195456001111111ull};
    {
        auto file = platform.createFile(path, CreateAccess::Write, kAttributeNormal);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->setTimes(wanted));
    }
    auto file = platform.openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->times().creation, wanted.creation);
}

TEST_F(Win32Files, IdentityIgnoresTheCaseOfTheName) {
    const std::string first = pathIn(folder, "one.bin");
    makeFile(platform, first, {1});
    const auto one = platform.identityOf(first);
    ASSERT_TRUE(one.has_value());
    // ONE.BIN is never created; it finds one.bin because Windows looks names up without regard to
    // case.
    EXPECT_EQ(platform.identityOf(pathIn(folder, "ONE.BIN")), one);
}

// Lists by the wide API, independently of the platform. FindFirstFileW already delivers an entry,
// hence the loop that tests at its end. The folder's own "." and ".." are left out, and a search
// that cannot start gives an empty list.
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

TEST_F(Win32Files, NamesOutsideTheWesternCodePageAreKeptExactly) {
    // Narrow paths are read in the active code page, so under another one the UTF-8 names below
    // would turn into different names.
    ASSERT_EQ(GetACP(), CP_UTF8) << "the manifest must make UTF-8 the active code page";
    // Greek, Japanese and a character beyond the 16-bit range.
    for (const std::string name :
         {"Αρχείο δοκιμής.bin", "試験ファイル.txt", "\xF0\x9F\x93\x84.dat"}) {
        const std::string path = pathIn(folder, name);
        makeFile(platform, path, {4, 5, 6}, kAttributeArchive);
        EXPECT_TRUE(platform.fileExists(path)) << name;
        // Looks the file up by its wide name, which fails if the bytes of the narrow name were
        // taken for characters of another code page.
        EXPECT_NE(GetFileAttributesW(wide(path).c_str()), INVALID_FILE_ATTRIBUTES)
            << "the name on disk is the Unicode name: " << name;
        auto file = platform.openForReading(path, Sharing::OthersMayRead);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(readAll(*file), (std::vector<std::uint8_t>{4, 5, 6}));
    }
    // One entry for each name: none was stored twice under another spelling, and no two fell
    // together.
    EXPECT_EQ(namesIn(folder).size(), 3u);
}

}  // namespace
}  // namespace zarn::testing
