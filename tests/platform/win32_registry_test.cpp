#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/system_platform.h"
#include "platform/win32/win32_registry.h"
#include "win32_test_support.h"

namespace zarn::testing {
namespace {

// The three roots the program writes to, each turned to a fresh key of the test's own
// for as long as the fixture lives, so that the tests see exactly what was written and
// leave the user's registry as it was.
class RedirectedRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the tick count keep runs apart, even when two go on at the same time.
        place_ = "Software\\ZarnTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount64());
        // All three keys are made before any root is mapped. Once HKEY_CURRENT_USER points at
        // `user_`, a path below it would be created inside that key instead of in the real
        // registry.
        classes_ = makeKey(HKEY_CURRENT_USER, place_ + "\\Classes");
        machine_ = makeKey(HKEY_CURRENT_USER, place_ + "\\Machine");
        user_ = makeKey(HKEY_CURRENT_USER, place_ + "\\User");
        // The mapping holds for this process only; other programs go on seeing the real roots.
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user_), ERROR_SUCCESS);
    }

    void TearDown() override {
        // A null key gives the root its normal meaning back. This has to come before the deletion
        // below, as `place_` is a path under the real HKEY_CURRENT_USER.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        for (HKEY key : {classes_, machine_, user_}) {
            if (key != nullptr) RegCloseKey(key);
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, place_.c_str());
        // Goes only once no other run's key is left in it.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ZarnTests");
    }

    // Opens the key, creating it and any missing parents, and gives null on failure. The caller
    // closes it.
    static HKEY makeKey(HKEY parent, const std::string& path) {
        HKEY key = nullptr;
        RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        return key;
    }

    // A text value under one of the redirected roots; nothing when it is missing or not
    // a text. The stored size must count the terminating zero.
    static std::optional<std::string> text(HKEY root, const std::string& keyPath,
                                           const char* valueName = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // A value of more than 2048 bytes does not fit, makes the query fail and so reads as
        // missing. A null `valueName` asks for the key's default value.
        std::array<char, 2048> buffer{};
        DWORD size = buffer.size();
        DWORD type = 0;
        const LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type,
                                                reinterpret_cast<BYTE*>(buffer.data()), &size);
        // Closed before the result is judged, so that neither return below leaks the key.
        RegCloseKey(key);
        // The size is tested before it is used as an index, since `size - 1` would wrap at zero.
        // For "Zarn" the stored size is 5, and the text returned has 4 characters.
        if (status != ERROR_SUCCESS || type != REG_SZ || size == 0 || buffer[size - 1] != '\0') {
            return std::nullopt;
        }
        return std::string(buffer.data(), size - 1);
    }

    std::string place_;
    HKEY classes_ = nullptr;
    HKEY machine_ = nullptr;
    HKEY user_ = nullptr;
};

// The folder ends in its separator. In the command, the quotes keep a path with spaces in one
// piece, and the shell puts the opened file in place of %1. The number after the comma in the icon
// text is a zero-based index into the program's icons.
constexpr const char* kFolder = "C:\\Program Files\\Tool\\";
constexpr const char* kCommand = "\"C:\\Program Files\\Tool\\Zarn.exe\" \"%1\"";
constexpr const char* kIcon = "C:\\Program Files\\Tool\\Zarn.exe,2";
constexpr const char* kUserChoice =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.zrn";

// How many keys lie directly under a key: a root that nothing was written to has none.
std::size_t subkeyCount(HKEY key) {
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    return count;
}

struct ExpectedValue {
    const char* keyPath;
    const char* valueName;
    const char* data;
};

TEST_F(RedirectedRegistry, PortableCopyRegistersForTheCurrentUserAlone) {
    SystemPlatform platform;
    platform.registerFileAssociation(kFolder);
    // The Part's rows meant for the classes root, under the user's own classes; the
    // user's choice as it was; the class's name and default verb for the shell.
    const ExpectedValue expected[] = {
        {"Software\\Classes\\Applications\\Zarn.exe\\shell", nullptr, "UnZarn"},
        {"Software\\Classes\\Applications\\Zarn.exe\\shell\\UnZarn\\Command", nullptr, kCommand},
        {"Software\\Classes\\.zrn", nullptr, "Zarn"},
        {"Software\\Classes\\Zarn\\shell\\UnZarn\\Command", nullptr, kCommand},
        {kUserChoice, "Application", "Zarn.exe"},
        {"Software\\Classes\\Zarn\\DefaultIcon", nullptr, kIcon},
        {"Software\\Classes\\Applications\\Zarn.exe\\DefaultIcon", nullptr, kIcon},
        {"Software\\Classes\\Zarn", nullptr, "Zarn segment"},
        {"Software\\Classes\\Zarn\\shell", nullptr, "UnZarn"},
        {"Software\\Classes\\Zarn\\shell\\open\\command", nullptr, kCommand},
        {"Software\\Classes\\Zarn\\shell\\open", "ProgrammaticAccessOnly", ""},
    };
    for (const ExpectedValue& value : expected) {
        EXPECT_EQ(text(user_, value.keyPath, value.valueName), value.data) << value.keyPath;
    }
    // Nothing for every user: neither the machine's classes nor its applications.
    EXPECT_EQ(subkeyCount(classes_), 0u);
    EXPECT_EQ(subkeyCount(machine_), 0u);
}

