/*
 * Shows a notice as a modal dialog whose template is built in memory, and records the user's
 * answer in the caller's NoticeState. Control starts in run, which hands a stack-held OpenNotice
 * to the dialog; WM_INITDIALOG stores its address in the window, and the button and timer messages
 * reach the state through it. The buttons and the auto-close timer all end in close. A dialog that
 * never opened is answered with Cancel.
 */
#include "platform/win32/win32_notices.h"

#include <string>

#include "platform/win32/win32_platform.h"
#include "platform/windows_entry.h"

namespace zarn::win32 {

namespace {

constexpr UINT_PTR kAutoCloseTimer = 1;
constexpr UINT_PTR kFocusTimer = 2;
constexpr UINT kFocusDelayMilliseconds = 100;
// Icon resource numbers, looked up in the module whose handle run passes.
constexpr WORD kIconProgram = 500;
constexpr WORD kIconBusy = 501;

// Predefined window classes of dialog templates.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// Lays out a dialog template as 16-bit words in the order Windows reads them. Header first, then
// the items; the word count so far decides the padding.
class TemplateWriter {
public:
    void word(WORD value) { words_.push_back(value); }
    // Low half first, as a little-endian DWORD lies in memory: 0x00010002 becomes 0x0002, 0x0001.
    void dword(DWORD value) {
        word(static_cast<WORD>(value & 0xFFFF));
        word(static_cast<WORD>(value >> 16));
    }
    void text(const wchar_t* value) {
        for (; *value != L'\0'; ++value)
            word(static_cast<WORD>(*value));
        word(0);
    }
    // Every item starts on a 32-bit boundary.
    void align() {
        // Two words make 32 bits, so an odd count such as 5 is padded to 6.
        if (words_.size() % 2 != 0) word(0);
    }

    struct Item {
        DWORD style;
        short x, y, cx, cy;
        WORD id;
        WORD windowClass;
        const wchar_t* title;  // null: the resource in iconResource
        WORD iconResource;
    };

    void item(const Item& item) {
        align();
        dword(item.style | WS_CHILD);
        dword(0);
        for (short value : {item.x, item.y, item.cx, item.cy})
            word(static_cast<WORD>(value));
        word(item.id);
        // 0xFFFF announces a number instead of a string: here a predefined class, below an icon
        // resource.
        word(0xFFFF);
        word(item.windowClass);
        if (item.title != nullptr) {
            text(item.title);
        } else {
            word(0xFFFF);
            word(item.iconResource);
        }
        word(0);  // no creation data
    }

