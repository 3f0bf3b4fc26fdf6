#include "ui/win32/win32_text_fit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zarn::ui::win32 {

namespace {

// Room between a check mark and its text, and the pixels themes leave around a text.
constexpr int kTextGap = 6;

bool showsLabel(const Control& control) {
    switch (control.kind) {
        case ControlKind::StaticText:
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
            return !control.caption.empty() || control.id != kNoId;
        case ControlKind::Edit:
            // A read-only edit without a border reads as a line of text.
            return (control.style & kStyleReadOnly) != 0 && (control.style & kStyleNoBorder) != 0 &&
                   (control.style & kStyleMultiLine) == 0;
        default:
            return false;
    }
}

std::string windowText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(control, text.data(), length + 1)));
    return text;
}

// The height of the text wrapped to the width, in the control's font.
int wrappedHeight(HWND control, const std::string& text, int width) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT box{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return box.bottom;
}

int lineHeight(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

RECT rectInParent(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// How far the box may reach on its row: to the right, the dialog's edge, the inner edge
// of a group box around it, or the left edge of the next control on its row; to the
// left the same mirrored, for texts that are centred or right-aligned.
struct RowBounds {
    int left = 0;
    int right = 0;
};

RowBounds rowBounds(HWND dialog, HWND control, const RECT& box) {
    RECT client{};
    GetClientRect(dialog, &client);
    RowBounds bounds{0, static_cast<int>(client.right)};
    for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
         other = GetWindow(other, GW_HWNDNEXT)) {
        // The dialog may not be shown yet: the controls' own style says what will show.
        if (other == control || (GetWindowLongA(other, GWL_STYLE) & WS_VISIBLE) == 0) continue;
        const RECT r = rectInParent(dialog, other);
        const bool sameRow = r.top < box.bottom && r.bottom > box.top;
        if (!sameRow) continue;
        const bool around = r.left <= box.left && r.right >= box.right && r.top <= box.top &&
                            r.bottom >= box.bottom;
        if (around) {
            bounds.right = std::min(bounds.right, static_cast<int>(r.right) - kTextGap);
            bounds.left = std::max(bounds.left, static_cast<int>(r.left) + kTextGap);
        } else if (r.left >= box.right) {
            bounds.right = std::min(bounds.right, static_cast<int>(r.left));
        } else if (r.right <= box.left) {
            bounds.left = std::max(bounds.left, static_cast<int>(r.right));
        }
    }
    return bounds;
}

// Widens a top-level dialog about its centre; the controls that reached its right edge
// reach the new one, so lines centred together stay so.
void widenDialog(HWND dialog, int pixels) {
    RECT client{};
    GetClientRect(dialog, &client);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = rectInParent(dialog, child);
        if (r.right != client.right) continue;
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left + pixels, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame{};
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, frame.left - pixels / 2, frame.top,
                 frame.right - frame.left + pixels, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

namespace {

// The width of one line of text in the control's font, in pixels.
int lineWidth(HWND control, const std::string& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

}  // namespace

TextRoom textRoom(HWND control, ControlKind kind) {
    TextRoom room;
    RECT client{};
    GetClientRect(control, &client);
    room.available = client.right;
    std::string text = windowText(control);
    // Blanks at the end take no room on the screen.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty()) return room;
    room.needed = lineWidth(control, text);
    if (kind == ControlKind::AutoCheckBox || kind == ControlKind::AutoRadioButton) {
        room.needed += GetSystemMetrics(SM_CXMENUCHECK) + kTextGap;
    } else if (kind == ControlKind::Edit) {
        const LRESULT margins = SendMessageA(control, EM_GETMARGINS, 0, 0);
        room.needed += LOWORD(margins) + HIWORD(margins) + 2;
    }
    return room;
}

namespace {

void fitItem(HWND dialog, HWND item, const Control& control) {
    if (item == nullptr || !showsLabel(control)) return;
    const std::string text = windowText(item);
    if (text.empty()) return;

    RECT client{};
    GetClientRect(item, &client);
    const bool severalLines =
        control.kind == ControlKind::StaticText && client.bottom >= 2 * lineHeight(item);
    const TextRoom room = textRoom(item, control.kind);
    if (severalLines) {
        // Wrapped text that fits its lines needs nothing more.
        if (wrappedHeight(item, text, client.right) <= client.bottom) return;
    } else if (room.needed <= room.available) {
        return;
    }

    RECT box = rectInParent(dialog, item);
    const int frame = (box.right - box.left) - client.right;
    int wanted = severalLines ? 0 : room.needed + frame;
    const RowBounds bounds = rowBounds(dialog, item, box);
    const int right = bounds.right;
    const bool anchoredLeft = (control.style & (kStyleCentred | kStyleRightAligned)) == 0;
    if (severalLines) {
        // The narrowest width up to the bound at which the wrapped text fits its lines.
        int width = client.right;
        while (box.left + width + frame < right &&
               wrappedHeight(item, text, width) > client.bottom) {
            ++width;
        }
        wanted = width + frame;
    }
    int left = box.left;
    int newRight = std::min(right, static_cast<int>(box.left) + wanted);
    if (!anchoredLeft && newRight - left < wanted) {
        left = std::max(bounds.left, newRight - wanted);
    }
    RECT dialogClient{};
    GetClientRect(dialog, &dialogClient);
    const int shortfall = wanted - (newRight - left);
    const bool popup = (GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) == 0;
    if (shortfall > 0 && popup && right == dialogClient.right &&
        shortfall <= dialogClient.right / 4) {
        // A line that even the whole width between its neighbour and the edge cannot
        // hold: a dialog of its own grows by what is missing, rather than lose letters.
        widenDialog(dialog, shortfall);
        newRight += shortfall;
    } else if (control.kind == ControlKind::Edit && shortfall > 0) {
        // A line that scrolls sideways shows its start either way; it moves only to show
        // all of it.
        return;
    }
    if (newRight - left <= box.right - box.left) return;
    SetWindowPos(item, nullptr, left, box.top, newRight - left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace

void fitText(HWND dialog, const Control& control) {
    if (control.id != kNoId) fitItem(dialog, GetDlgItem(dialog, control.id), control);
}

namespace {

bool overlaps(const Control& a, const Control& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The lines of a paragraph broken by hand, once each box has been widened as far as it
// may: where one of them is still too long, the words are dealt out again, each box in
// turn taking as many as fit it, so that the boxes stay where they are and no word is lost
// (only the last box may run over). Where every line fits, the table's breaks stand.
void reflowParagraph(const std::vector<HWND>& lines) {
    // A blank at a line's end takes no room on the screen, but a static control that
    // wraps its words may count it and push the last word out of a box that just fits.
    for (HWND line : lines) {
        std::string text = windowText(line);
        if (text.empty() || text.back() != ' ') continue;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        SetWindowTextA(line, text.c_str());
    }
    const bool fits = std::all_of(lines.begin(), lines.end(), [](HWND line) {
        const TextRoom room = textRoom(line, ControlKind::StaticText);
        return room.needed <= room.available;
    });
    if (fits) return;
    std::vector<std::string> words;
    for (HWND line : lines) {
        const std::string text = windowText(line);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            if (end > start) words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        RECT client{};
        GetClientRect(lines[i], &client);
        const bool last = i + 1 == lines.size();
        std::string text;
        for (; next < words.size(); ++next) {
            std::string longer = text.empty() ? words[next] : text + ' ' + words[next];
            if (!last && !text.empty() && lineWidth(lines[i], longer) > client.right) break;
            text = std::move(longer);
        }
        SetWindowTextA(lines[i], text.c_str());
    }
}

}  // namespace

// Controls without an id share one, so they are found by their place: the dialog manager
// makes the children in table order.
void fitTexts(HWND dialog, const DialogTable& table) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    const bool inOrder = children.size() == table.controls.size();
    for (std::size_t i = 0; i < table.controls.size(); ++i) {
        const Control& control = table.controls[i];
        if (!inOrder) {
            fitText(dialog, control);
            continue;
        }
        fitItem(dialog, children[i], control);
        // Lines of text whose boxes overlap (the notice's lines stand 8 units apart in
        // boxes 12 high) are drawn later over earlier, as they read: an earlier box would
        // otherwise paint over the top of the next line, depending on which is painted
        // last. Labels take no Tab stop, so the
        // order of the controls the keyboard reaches stays the table's.
        for (std::size_t j = 0; j < i; ++j) {
            if (showsLabel(control) && showsLabel(table.controls[j]) &&
                overlaps(control, table.controls[j])) {
                HWND earlier = children[j];
                SetWindowLongA(earlier, GWL_STYLE,
                               GetWindowLongA(earlier, GWL_STYLE) | WS_CLIPSIBLINGS);
                SetWindowPos(children[i], HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
    }
    if (!inOrder) return;
    std::vector<HWND> paragraph;
    for (std::size_t i = 0; i < table.controls.size(); ++i) {
        const Control& control = table.controls[i];
        const bool goesOn = (control.style & kStyleLineGoesOn) != 0;
        if (control.kind != ControlKind::StaticText || (!goesOn && paragraph.empty())) continue;
        paragraph.push_back(children[i]);
        if (goesOn) continue;
        reflowParagraph(paragraph);
        paragraph.clear();
    }
}

}  // namespace zarn::ui::win32