TEST_F(RedirectedRegistry, MovedProgramRewritesEveryValue) {
    SystemPlatform platform;
    platform.registerFileAssociation(kFolder);
    platform.registerFileAssociation("D:\\Elsewhere\\");
    const std::string command = "\"D:\\Elsewhere\\Zarn.exe\" \"%1\"";
    EXPECT_EQ(text(user_, "Software\\Classes\\Applications\\Zarn.exe\\shell\\UnZarn\\Command"),
              command);
    EXPECT_EQ(text(user_, "Software\\Classes\\Zarn\\shell\\UnZarn\\Command"), command);
    EXPECT_EQ(text(user_, "Software\\Classes\\Zarn\\DefaultIcon"), "D:\\Elsewhere\\Zarn.exe,2");
}

TEST_F(RedirectedRegistry, UserRegistryThatCannotBeWrittenIsNotReplacedByTheMachines) {
    // The user's root is a key that has been deleted while still open, so that nothing
    // can be made under it: the failures pass silently, and nothing goes machine-wide
    // in its place.
    HKEY gone = makeKey(machine_, "Gone");
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(RegDeleteKeyA(machine_, "Gone"), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, gone), ERROR_SUCCESS);

    SystemPlatform platform;
    platform.registerFileAssociation(kFolder);
    RegOverridePredefKey(HKEY_CURRENT_USER, user_);
    RegCloseKey(gone);
    EXPECT_EQ(subkeyCount(user_), 0u);
    EXPECT_EQ(subkeyCount(classes_), 0u);
    EXPECT_EQ(subkeyCount(machine_), 0u);
}

TEST(FileAssociationValues, EmptyProgramFolderNamesTheProgramAlone) {
    const auto values = win32::fileAssociationValues("");
    // The order of the list matters to the checks below, which pick entries by index; a wrong
    // count ends the test before any index is used.
    ASSERT_EQ(values.size(), 8u);
    // The folder is put straight in front of the program name, with no separator added.
    // "D:\Elsewhere\" gives "D:\Elsewhere\Zarn.exe", and an empty folder leaves the bare name.
    EXPECT_EQ(values[1].data, "\"Zarn.exe\" \"%1\"");
    EXPECT_EQ(values[6].data, "Zarn.exe,2");
    EXPECT_EQ(values[0].data, "UnZarn");
    EXPECT_EQ(values[5].valueName, "Application");
}

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST_F(RedirectedRegistry, DesktopFolderIsTheShellsRecordOfIt) {
    HKEY key = makeKey(user_, kShellFolders);
    const std::string desktop = "C:\\users\\Ελένη\\Desktop";
    // The size passed includes the terminating zero, as REG_SZ data normally does.
    RegSetValueExA(key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(desktop.c_str()),
                   static_cast<DWORD>(desktop.size() + 1));
    RegCloseKey(key);
    EXPECT_EQ(SystemPlatform().desktopFolder(), desktop);
}

// The fixture starts with an empty user key, so here even the Shell Folders key is missing, not
// just its value.
TEST_F(RedirectedRegistry, DesktopFolderIsEmptyWhenNotRecorded) {
    EXPECT_EQ(SystemPlatform().desktopFolder(), "");
}

TEST_F(RedirectedRegistry, DesktopFolderTooLongOrNotTextIsEmpty) {
    HKEY key = makeKey(user_, kShellFolders);
    // 703 characters, or 704 bytes with the zero: the platform must answer with nothing rather
    // than a shortened path.
    const std::string tooLong = "C:\\" + std::string(700, 'd');
    RegSetValueExA(key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong.c_str()),
                   static_cast<DWORD>(tooLong.size() + 1));
    EXPECT_EQ(SystemPlatform().desktopFolder(), "");
    const DWORD number = 7;
    // Overwrites the same value with another type, so this time it is the type that must be
    // refused.
    RegSetValueExA(key, "Desktop", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof(number));
    EXPECT_EQ(SystemPlatform().desktopFolder(), "");
    RegCloseKey(key);
}

TEST_F(RedirectedRegistry, DesktopFolderStoredWithoutItsZeroStillEnds) {
    HKEY key = makeKey(user_, kShellFolders);
    const std::string desktop = "D:\\Desk";
    // Passes 7 bytes for the 7 characters of the path and leaves the zero out of the count. The
    // registry does not promise that text data ends in one, so the reader has to end the string
    // itself.
    RegSetValueExA(key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(desktop.data()),
                   static_cast<DWORD>(desktop.size()));
    RegCloseKey(key);
    EXPECT_EQ(SystemPlatform().desktopFolder(), desktop);
}

}  // namespace
}  // namespace zarn::testing
