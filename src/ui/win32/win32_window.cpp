#include "ui/win32/win32_window.h"

#include <vector>

#include "ui/win32/win32_text_fit.h"

namespace zarn::ui::win32 {

HWND Win32Window::item(int id) const {
    return GetDlgItem(window_, id);
}

// An id missing from the table counts as static text, which has no range or position, so the
// switches below fall through to their defaults.
ControlKind Win32Window::kindOf(int id) const {
    const Control* control = table_.find(id);
    return control == nullptr ? ControlKind::StaticText : control->kind;
}

// The order matters: the text is set first, then the caret is placed after it and the box is
// measured for it.
void Win32Window::setItemText(int id, std::string_view text) {
    std::string copy;
    const Control* control = table_.find(id);
    if (control != nullptr && (control->style & kStyleMultiLine) != 0) {
        // A multi-line edit breaks lines only at CR LF; texts written elsewhere may end
        // their lines with LF alone.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A CR is added only where none stands before the LF: "a\nb" becomes "a\r\nb", while
            // "a\r\nb" stays as it is.
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) copy.push_back('\r');
            copy.push_back(text[i]);
        }
    } else {
        copy.assign(text);
    }
    SetDlgItemTextA(window_, id, copy.c_str());
    // A new text puts the caret at the start; in the field the user is typing into it
    // belongs at the end of what was typed.
    HWND edit = item(id);
    // GetFocus sees only the focus of the calling thread, so a call from another thread leaves the
    // caret alone.
    if (edit != nullptr && GetFocus() == edit && kindOf(id) == ControlKind::Edit) {
        const auto end = static_cast<WPARAM>(GetWindowTextLengthA(edit));
        // Equal start and end select nothing and just place the caret.
        SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    }
    if (control != nullptr) fitText(window_, *control);
}