    // Moves the words out, so this is the last call on a writer.
    std::vector<WORD> take() { return std::move(words_); }

private:
    std::vector<WORD> words_;
};

// What the dialog procedure works on, and whether the dialog ever opened.
struct OpenNotice {
    NoticeState& state;
    bool opened = false;
};

// Valid only once open has stored the pointer; before that DWLP_USER holds zero.
NoticeState& stateOf(HWND dialog) {
    return reinterpret_cast<OpenNotice*>(GetWindowLongPtrA(dialog, DWLP_USER))->state;
}

void close(HWND dialog) {
    KillTimer(dialog, kAutoCloseTimer);
    KillTimer(dialog, kFocusTimer);
    // Needs the window's stored pointer, and comes after a button has written its answer.
    stateOf(dialog).reset();
    EndDialog(dialog, 0);
}

void open(HWND dialog, OpenNotice& notice) {
    // Must come before anything that calls stateOf. The notice outlives the window because run
    // waits for the dialog to end.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&notice));
    notice.opened = true;
    NoticeState& state = notice.state;
    // The buttons overwrite this; the auto-close timer closes without writing an answer.
    state.answer = NoticeAnswer::NoAnswer;
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The template leaves Cancel and the text view hidden, so each is shown only in the mode that
    // uses it.
    if (state.mode == NoticeMode::Confirm) ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_SHOW);
    if (state.mode == NoticeMode::TextView) {
        // Relies on the four line ids being consecutive.
        for (int id = kNoticeLine1; id <= kNoticeLine4; ++id) {
            ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        }
        ShowWindow(GetDlgItem(dialog, kNoticeTextView), SW_SHOW);
    }
    SetDlgItemTextA(dialog, kNoticeLine1, state.line1.c_str());
    SetDlgItemTextA(dialog, kNoticeLine2, state.line2.c_str());
    SetDlgItemTextA(dialog, kNoticeLine3, state.line3.c_str());
    SetDlgItemTextA(dialog, kNoticeLine4, state.line4.c_str());
    // The text view shows line1 too, but a multiline edit control breaks lines only at \r\n.
    SetDlgItemTextA(dialog, kNoticeTextView, withWindowsLineEnds(state.line1).c_str());
    if (state.autoCloseSeconds > 0) {
        // Timers count in milliseconds: 5 seconds gives 5000. With 0 the notice waits for an
        // answer.
        SetTimer(dialog, kAutoCloseTimer, state.autoCloseSeconds * 1000, nullptr);
    }
    SetTimer(dialog, kFocusTimer, kFocusDelayMilliseconds, nullptr);
}

INT_PTR CALLBACK noticeProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            open(dialog, *reinterpret_cast<OpenNotice*>(lParam));
            return FALSE;  // the focus timer places the focus
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    stateOf(dialog).answer = NoticeAnswer::Continue;
                    close(dialog);
                    return TRUE;
                // The Escape key also arrives as IDCANCEL, even while the Cancel button is hidden.
                case IDCANCEL:
                    stateOf(dialog).answer = NoticeAnswer::Cancel;
                    close(dialog);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_TIMER:
            if (wParam == kAutoCloseTimer) {
                close(dialog);
            } else if (wParam == kFocusTimer) {
                // Timers repeat until killed; without this the focus would jump back to the button
                // every 100 milliseconds.
                KillTimer(dialog, kFocusTimer);
                SetFocus(GetDlgItem(dialog, IDOK));
                // The view had the focus first, which selected its whole text and so
                // scrolled it to the end; a long text is read from its beginning.
                SendDlgItemMessageA(dialog, kNoticeTextView, EM_SETSEL, 0, 0);
                SendDlgItemMessageA(dialog, kNoticeTextView, EM_SCROLLCARET, 0, 0);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::vector<WORD> noticeTemplate() {
    TemplateWriter writer;
    const DWORD style =
        DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL | WS_POPUP | WS_CAPTION | WS_VISIBLE;
    // Read-only edit controls rather than static text, so a line too long for its box can be
    // scrolled and copied.
    const DWORD line = WS_VISIBLE | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL;
    // Positions and sizes are in dialog units, and the order here is the tab order. The text view
    // covers the area of the four lines, which open hides when it is shown.
    const TemplateWriter::Item items[] = {
        {line, 34, 8, 156, 12, kNoticeLine1, kEditClass, L"", 0},
        {line, 34, 16, 156, 12, kNoticeLine2, kEditClass, L"", 0},
        {line, 34, 28, 156, 12, kNoticeLine3, kEditClass, L"", 0},
        {line, 34, 36, 156, 12, kNoticeLine4, kEditClass, L"", 0},
        {ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 35, 5,
         153, 45, kNoticeTextView, kEditClass, L"", 0},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 85, 52, 50, 14, IDOK, kButtonClass,
         L"Continue", 0},
        {WS_TABSTOP | BS_PUSHBUTTON, 138, 52, 50, 14, IDCANCEL, kButtonClass, L"Cancel", 0},
        {WS_VISIBLE | SS_BLACKRECT, 30, 5, 1, 65, kNoticeDivider, kStaticClass, L"", 0},
        {WS_VISIBLE | SS_ICON, 5, 10, 21, 20, 0xFFFF, kStaticClass, nullptr, kIconProgram},
        {WS_VISIBLE | SS_ICON, 5, 40, 21, 20, 0xFFFF, kStaticClass, nullptr, kIconBusy},
    };
    writer.dword(style);
    writer.dword(0);
    // Taken from the table, since Windows reads exactly this many items after the header.
    writer.word(static_cast<WORD>(std::size(items)));
    // Position, then size: DS_CENTER places the dialog, so x and y stay 0, and the lines (34 +
    // 156) reach its right edge at 190.
    for (short value : {short{0}, short{0}, short{190}, short{72}}) {
        writer.word(static_cast<WORD>(value));
    }
    writer.word(0);  // no menu
    writer.word(0);  // the dialog class
    writer.text(L"Zarn 1.5");
    // Point size and typeface are read only because the style has DS_SETFONT; the two must be kept
    // or dropped together.
    writer.word(8);
    writer.text(L"MS Shell Dlg");
    for (const auto& item : items)
        writer.item(item);
    return writer.take();
}

std::string withWindowsLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks back in the source text, so "a\nb" becomes "a\r\nb" while "a\r\nb" stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
        result += text[i];
    }
    return result;
}

void Win32Notices::run(NoticeState& state, Window* /*owner*/) {
    // The owner's window comes with the Win32 renderer of the windows; until one exists
    // every notice stands alone, above every other window.
    const std::vector<WORD> dialogTemplate = noticeTemplate();
    OpenNotice notice{state};
    // Returns only after the dialog has ended, which keeps the template and the notice on this
    // stack alive for as long as they are used.
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), nullptr,
                            &noticeProcedure, reinterpret_cast<LPARAM>(&notice));
    // The flag is set by WM_INITDIALOG, so it tells a dialog that was shown and closed from one
    // that could not be created.
    if (!notice.opened) {
        // No window could be made (no desktop to show it on): nobody can answer.
        state.answer = NoticeAnswer::Cancel;
        state.reset();
    }
}

}  // namespace zarn::win32

namespace zarn {

std::string windowsCommandLine() {
    return win32::processCommandLine();
}

std::unique_ptr<Notices> makeWindowsNotices() {
    return std::make_unique<win32::Win32Notices>();
}

}  // namespace zarn
