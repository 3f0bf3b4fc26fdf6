#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/windows_headers.h"
#include "support/temp_folder.h"
#include "win32/zarn_exe_runner.h"

namespace zarn {
namespace {

// Names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct ConsoleStopCase {
    const char* name;
    // The driver's word for the key: "c" for Ctrl-C to the console, "break" for
    // Ctrl-Break to Zarn.exe's own process group.
    const char* key;
};

void PrintTo(const ConsoleStopCase& c, std::ostream* out) {
    *out << c.name;
}

// Zarn.exe splitting a large file from the command line, started by a console program
// (the way a script in cmd starts it) that presses a stop key at its console once the
// second segment is there. The console's request reaches the program's handler, the job
// stops, takes back every segment it wrote and the set's folder, says so in one line
// and ends with 130, as the Linux program does on Ctrl-C.
class ConsoleStopTest : public ::testing::TestWithParam<ConsoleStopCase> {
protected:
    testing::TempFolder folder;
    testing::ZarnExe zarn{folder};
};

TEST_P(ConsoleStopTest, StopsTheJobAndLeavesNothingOfIt) {
    // Large enough that the split is far from its end when the key comes; a file with
    // no bytes written is made at once.
    const std::string source = folder.file("film.bin");
    constexpr LONGLONG kSourceBytes = 1LL << 30;
    {
        HANDLE file = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        size.QuadPart = kSourceBytes;
        ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    }
    const std::string parts = folder.file("parts");
    ASSERT_TRUE(CreateDirectoryA(parts.c_str(), nullptr));
    const std::string second = parts + "\\film\\film0002.zrn";

    HANDLE report = testing::inheritableFile(folder.file("report.txt"), GENERIC_WRITE, CREATE_NEW);
    HANDLE error = testing::inheritableFile(folder.file("error.txt"), GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(error, nullptr);
    const std::string driver = testing::builtProgram(ZARN_CONSOLE_STOP_DRIVER);
    testing::ZarnExeStart how("/o=" + parts + " /i=" + source + " /s=1024 /q", report, error);
    how.launcher = driver + " " + GetParam().key + " " + second;
    const auto process = zarn.start(how);
    CloseHandle(report);
    CloseHandle(error);
    ASSERT_TRUE(process);
    ASSERT_EQ(testing::waitForExit(*process, 300'000), 0U);
    std::string said = testing::fileText(folder.file("report.txt"));
    std::erase(said, '\r');
    const std::string text = testing::fileText(folder.file("error.txt"));

    if (said.rfind("refused ", 0) == 0 && runningUnderWine()) {
        // Wine 8 implements Ctrl-C alone: GenerateConsoleCtrlEvent refuses Ctrl-Break.
        GTEST_SKIP() << "Wine refused the key: " << said;
    }
    ASSERT_EQ(said, "exit 130\n") << text;
    // One line, the last, says what happened and what was taken back.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.rfind("zarn: Interrupted: ", 0), 0U) << text;
    // Nothing of the job: not a segment, not the set's folder, not a temporary file.
    EXPECT_EQ(namesIn(parts), std::vector<std::string>{}) << text;
    EXPECT_EQ(namesIn(folder.path().string()),
              (std::vector<std::string>{"error.txt", "film.bin", "parts", "report.txt", "tmp",
                                        "Zarn.exe"}));
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ASSERT_TRUE(GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ((LONGLONG{attributes.nFileSizeHigh} << 32) | attributes.nFileSizeLow, kSourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleStopTest,
                         ::testing::Values(ConsoleStopCase{"CtrlC", "c"},
                                           ConsoleStopCase{"CtrlBreak", "break"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn
