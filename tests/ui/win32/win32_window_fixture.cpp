/*
 * Drives the program's real windows from a second thread and checks what they show. The test's
 * thread runs the main window, and the wizard if the settings ask for it, while a driver thread
 * looks for windows by polling, acts on them through messages and records its first complaint in
 * failure. That text is judged only after the driver has been joined. The driver must end by
 * leaving the main window, because the test's thread stays in the windows until then.
 */
#include "ui/win32/win32_window_fixture.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/input_inspection.h"
#include "engine/worker.h"
#include "planning/size_planner.h"
#include "support/fake_ports.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"
#include "ui/win32/win32_real_input.h"
#include "ui/win32/win32_test_helpers.h"
#include "ui/win32/wizard_entry.h"

namespace zarn::ui::win32 {

using namespace std::chrono_literals;

namespace {

// The search walks the top-level windows of the whole desktop, so dialogs of other processes must
// be ruled out. "#32770" is the class Windows gives its standard dialogs, property sheets
// included.
[[nodiscard]] bool ownVisibleDialog(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = {};
    GetClassNameA(window, className, sizeof(className));
    return process == GetCurrentProcessId() && IsWindowVisible(window) &&
           std::string(className) == "#32770";
}

[[nodiscard]] bool isNotice(HWND window) {
    return GetDlgItem(window, kNoticeLine2) != nullptr;
}

}  // namespace

HWND waitForOwnDialog(const std::function<bool(HWND)>& isTheOne, std::chrono::milliseconds limit) {
    HWND found = nullptr;
    waitFor(
        [&] {
            found = nullptr;
            for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr);
                 window != nullptr; window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
                // The walk does not stop at a match, so when several dialogs fit, the last one
                // found is returned.
                if (ownVisibleDialog(window) && isTheOne(window)) found = window;
            }
            return found != nullptr;
        },
        limit);
    return found;
}

HWND openNotice() {
    return waitForOwnDialog(isNotice, 0ms);
}

HWND waitForNotice(int line, const std::string& text) {
    return waitForOwnDialog(
        [&](HWND window) { return isNotice(window) && itemText(window, line) == text; });
}

HWND waitForReport() {
    return waitForOwnDialog([](HWND window) {
        HWND view = GetDlgItem(window, kNoticeTextView);
        return view != nullptr && IsWindowVisible(view);
    });
}

// The sheet is the dialog that answers the property sheet's question for its current page.
HWND findSheet() {
    // A dialog that does not know this message answers 0, which leaves only the sheet.
    return waitForOwnDialog(
        [](HWND window) { return SendMessageA(window, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; }, 0ms);
}

HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND waitForPage(HWND sheet, int id) {
    HWND page = nullptr;
    waitFor([&] {
        page = currentPage(sheet);
        return page != nullptr && GetDlgItem(page, id) != nullptr && IsWindowVisible(page);
    });
    // After a timeout page still holds the last page seen, perhaps another one; asking for the
    // control again turns that into null.
    return page != nullptr && GetDlgItem(page, id) != nullptr ? page : nullptr;
}

bool buttonEnabled(HWND sheet, int id) {
    HWND button = GetDlgItem(sheet, id);
    return button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button);
}

// Posted, not sent: a handler that opens a modal notice would otherwise hold the driver here until
// the notice closed, and the driver is the one to answer it. The effect must therefore be waited
// for.
void press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

// Takes a PSBTN_ value, not a control id such as kSheetNextButton.
void pressSheetButton(HWND sheet, int button) {
    PostMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

// Sent, so the click has been handled on return and the new state can be read at once.
void clickButton(HWND window, int id) {
    SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

void answer(HWND notice, int button) {
    press(notice, button);
    waitFor([&] { return !IsWindow(notice); });
}

void choose(HWND window, int list, int index) {
    HWND control = GetDlgItem(window, list);
    // CB_SETCURSEL changes the selection without notifying the parent, so CBN_SELCHANGE is sent by
    // hand afterwards.
    SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
}

void pressKey(HWND control, WPARAM key) {
    PostMessageA(control, WM_KEYDOWN, key, 1);
    // The low 1 is the repeat count; bits 30 and 31 say that the key was down and is now released.
    PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

void focusControl(HWND window, int id) {
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, id)), TRUE);
}

