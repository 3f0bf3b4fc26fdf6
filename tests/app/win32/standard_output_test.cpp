#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/windows_headers.h"
#include "support/temp_folder.h"
#include "win32/zarn_exe_runner.h"

namespace zarn {
namespace {

constexpr DWORD kWriteFailedExitCode = 4194304;
constexpr const char* kWriteFailedLine = "zarn: File Write Error. The disk might be full.\n";

bool folderIsEmpty(const std::string& path) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") empty = false;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return empty;
}

// Zarn.exe joining a set of its own to standard output (/o=-), with that output a file,
// a pipe or nothing at all. The file's bytes go out as they are, with no line ends
// translated; a stream that does not take them all ends the job with the write error's
// line, the system's reason and the write error's exit code, its holding folder gone.
class ZarnExeStandardOutputTest : public ::testing::Test {
protected:
    ZarnExeStandardOutputTest() {
        // Line ends and the old end-of-file byte first: a text-mode stream would change them.
        source = {'\r', '\n', '\n', 0x1A, '\r', 0x00};
        const std::vector<std::uint8_t> rest = testing::patternBytes(3'000'000, 5);
        source.insert(source.end(), rest.begin(), rest.end());
        testing::writeBytes(folder.file("clip.mkv"), source);
        // The test's folders hold no blank, so the paths need no quotes.
        CreateDirectoryA(folder.file("parts").c_str(), nullptr);
        const DWORD split = zarn.run("/o=" + folder.file("parts") +
                                     " /i=" + folder.file("clip.mkv") + " /s=1024 /q");
        EXPECT_EQ(split, 0U);
    }

    [[nodiscard]] std::string joinArguments() const {
        return "/i=" + folder.file("parts\\clip\\clip0002.zrn") + " /o=- /q";
    }

    testing::TempFolder folder;
    testing::ZarnExe zarn{folder};
    std::vector<std::uint8_t> source;
};

TEST_F(ZarnExeStandardOutputTest, AFileGetsTheBytesExactly) {
    HANDLE output = testing::inheritableFile(folder.file("out.bin"), GENERIC_WRITE, CREATE_NEW);
    HANDLE error = testing::inheritableFile(folder.file("error.txt"), GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(error, nullptr);
    const auto process = zarn.start(testing::ZarnExeStart(joinArguments(), output, error));
    CloseHandle(output);
    CloseHandle(error);
    ASSERT_TRUE(process);
    EXPECT_EQ(testing::waitForExit(*process), 0U) << testing::fileText(folder.file("error.txt"));

    EXPECT_EQ(testing::readBytes(folder.file("out.bin")), source);
    EXPECT_EQ(testing::fileText(folder.file("error.txt")), "");
    EXPECT_TRUE(folderIsEmpty(zarn.temporaryFolder()));
}

enum class Output {
    // A pipe whose reader takes the first bytes and goes away.
    ReaderGoesAway,
    // A file the program was handed for reading only.
    ReadOnlyFile,
    // A device that is always full (the host's /dev/full, under Wine).
    FullDevice,
    // No standard output at all.
    None,
};

struct FailedOutputCase {
    const char* name;
    Output output;
};

void PrintTo(const FailedOutputCase& c, std::ostream* out) {
    *out << c.name;
}

class ZarnExeFailedOutputTest : public ZarnExeStandardOutputTest,
                                public ::testing::WithParamInterface<FailedOutputCase> {};

TEST_P(ZarnExeFailedOutputTest, EndsWithTheWriteErrorAndTakesItsFolderBack) {
    HANDLE output = nullptr;
    HANDLE reader = nullptr;
    switch (GetParam().output) {
        case Output::ReaderGoesAway: {
            SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
            ASSERT_TRUE(CreatePipe(&reader, &output, &inherit, 0));
            SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
            break;
        }
        case Output::ReadOnlyFile:
            testing::writeBytes(folder.file("kept.bin"), {1, 2, 3});
            output = testing::inheritableFile(folder.file("kept.bin"), GENERIC_READ, OPEN_EXISTING);
            ASSERT_NE(output, nullptr);
            break;
        case Output::FullDevice:
            output = testing::inheritableFile("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
            if (output == nullptr) GTEST_SKIP() << "no always-full device here";
            break;
        case Output::None:
            break;
    }
    HANDLE error = testing::inheritableFile(folder.file("error.txt"), GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(error, nullptr);
    const auto process = zarn.start(testing::ZarnExeStart(joinArguments(), output, error));
    if (output != nullptr) CloseHandle(output);
    CloseHandle(error);
    ASSERT_TRUE(process);
    if (reader != nullptr) {
        std::vector<char> first(65536);
        DWORD got = 0;
        EXPECT_TRUE(
            ReadFile(reader, first.data(), static_cast<DWORD>(first.size()), &got, nullptr));
        EXPECT_GT(got, 0U);
        EXPECT_TRUE(
            std::equal(first.begin(), first.begin() + got, source.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
        CloseHandle(reader);
    }

    const std::optional<DWORD> exitCode = testing::waitForExit(*process);
    const std::string text = testing::fileText(folder.file("error.txt"));
    EXPECT_EQ(exitCode, kWriteFailedExitCode) << text;
    const std::string reasonStart = "zarn: standard output: ";
    ASSERT_EQ(text.rfind(kWriteFailedLine, 0), 0U) << text;
    const std::string reason = text.substr(std::string(kWriteFailedLine).size());
    EXPECT_EQ(reason.rfind(reasonStart, 0), 0U) << text;
    EXPECT_GT(reason.size(), reasonStart.size() + 1) << "no reason given: " << text;
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << text;
    EXPECT_TRUE(folderIsEmpty(zarn.temporaryFolder()));
    if (GetParam().output == Output::ReadOnlyFile) {
        EXPECT_EQ(testing::readBytes(folder.file("kept.bin")),
                  (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ZarnExeFailedOutputTest,
                         ::testing::Values(FailedOutputCase{"ReaderGoesAway",
                                                            Output::ReaderGoesAway},
                                           FailedOutputCase{"ReadOnlyFile", Output::ReadOnlyFile},
                                           FailedOutputCase{"FullDevice", Output::FullDevice},
                                           FailedOutputCase{"None", Output::None}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn
