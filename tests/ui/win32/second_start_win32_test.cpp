// Two real copies of Zarn.exe under Wine: a later start hands its file to the running
// copy's window, which loads it when idle and answers busy while a notice is up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/shared_controls.h"
#include "ui/win32/win32_test_helpers.h"

namespace zarn::ui::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The exit code of a second copy that did not hand over a file, as Windows programs of
// this kind have always returned it.
constexpr DWORD kAlreadyRunning = 4194304;

// The program as the build made it, named by a path of the host system.
std::string builtProgram() {
    std::string path = std::string("Z:") + ZARN_WINDOWS_PROGRAM;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// A shown window of the thread other than the main window: the notice over it.
HWND otherWindowOf(DWORD thread, HWND main) {
    struct Search {
        HWND main;
        HWND found;
    } search{main, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (window == s->main || IsWindowVisible(window) == FALSE) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "program");
        fs::create_directories(temp.path() / "work");
        program = (temp.path() / "program" / "Zarn.exe").string();
        fs::copy_file(builtProgram(), program);
        // Settings beside the program: no wizard, segments written beside the source.
        std::vector<std::uint8_t> settings = {'Z', 'A', 'R', 'N', '1', '5', '0', '0'};
        for (const std::uint32_t word : {0u, 0u, 3u, 0u, 0u, 0u, 2u}) {
            for (int i = 0; i < 4; ++i)
                settings.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
        settings.resize(58, 0);
        zarn::testing::writeBytes((temp.path() / "program" / "dZarn.dat").string(), settings);
    }

    void TearDown() override {
        if (first.hProcess == nullptr) return;
        if (WaitForSingleObject(first.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(first.hProcess, 1);
        WaitForSingleObject(first.hProcess, 10000);
        CloseHandle(first.hProcess);
        CloseHandle(first.hThread);
    }

    bool start(const std::string& arguments, PROCESS_INFORMATION& process) {
        std::string command = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        const std::string folder = (temp.path() / "work").string();
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        process = {};
        return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &process) != FALSE;
    }

    // Runs a later start to its end and gives its exit code.
    DWORD runLater(const std::string& arguments) {
        PROCESS_INFORMATION later{};
        if (!start(arguments, later)) return 0xFFFFFFFFu;
        DWORD code = 0xFFFFFFFFu;
        if (WaitForSingleObject(later.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(later.hProcess, &code);
        CloseHandle(later.hProcess);
        CloseHandle(later.hThread);
        return code;
    }

    zarn::testing::TempFolder temp;
    std::string program;
    PROCESS_INFORMATION first{};
};

TEST_F(SecondStartTest, ALaterStartHandsItsFileToTheRunningWindow) {
    ASSERT_TRUE(start("", first));
    HWND main = nullptr;
    ASSERT_TRUE(waitFor([&] {
        main = FindWindowA("Zarn", nullptr);
        return main != nullptr && IsWindowVisible(main) &&
               itemText(main, kFileField) == "None Selected";
    }));

    const std::string source = (temp.path() / "work" / "clip.bin").string();
    zarn::testing::writeBytes(source, zarn::testing::patternBytes(300000, 3));
    // Relative to the later start's folder, as a command line may give it.
    EXPECT_EQ(runLater("clip.bin"), 0u);
    EXPECT_TRUE(waitFor([&] { return itemText(main, kFileField) == source; }, 10s))
        << itemText(main, kFileField);
    EXPECT_EQ(itemText(main, kStartButton), "Go Zarn!");

    // A notice up in the running window: the file is not loaded, and the later start
    // ends as a second copy always has.
    SetDlgItemTextA(main, kCountField, "1");
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(kStartButton, BN_CLICKED), 0);
    HWND notice = nullptr;
    ASSERT_TRUE(waitFor([&] {
        notice = otherWindowOf(first.dwThreadId, main);
        return notice != nullptr;
    })) << itemText(main, kCountField);
    const std::string other = (temp.path() / "work" / "other.bin").string();
    zarn::testing::writeBytes(other, zarn::testing::patternBytes(1000, 4));
    EXPECT_EQ(runLater("\"" + other + "\""), kAlreadyRunning);
    EXPECT_EQ(itemText(main, kFileField), source);
    EXPECT_TRUE(IsWindowVisible(notice));
    PostMessageA(notice, WM_COMMAND, MAKEWPARAM(kNoticeContinue, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(notice) || !IsWindowVisible(notice); }));

    // Without a file the running window comes forward; options are answered as before.
    EXPECT_EQ(runLater(""), kAlreadyRunning);
    EXPECT_EQ(runLater("/q"), kAlreadyRunning);
    EXPECT_EQ(itemText(main, kFileField), source);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 20000), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace zarn::ui::win32