void dropFile(HWND window, const std::string& path) {
    // A DROPFILES list ends with two zero bytes, one for the path and one for the list. GHND
    // zeroes the block, so copying only the characters is enough: a path of 8 characters takes 10
    // bytes after the header.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size());
    GlobalUnlock(memory);
    // The memory is not freed here; it goes with the message, and the receiver releases it with
    // DragFinish.
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

int defaultButton(HWND dialog) {
    const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
}

// Button types are values, not flags, so the whole type is compared: BS_AUTOCHECKBOX is 3 and
// would pass a test for the bit of BS_DEFPUSHBUTTON, which is 1.
bool hasDefaultStyle(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    return button != nullptr &&
           (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

std::uint64_t HoldingPlatform::moveData(File& from, File& to, std::uint64_t count,
                                        std::span<std::uint8_t> scratch) {
    // Copied once, so the loop reads only the flag on the heap and no member of this object.
    const std::atomic<bool>* hold = hold_;
    while (hold->load())
        std::this_thread::sleep_for(10ms);
    return FailingPlatform::moveData(from, to, count, scratch);
}

Win32WindowTest::Win32WindowTest() {
    settings.destinationKind = DestinationKind::Folder;
    folders.programFolder = temp.file("");
    folders.dataFolder = temp.file("");
    source = temp.file("film.mkv");
    zarn::testing::writeBytes(source, zarn::testing::patternBytes(2100000, 3));
}

void Win32WindowTest::runWindows(const std::function<void()>& driverWork) {
    std::thread driver(driverWork);
    const ArgumentReader noArguments = [](std::uint32_t, std::string& output) {
        output.clear();
        return false;
    };
    const JobContext context{platform, ui.notices(), notice, job, settings, options};
    const std::unique_ptr<WizardRunner> wizard = makeWin32Wizard(context, folders, noArguments);
    const bool ran = ui.runMainWindow(context, folders, noArguments, wizard.get());
    // Joined before failure is read, since the driver writes it without a lock.
    driver.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(failure, "");
}

void Win32WindowTest::run(const std::function<void(HWND main)>& drive) {
    runWindows([&] {
        HWND main = nullptr;
        if (!waitFor([&] {
                main = FindWindowA(kMainWindowClass, nullptr);
                return main != nullptr && IsWindowVisible(main) &&
                       itemText(main, kFileField) == "None Selected";
            })) {
            failure = "the main window did not open";
            return;
        }
        mainThread = GetWindowThreadProcessId(main, nullptr);
        opened(main);
        // A failed opened() skips the test's actions, but Cancel is still pressed below so that
        // the window's thread can return.
        if (failure.empty()) drive(main);
        if (IsWindow(main)) press(main, kCancelButton);
    });
}

void Win32WindowTest::runWizard(const std::function<void(HWND sheet)>& drive) {
    runWindows([&] {
        HWND sheet = nullptr;
        if (!waitFor([&] { return (sheet = findSheet()) != nullptr; })) {
            failure = "the wizard did not open";
        } else {
            check(!IsWindowVisible(FindWindowA(kMainWindowClass, nullptr)),
                  "the main window is shown with the wizard");
            opened(sheet);
            if (failure.empty()) drive(sheet);
        }
        HWND main = nullptr;
        // Reached even when no wizard came, since the main window must still be closed. The drive
        // has to finish the wizard itself, or this wait runs out.
        check(waitFor([&] {
                  main = FindWindowA(kMainWindowClass, nullptr);
                  return main != nullptr && IsWindowVisible(main);
              }),
              "the main window did not come back");
        if (main != nullptr) press(main, kCancelButton);
    });
}

// Works on its own job, notice and settings records, leaving the fixture's untouched for the
// windows; platform and options are shared. The source's 2,100,000 bytes exceed 1024 KB (1,048,576
// bytes), so there is data for the second segment whose path is returned.
std::string Win32WindowTest::makeSet(const std::string& folder, std::uint32_t volumes) {
    zarn::testing::ScriptedNotices quiet;
    NoticeState setNotice;
    JobRecord setJob;
    SettingsRecord setSettings;
    setSettings.recoveryVolumes = volumes;
    JobContext context{platform, quiet, setNotice, setJob, setSettings, options};
    std::filesystem::create_directories(folder);
    setJob.inputPath = source;
    setJob.outputFolder = folder;
    // Comes after the input path is set and before the plan, which needs the file size.
    inspectInput(context, nullptr);
    setJob.segmentSizeKB = 1024;
    const SizePlan plan = planFromSize(setJob.fileSize, 1024, 1024);
    setJob.segmentSizeKB = plan.segmentSizeKB;
    setJob.segmentCount = plan.segmentCount;
    setJob.setPhase(JobPhase::Armed);
    runJob(context, nullptr);
    return folder + "\\film\\film0002.zrn";
}

void Win32RealInputTest::SetUp() {
    if (!realInputAvailable()) GTEST_SKIP() << "no real-input driver ($ZARN_REAL_INPUT)";
}

void Win32RealInputTest::opened(HWND window) {
    if (!realActivate(window)) failure = "the window did not get the keyboard focus";
}

void Win32RealInputTest::load(HWND main) {
    SetDlgItemTextA(main, kFileField, source.c_str());
    // The button's caption is the sign of a loaded file, so this proves nothing if a file was
    // loaded before.
    check(waitFor([&] { return itemText(main, kStartButton) == "Go Zarn!"; }),
          "the source did not load");
}

}  // namespace zarn::ui::win32