std::string Win32Window::itemText(int id) const {
    HWND control = item(id);
    if (control == nullptr) return {};
    const int length = GetWindowTextLengthA(control);
    // One more than the length, for the closing zero that GetWindowTextA writes.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, buffer.data(), length + 1);
    // The reported length may be larger than the real text, so the count of characters actually
    // copied decides the size.
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

bool canTakeFocus(HWND control) {
    return control != nullptr && IsWindowEnabled(control) != FALSE &&
           IsWindowVisible(control) != FALSE;
}

// Tab walks a wizard page's controls and its sheet's buttons as one dialog, so the focus
// is moved in the top-level one: there the dialog manager also gives the default style
// to a focused push button and back to the default button otherwise.
void moveFocusTo(HWND control) {
    HWND root = GetAncestor(control, GA_ROOT);
    if (root != nullptr) SendMessageA(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

bool moveFocusOn(HWND dialog, HWND from) {
    HWND next = GetNextDlgTabItem(dialog, from, FALSE);
    // The dialog manager hands back a control that takes no Tab (a static text) when no
    // tab stop is left.
    if (next == nullptr || next == from || !canTakeFocus(next) ||
        (GetWindowLongA(next, GWL_STYLE) & WS_TABSTOP) == 0) {
        return false;
    }
    moveFocusTo(next);
    return true;
}

// A disabled control cannot keep the focus, and a window whose focus is nowhere hears no
// keys: Escape would do nothing. As the dialog manager does for Tab, the focus moves on
// to the next control that can take it (on a wizard page, a button of the sheet when the
// page has none left), or to the window itself.
void Win32Window::enableItem(int id, bool enabled) {
    HWND control = item(id);
    if (control == nullptr) return;
    HWND focus = GetFocus();
    const bool losesFocus =
        !enabled && focus != nullptr && (focus == control || IsChild(control, focus));
    bool moved = false;
    if (losesFocus) {
        if (parked_ == kNoId) parked_ = id;
        moved = moveFocusOn(GetAncestor(window_, GA_ROOT), control);
    }
    EnableWindow(control, enabled ? TRUE : FALSE);
    if (losesFocus && !moved) SetFocus(window_);
}

void Win32Window::showItem(int id, bool visible) {
    if (HWND control = item(id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void Win32Window::checkItem(int id, bool checked) {
    if (item(id) != nullptr) CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// The third, undetermined state of a check box counts as not checked.
bool Win32Window::isItemChecked(int id) const {
    return item(id) != nullptr && IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

// Replaces the whole list. Emptying it also drops the selection, so selectListItem belongs after
// this call.
void Win32Window::fillList(int id, std::span<const std::string_view> entries) {
    HWND control = item(id);
    if (control == nullptr) return;
    SendMessageA(control, CB_RESETCONTENT, 0, 0);
    WPARAM index = 0;
    for (const std::string_view entry : entries) {
        const std::string copy(entry);
        // Unlike CB_ADDSTRING, this does not sort the list even in a sorting box, so list indexes
        // match the order of the entries.
        SendMessageA(control, CB_INSERTSTRING, index++, reinterpret_cast<LPARAM>(copy.c_str()));
    }
}

// An index of -1 clears the selection.
void Win32Window::selectListItem(int id, int index) {
    if (HWND control = item(id)) SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Window::selectedListItem(int id) const {
    HWND control = item(id);
    if (control == nullptr) return -1;
    const LRESULT selected = SendMessageA(control, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

// These controls keep their limits as signed 32-bit numbers, so both bounds should stay at or
// below 2147483647.
void Win32Window::setRange(int id, std::uint32_t low, std::uint32_t high) {
    HWND control = item(id);
    if (control == nullptr) return;
    switch (kindOf(id)) {
        case ControlKind::UpDown:
            SendMessageA(control, UDM_SETRANGE32, low, static_cast<LPARAM>(high));
            break;
        case ControlKind::Trackbar:
            // The first message does not redraw and the second does, so the trackbar is painted
            // once with both limits in place.
            SendMessageA(control, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(low));
            SendMessageA(control, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(high));
            break;
        case ControlKind::ProgressBar:
            SendMessageA(control, PBM_SETRANGE32, low, static_cast<LPARAM>(high));
            break;
        default:
            break;
    }
}

// The controls pull a position outside their range back to the nearest limit, so setRange has to
// come first.
void Win32Window::setPosition(int id, std::uint32_t position) {
    HWND control = item(id);
    if (control == nullptr) return;
    switch (kindOf(id)) {
        case ControlKind::UpDown:
            SendMessageA(control, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
            break;
        case ControlKind::Trackbar:
            SendMessageA(control, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
            break;
        case ControlKind::ProgressBar:
            SendMessageA(control, PBM_SETPOS, position, 0);
            break;
        default:
            break;
    }
}

// A result of 0 can be a real position, a missing control or a kind that has none; the caller
// cannot tell them apart.
std::uint32_t Win32Window::position(int id) const {
    HWND control = item(id);
    if (control == nullptr) return 0;
    switch (kindOf(id)) {
        case ControlKind::UpDown:
            return static_cast<std::uint32_t>(SendMessageA(control, UDM_GETPOS32, 0, 0));
        case ControlKind::Trackbar:
            return static_cast<std::uint32_t>(SendMessageA(control, TBM_GETPOS, 0, 0));
        case ControlKind::ProgressBar:
            return static_cast<std::uint32_t>(SendMessageA(control, PBM_GETPOS, 0, 0));
        default:
            return 0;
    }
}

// Does nothing until setTooltipWindow has supplied a tooltip window. A control is registered once;
// later calls only change its text.
void Win32Window::setTooltip(int id, std::string_view text) {
    HWND control = item(id);
    if (tooltips_ == nullptr || control == nullptr) return;
    std::string copy(text);
    TOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    // The tool is identified by the control's handle instead of a rectangle, and the tooltip
    // window subclasses the control to see its mouse messages.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = copy.data();
    TOOLINFOA existing = tool;
    // With no text buffer the query only tells whether the tool exists and leaves the new text in
    // copy untouched.
    existing.lpszText = nullptr;
    if (SendMessageA(tooltips_, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&existing))) {
        SendMessageA(tooltips_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void Win32Window::setCaption(std::string_view caption) {
    const std::string copy(caption);
    SetWindowTextA(window_, copy.c_str());
}

void Win32Window::setTopmost(bool topmost) {
    // The flags make the zero position and size ignored and keep the window from being activated.
    SetWindowPos(window_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Starting a timer whose id is already running replaces it with the new interval. With no
// callback, it arrives as a WM_TIMER message.
void Win32Window::startTimer(int timerId, unsigned milliseconds) {
    SetTimer(window_, static_cast<UINT_PTR>(timerId), milliseconds, nullptr);
}

// A WM_TIMER message already in the queue is not removed, so one more tick can still arrive after
// this.
void Win32Window::stopTimer(int timerId) {
    KillTimer(window_, static_cast<UINT_PTR>(timerId));
}

void Win32Window::hide() {
    ShowWindow(window_, SW_HIDE);
}

void Win32Window::show() {
    ShowWindow(window_, SW_SHOW);
}

void Win32Window::bringToFront() {
    if (IsIconic(window_) != FALSE) ShowWindow(window_, SW_RESTORE);
    (void)SetForegroundWindow(window_);
}

// DestroyWindow works only on the thread that created the window.
void Win32Window::destroy() {
    DestroyWindow(window_);
}

// Only the control itself counts, not a child window inside it.
bool Win32Window::hasFocus(int id) const {
    HWND control = item(id);
    return control != nullptr && GetFocus() == control;
}

// The focus moves as Tab moves it (moveFocusTo): a bare SetFocus would leave the default
// style on a button that no longer has the focus.
void Win32Window::returnFocus(int fallbackId) {
    HWND target = nullptr;
    if (parked_ != kNoId) {
        // The control the focus was pushed off, not the one it landed on by chance.
        target = item(parked_);
        parked_ = kNoId;
    } else if (HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) {
        target = focus;
    }
    if (!canTakeFocus(target)) target = item(fallbackId);
    if (canTakeFocus(target)) moveFocusTo(target);
}

// The dialog manager gives the focus to a text of several lines with all of it selected,
// which scrolls it to its end; once the focus moves on, the text is shown from its first
// line again.
void Win32Window::focusItem(int id) {
    HWND control = item(id);
    if (control == nullptr) return;
    HWND from = GetFocus();
    if (from != nullptr && from != control && IsChild(window_, from) &&
        (GetWindowLongA(from, GWL_STYLE) & ES_MULTILINE) != 0) {
        char className[16] = {};
        GetClassNameA(from, className, sizeof(className));
        if (lstrcmpiA(className, "Edit") == 0) {
            SendMessageA(from, EM_SETSEL, 0, 0);
            SendMessageA(from, EM_SCROLLCARET, 0, 0);
        }
    }
    SetFocus(control);
}

// Meant for dialogs run modally by the system; a window with a message loop of its own, like the
// main window, is closed with destroy.
void Win32Window::endDialog() {
    EndDialog(window_, 0);
}

}  // namespace zarn::ui::win32
