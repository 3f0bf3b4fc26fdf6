/*
 * Lets a test work real windows from outside: wait for a state, read texts, type into a field,
 * find the focus and judge whether texts fit. No state is kept between calls; each function asks
 * the window anew. Whatever another thread or process brings about goes through waitFor, which
 * screenshot uses too for its own picture. clippedTexts relies on the dialog's children standing
 * in the order of the table's controls.
 */
#include "ui/win32/win32_test_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ui/win32/win32_text_fit.h"

namespace zarn::ui::win32 {

using namespace std::chrono_literals;

// The condition is tested before the clock, so a limit of zero still tests it once, and success
// that comes during the last sleep counts. The steady clock keeps a change of the system time from
// stretching the wait.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The buffer starts zeroed, so a missing control reads as an empty string. Texts over 1023
// characters come back cut.
std::string itemText(HWND window, int id) {
    char text[1024] = {};
    GetDlgItemTextA(window, id, text, sizeof(text));
    return text;
}

std::string caption(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// A program of the host system started from Wine runs on its own: its process handle says
// nothing about its end, so the picture is awaited on the disk.
void screenshot(HWND window, const std::string& name) {
    const char* folder = std::getenv("ZARN_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    // The windows repaint before this call returns. The pause gives the screen time to show it, as
    // the picture is taken from the screen.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::this_thread::sleep_for(300ms);
    RECT r{};
    GetWindowRect(window, &r);
    // A window from 100,50 to 500,350 gives the crop 400x300+100+50.
    std::string command = "Z:\\usr\\bin\\import -window root -crop " +
                          std::to_string(r.right - r.left) + "x" +
                          std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
                          std::to_string(r.top) + " " + folder + "/" + name + ".png";
    // A program of the host system started from Wine runs on its own: its process handle
    // says nothing about its end, so the picture is awaited on the disk.
    std::string picture = std::string("Z:") + folder + "\\" + name + ".png";
    // The same file under the name this process sees: folder /tmp/shots and name page become
    // Z:\tmp\shots\page.png.
    for (char& c : picture) {
        if (c == '/') c = '\\';
    }
    // A picture left from an earlier run would count as settled before the new one is written.
    std::filesystem::remove(picture);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::uintmax_t lastSize = 0;
    waitFor(
        [&] {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(picture, error);
            // Two polls in a row must see the same size above zero: 0, 4096, 9000, 9000 settles at
            // the fourth.
            const bool settled = !error && size > 0 && size == lastSize;
            lastSize = error ? 0 : size;
            return settled;
        },
        20s);
}

std::string clippedTexts(HWND dialog, const DialogTable& table) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    if (children.size() != table.controls.size()) return "the dialog does not match its table";
    RECT whole{};
    GetClientRect(dialog, &whole);
    std::string clipped;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Control& control = table.controls[i];
        const bool label =
            control.kind == ControlKind::StaticText || control.kind == ControlKind::AutoCheckBox ||
            control.kind == ControlKind::AutoRadioButton ||
            (control.kind == ControlKind::Edit && (control.style & kStyleReadOnly) != 0 &&
             (control.style & kStyleNoBorder) != 0);
        if (!label || !IsWindowVisible(children[i])) continue;
        RECT client{};
        GetClientRect(children[i], &client);
        HDC dc = GetDC(children[i]);
        // A fresh device context holds the system's default font, so the control's own must be
        // selected before measuring.
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(children[i], WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(children[i], dc);
        // Texts of several lines wrap.
        if (control.kind == ControlKind::StaticText && client.bottom >= 2 * metrics.tmHeight) {
            continue;
        }
        const TextRoom room = textRoom(children[i], control.kind);
        // In a dialog 300 wide with 120 available, a text needing 140 is reported; one needing 120
        // or 301 is not.
        if (room.needed <= room.available || room.needed > whole.right) continue;
        char text[1024] = {};
        GetWindowTextA(children[i], text, sizeof(text));
        clipped += std::string(text) + " (needs " + std::to_string(room.needed) + ", has " +
                   std::to_string(room.available) + ")\n";
    }
    return clipped;
}

HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void typeAtEnd(HWND dialog, int id, const std::string& characters) {
    HWND edit = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    // Moving the focus to an edit field selects its whole text. Setting both ends of the selection
    // to the length drops that, so the characters are added and do not replace the text.
    const auto end = static_cast<WPARAM>(GetWindowTextLengthA(edit));
    SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    for (const char c : characters) {
        // The step through unsigned char keeps bytes above 127 from being sign-extended.
        SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
    }
}

}  // namespace zarn::ui::win32
