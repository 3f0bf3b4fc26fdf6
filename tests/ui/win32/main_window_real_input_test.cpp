// Zarn.exe's main window under real keyboard and mouse input, sent through the X server
// that Wine draws on: what a key, a click or a focus change really does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/failing_platform.h"
#include "support/temp_folder.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_real_input.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/win32_ui.h"

namespace zarn::ui::win32 {
namespace {

using namespace std::chrono_literals;
using zarn::testing::FailingPlatform;
using zarn::testing::TempFolder;

class Win32MainWindowRealInputTest : public ::testing::Test {
protected:
    Win32MainWindowRealInputTest() {
        settings.destinationKind = DestinationKind::Folder;
        folders.programFolder = temp.file("");
        folders.dataFolder = temp.file("");
        source = temp.file("film.mkv");
        zarn::testing::writeBytes(source, zarn::testing::patternBytes(2100000, 3));
    }

    void SetUp() override {
        if (!realInputAvailable()) GTEST_SKIP() << "no real-input driver ($ZARN_REAL_INPUT)";
    }

    void run(const std::function<void(HWND)>& drive) {
        std::thread driver([&] {
            HWND main = nullptr;
            if (!waitFor([&] {
                    main = FindWindowA(kMainWindowClass, nullptr);
                    return main != nullptr && IsWindowVisible(main) &&
                           itemText(main, kFileField) == "None Selected";
                })) {
                failure = "the main window did not open";
                return;
            }
            if (!realActivate(main)) failure = "the main window did not get the focus";
            if (failure.empty()) drive(main);
            if (IsWindow(main)) {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(kCancelButton, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(main, kCancelButton)));
            }
        });
        const bool ran =
            ui.runMainWindow(JobContext{platform, ui.notices(), notice, job, settings, options},
                             folders, [](std::uint32_t, std::string& output) {
                                 output.clear();
                                 return false;
                             });
        driver.join();
        EXPECT_TRUE(ran);
        EXPECT_EQ(failure, "");
    }

    void check(bool condition, const std::string& what) {
        if (!condition && failure.empty()) failure = what;
    }

    void load(HWND main) {
        SetDlgItemTextA(main, kFileField, source.c_str());
        check(waitFor([&] { return itemText(main, kStartButton) == "Go Zarn!"; }),
              "the source did not load");
    }

    TempFolder temp;
    FailingPlatform platform;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;
    Win32Ui ui{GetModuleHandleA(nullptr)};
    std::string source;
    std::string failure;
};

TEST_F(Win32MainWindowRealInputTest, NumbersTypedKeyByKeyStayAsTyped) {
    run([&](HWND main) {
        load(main);
        const struct {
            int field;
            const char* typed;
        } cases[] = {{kCountField, "1234"}, {kSizeField, "65000"}, {kCountField, "3"}};
        for (const auto& typing : cases) {
            check(realTypeInto(main, typing.field, typing.typed), "could not type");
            check(waitFor([&] { return itemText(main, typing.field) == typing.typed; }, 3s),
                  std::string("typed ") + typing.typed + ", the field shows " +
                      itemText(main, typing.field));
        }
    });
}

// With "Named Folder" chosen, a folder typed into the output field stays as typed; the
// folder named after the source is put behind it once the field is left.
TEST_F(Win32MainWindowRealInputTest, ANamedFolderIsAppliedWhenTheOutputFieldIsLeft) {
    run([&](HWND main) {
        load(main);
        HWND list = GetDlgItem(main, kDestinationList);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(DestinationKind::NamedFolder), 0);
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(kDestinationList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        check(waitFor([&] { return itemText(main, kOutputField).ends_with("\\film"); }),
              "the named folder was not applied on choosing it");
        const std::string typed = temp.file("typed");
        check(realTypeInto(main, kOutputField, typed), "could not type");
        check(waitFor([&] { return itemText(main, kOutputField) == typed; }, 3s),
              "typed " + typed + ", the field shows " + itemText(main, kOutputField));
        realKey("Tab");
        check(waitFor([&] { return itemText(main, kOutputField) == typed + "\\film"; }, 3s),
              "leaving the field did not apply the named folder: " + itemText(main, kOutputField));
    });
}

// A real Escape key or a real close request while a split stands mid-way (its reads of
// the source held): the window stays until the job has stopped and taken back what it
// made, then closes; nothing of the job is left and the source is as it was.
class Win32RealInputLeaveTest : public Win32MainWindowRealInputTest,
                                public ::testing::WithParamInterface<bool> {
protected:
    ~Win32RealInputLeaveTest() override { platform.releaseReads(); }
};

TEST_P(Win32RealInputLeaveTest, StopsTheJobTakesBackAndThenCloses) {
    const bool closeBox = GetParam();
    const auto sourceBytes = zarn::testing::readBytes(source);
    bool stayedWhileStopping = false;
    run([&](HWND main) {
        load(main);
        SetDlgItemTextA(main, kOutputField, temp.file("out").c_str());
        // Segment 1 (header and its first piece) goes through; the job then waits.
        platform.holdReads("film.mkv", 2);
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(kStartButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(main, kStartButton)));
        check(waitFor([&] { return platform.readsHeld() > 0; }), "the job did not get mid-way");
        check(GetFileAttributesA(temp.file("out").c_str()) != INVALID_FILE_ATTRIBUTES,
              "the job made nothing yet");
        if (closeBox) {
            check(realClose(main), "could not ask the window to close");
        } else {
            check(realKey("Escape"), "could not press Escape");
        }
        // Long enough for the key or the request to have been handled.
        Sleep(500);
        stayedWhileStopping = IsWindow(main) != FALSE;
        platform.releaseReads();
        check(waitFor([&] { return IsWindow(main) == FALSE; }, 20s), "the window did not close");
    });
    EXPECT_TRUE(stayedWhileStopping);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    EXPECT_EQ(GetFileAttributesA(temp.file("out").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(zarn::testing::readBytes(source), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32RealInputLeaveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "closeBox" : "escape");
                         });

}  // namespace
}  // namespace zarn::ui::win32
