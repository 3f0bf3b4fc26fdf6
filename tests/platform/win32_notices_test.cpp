/*
 * Opens real notice windows and checks them from outside, through plain Win32 calls. In most tests
 * `showAndClose` runs the notice on a second thread, while the test thread finds the window, reads
 * its controls and posts the command that closes it. The `NoticeState` is shared by both threads
 * without a lock, so a test reads it again only after the join. A callback given to `showAndClose`
 * has to post a closing command, or the join waits for as long as the notice stays open.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/win32_notices.h"
#include "win32_test_support.h"

namespace zarn::testing {
namespace {

using win32::Win32Notices;

// The open notice window of this process, if one is open.
HWND findNotice() {
    // The callback captures nothing, so that it converts to the plain function pointer
    // `EnumWindows` takes; the result travels through the LPARAM instead.
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            std::array<char, 64> caption{};
            GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()));
            // The process id rules out a notice of another running program with the same caption,
            // and the visibility test rules out a window that is created but not yet shown.
            if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                std::string(caption.data()) == win32::kNoticeCaption) {
                reinterpret_cast<Search*>(parameter)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls up to 500 times, 20 ms apart, so about 10 seconds in all, and gives null if no notice
// shows up by then.
HWND waitForNotice() {
    for (int waited = 0; waited < 10000; waited += 20) {
        if (HWND notice = findNotice()) return notice;
        Sleep(20);
    }
    return nullptr;
}

// Reads at most 1023 bytes. The buffer starts zeroed, so a control that is missing gives an empty
// text.
std::string itemText(HWND dialog, int id) {
    std::array<char, 1024> text{};
    GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// A missing control counts as not visible too, because `IsWindowVisible` gives FALSE for a null
// handle.
bool itemVisible(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

// Whether this session has a desktop to show windows on (under Wine: an X display).
bool desktopAvailable() {
    // The probe lacks WS_VISIBLE, so nothing flashes up on the screen.
    HWND probe = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return GetSystemMetrics(SM_CXSCREEN) > 0;
}

class Win32NoticeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktopAvailable()) GTEST_SKIP() << "no desktop to show notices on";
    }

    // Runs the notice on a thread of its own, as the job's worker does, and lets the test
    // look at it and close it.
    template <typename Look>
    void showAndClose(NoticeState& state, Look look) {
        std::thread shower([&state] { Win32Notices().run(state, nullptr); });
        HWND notice = waitForNotice();
        EXPECT_NE(notice, nullptr) << "no notice window appeared";
        if (notice != nullptr) look(notice);
        // Joined even when no window was found: destroying a joinable thread ends the program, and
        // the thread still refers to `state`.
        shower.join();
    }
};

TEST_F(Win32NoticeWindow, ConfirmShowsItsLinesAndBothButtonsAndAnswersCancel) {
    NoticeState state;
    state.mode = NoticeMode::Confirm;
    state.line1 = "File already exists.";
    state.line2 = "Overwrite it?";
    state.line4 = "C:\\out\\Αρχείο.bin";
    // Starts as the opposite of the expected answer, so that Cancel can only come from the run.
    state.answer = NoticeAnswer::Continue;
    showAndClose(state, [](HWND notice) {
        EXPECT_EQ(itemText(notice, win32::kNoticeLine1), "File already exists.");
        EXPECT_EQ(itemText(notice, win32::kNoticeLine2), "Overwrite it?");
        EXPECT_EQ(itemText(notice, win32::kNoticeLine3), "");
        EXPECT_EQ(itemText(notice, win32::kNoticeLine4), "C:\\out\\Αρχείο.bin");
        EXPECT_TRUE(itemVisible(notice, IDOK));
        EXPECT_TRUE(itemVisible(notice, IDCANCEL));
        EXPECT_FALSE(itemVisible(notice, win32::kNoticeTextView));
        EXPECT_NE(GetWindowLongA(notice, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        // Posted, not sent: the call returns at once and the notice's own thread handles the
        // command.
        PostMessageA(notice, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
    EXPECT_EQ(state.line1, "") << "closing resets the notice";
    EXPECT_EQ(state.line4, "");
    EXPECT_EQ(state.mode, NoticeMode::Plain);
}

TEST_F(Win32NoticeWindow, PlainHasOnlyContinueWhichAnswersContinue) {
    NoticeState state;
    state.line2 = "Finished";
    showAndClose(state, [](HWND notice) {
        EXPECT_EQ(itemText(notice, win32::kNoticeLine2), "Finished");
        EXPECT_FALSE(itemVisible(notice, IDCANCEL));
        PostMessageA(notice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
}

TEST_F(Win32NoticeWindow, EscapeOnAPlainNoticeAnswersCancel) {
    NoticeState state;
    state.line2 = "Directory creation error";
    // Escape in a dialog arrives as the IDCANCEL command, which needs no visible Cancel button.
    showAndClose(state,
                 [](HWND notice) { PostMessageA(notice, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); });
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
}

TEST_F(Win32NoticeWindow, TextViewShowsTheTextWithWindowsLineEnds) {
    NoticeState state;
    state.mode = NoticeMode::TextView;
    state.line1 = "first line\nsecond line";
    showAndClose(state, [](HWND notice) {
        EXPECT_TRUE(itemVisible(notice, win32::kNoticeTextView));
        EXPECT_FALSE(itemVisible(notice, win32::kNoticeLine1));
        EXPECT_EQ(itemText(notice, win32::kNoticeTextView), "first line\r\nsecond line");
        PostMessageA(notice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
}

TEST_F(Win32NoticeWindow, AutoCloseEndsWithNoAnswer) {
    NoticeState state;
    state.line2 = "Finished";
    state.autoCloseSeconds = 1;
    // A stale answer, to show that a notice closing by itself overwrites it with `NoAnswer`.
    state.answer = NoticeAnswer::Cancel;
    const auto started = std::chrono::steady_clock::now();
    // Runs on the test's own thread, as nobody has to press anything.
    Win32Notices().run(state, nullptr);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(state.answer, NoticeAnswer::NoAnswer);
    // 100 ms less than the full second, as slack for the timer.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(state.autoCloseSeconds, 0u);
}

TEST(Win32NoticeWithoutDesktop, NobodyCanAnswerSoItIsCancel) {
    if (desktopAvailable()) GTEST_SKIP() << "a desktop is there: the windows are tested above";
    NoticeState state;
    state.mode = NoticeMode::Confirm;
    state.line2 = "Is Removable Media Ready?";
    // No window can be answered here, so the call has to return by itself.
    Win32Notices().run(state, nullptr);
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
    EXPECT_EQ(state.line2, "");
}

TEST(Win32NoticeText, LoneLineFeedsBecomeWindowsLineEnds) {
    // Three line ends go in and three come out: the pair after b stays as it is instead of growing
    // a second carriage return, so 7 characters become 9.
    EXPECT_EQ(win32::withWindowsLineEnds("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(win32::withWindowsLineEnds(""), "");
}

}  // namespace
}  // namespace zarn::testing
