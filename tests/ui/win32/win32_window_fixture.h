#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "support/failing_platform.h"
#include "support/temp_folder.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_ui.h"

namespace zarn::ui::win32 {

// The wizard buttons of a property sheet.
inline constexpr int kSheetNextButton = 0x3024;
inline constexpr int kSheetFinishButton = 0x3025;

// ---------------------------------------------------------------- finding windows

// A visible dialog of this process that the test holds to be the one, waited for; null if
// none came within the limit.
HWND waitForOwnDialog(const std::function<bool(HWND)>& isTheOne,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));
// An open notice of this process (a dialog with the notice's second line), or null; no
// waiting.
[[nodiscard]] HWND openNotice();
// Waits for a notice whose line (850 to 853) reads the text.
HWND waitForNotice(int line, const std::string& text);
// The open notice that shows a report in its text view, waited for.
HWND waitForReport();

// The wizard's property sheet of this process, or null.
[[nodiscard]] HWND findSheet();
[[nodiscard]] HWND currentPage(HWND sheet);
// Waits until the sheet shows the page that holds the control.
HWND waitForPage(HWND sheet, int id);
[[nodiscard]] bool buttonEnabled(HWND sheet, int id);

// ---------------------------------------------------------------- acting on them

// A button's click, as its notification reaches the window.
void press(HWND window, int button);
void pressSheetButton(HWND sheet, int button);
// A click as the mouse makes it: an auto radio button selects itself and clears the
// others of its group before its window hears of it.
void clickButton(HWND window, int id);
// Answers a notice with the button and waits for it to close.
void answer(HWND notice, int button);
void choose(HWND window, int list, int index);
// A key pressed while the control has the focus; the message loop's dialog handling
// turns Enter and Escape into commands 1 and 2.
void pressKey(HWND control, WPARAM key);
// Gives the control the focus, as a click or Tab does, through the dialog manager.
void focusControl(HWND window, int id);
// A file dragged from the shell and dropped on the window.
void dropFile(HWND window, const std::string& path);
// The push button that the dialog manager shows as the default one: the id it answers to
// DM_GETDEFID, and whether that button wears the default style.
[[nodiscard]] int defaultButton(HWND dialog);
[[nodiscard]] bool hasDefaultStyle(HWND dialog, int id);

// ---------------------------------------------------------------- the platform

// Once held, data moves wait until they are let go: a job stays running for as long as a
// test needs. The flag outlives the platform, so a worker left behind by a window that
// has gone touches nothing of its test again.
class HoldingPlatform final : public zarn::testing::FailingPlatform {
public:
    void holdData() { hold_->store(true); }
    void releaseData() { hold_->store(false); }

    std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                           std::span<std::uint8_t> scratch) override;

private:
    std::atomic<bool>* hold_ = new std::atomic<bool>(false);
};

// ---------------------------------------------------------------- the fixture

// The program's windows as a user meets them: this thread runs the real main window (and
// the wizard before it, when the settings start with it) while a driver thread acts on
// them as a user would. The driver reports what went wrong in failure; the window is left
// through Cancel at the end.
class Win32WindowTest : public ::testing::Test {
protected:
    Win32WindowTest();

    // The driver gets the main window once it is open and shows no file.
    void run(const std::function<void(HWND main)>& drive);
    // The driver gets the wizard's sheet once it is open (settings.wizardAtStart on); the
    // main window must come back after it.
    void runWizard(const std::function<void(HWND sheet)>& drive);
    // What the fixture does with the first window the driver gets, before the test acts.
    virtual void opened(HWND window) { (void)window; }

    void check(bool condition, const std::string& what) {
        if (!condition && failure.empty()) failure = what;
    }

    // Splits the source into a set in folder\film without any window, as a batch run
    // does, with that many recovery volumes; the path of its second segment.
    std::string makeSet(const std::string& folder, std::uint32_t volumes = 0);

    zarn::testing::TempFolder temp;
    HoldingPlatform platform;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;
    Win32Ui ui{GetModuleHandleA(nullptr)};
    std::string source;
    std::string failure;
    // The thread that runs the windows.
    DWORD mainThread = 0;

private:
    // Runs the windows with the wizard when the settings start with it, while the driver
    // runs on its own thread.
    void runWindows(const std::function<void()>& driver);
};

// The same fixture for the tests that send real keys and clicks: skipped without the
// driver, and the first window (the main window or the wizard) gets the keyboard focus
// before the test acts.
class Win32RealInputTest : public Win32WindowTest {
protected:
    void SetUp() override;
    void opened(HWND window) override;
    // Loads the source into the file field, as a typed path does.
    void load(HWND main);
};

}  // namespace zarn::ui::win32
