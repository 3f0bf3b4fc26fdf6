/*
 * Turns a control table into the binary dialog template that the dialog manager reads, as a run of
 * 16-bit words. The constructor writes the header, then one item per control in table order, using
 * dialogStyle and controlStyle to map the table's own flags to Win32 style bits. Standard controls
 * are named by atom and the common controls by class name. The layout has no field offsets, so an
 * added, dropped or reordered word shifts the meaning of what follows it.
 */
#include "ui/win32/win32_dialog_template.h"

#include <string_view>

namespace zarn::ui::win32 {

namespace {

void appendText(std::vector<WORD>& words, std::string_view text) {
    // Template texts are plain ASCII; each byte widens to one UTF-16 unit.
    for (const char c : text)
        words.push_back(static_cast<WORD>(static_cast<unsigned char>(c)));
    // The terminator is written for an empty text too, where the single zero word means "no text".
    words.push_back(0);
}

void alignToDword(std::vector<WORD>& words) {
    // One padding word is enough, since a DWORD is two words: 21 words become 22, while 22 stay as
    // they are. This relies on the vector's first word being DWORD-aligned itself.
    if (words.size() % 2 != 0) words.push_back(0);
}

void appendDword(std::vector<WORD>& words, DWORD value) {
    // Low word first, to match the little-endian memory layout: 0x80000000 is stored as 0x0000,
    // then 0x8000.
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
}

// Predefined classes are named in a template by their atoms.
WORD predefinedAtom(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return 0x0081;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
        case ControlKind::GroupBox:
            return 0x0080;
        case ControlKind::DropDownList:
            return 0x0085;
        case ControlKind::StaticText:
        case ControlKind::Icon:
        case ControlKind::BlackRectangle:
            return 0x0082;
        case ControlKind::UpDown:
        case ControlKind::Trackbar:
        case ControlKind::ProgressBar:
            break;
    }
    // Zero tells the constructor that the kind has no atom and must be written by its class name.
    return 0;
}

DWORD dialogStyle(const DialogTable& table) {
    // DS_SETFONT promises that a point size and a font name follow the caption. The constructor
    // writes both unconditionally, so the flag has to stay set.
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    if (table.style & kDialogSystemMenu) style |= WS_SYSMENU;
    if (table.style & kDialogMinimiseBox) style |= WS_MINIMIZEBOX;
    if (table.style & kDialogModalFrame) style |= DS_MODALFRAME;
    if (table.style & kDialogSystemModal) style |= DS_SYSMODAL;
    if (table.style & kDialogCentred) style |= DS_CENTER;
    // The table flag is the inverse of the Win32 one: a dialog is visible unless the table asks
    // for it to be created hidden.
    if ((table.style & kDialogCreatedHidden) == 0) style |= WS_VISIBLE;
    return style;
}

}  // namespace

const char* controlClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::UpDown:
            return UPDOWN_CLASSA;
        case ControlKind::Trackbar:
            return TRACKBAR_CLASSA;
        case ControlKind::ProgressBar:
            return PROGRESS_CLASSA;
        case ControlKind::Edit:
            return "Edit";
        case ControlKind::DropDownList:
            return "ComboBox";
        case ControlKind::StaticText:
        case ControlKind::Icon:
        case ControlKind::BlackRectangle:
            return "Static";
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
        case ControlKind::GroupBox:
            break;
    }
    // The five button kinds share one class and are told apart only by their BS_ style.
    return "Button";
}

DWORD controlStyle(const Control& control) {
    const std::uint32_t s = control.style;
    DWORD style = WS_CHILD;
    if (control.visible) style |= WS_VISIBLE;
    if (!control.enabled) style |= WS_DISABLED;
    if (s & kStyleTabStop) style |= WS_TABSTOP;
    if (s & kStyleVScroll) style |= WS_VSCROLL;
    if (s & kStyleGroupStart) style |= WS_GROUP;
    // The bits below depend on the window class and overlap between classes, so a flag is
    // translated only under the kinds that understand it. A table flag that a kind does not test
    // is ignored for it.
    switch (control.kind) {
        case ControlKind::Edit:
            style |= ES_LEFT;
            if (s & kStyleAutoScroll) style |= ES_AUTOHSCROLL;
            if (s & kStyleDigitsOnly) style |= ES_NUMBER;
            if (s & kStyleReadOnly) style |= ES_READONLY;
            if (s & kStyleCentred) style |= ES_CENTER;
            if (s & kStyleRightAligned) style |= ES_RIGHT;
            if (s & kStyleMultiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL;
            // An edit has a border unless the table opts out, whereas a progress bar has one only
            // when the table asks for it.
            if ((s & kStyleNoBorder) == 0) style |= WS_BORDER;
            break;
        case ControlKind::PushButton:
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::DefaultPushButton:
            style |= BS_DEFPUSHBUTTON;
            break;
        case ControlKind::AutoCheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::AutoRadioButton:
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::DropDownList:
            // The scroll bar is given whether or not the table sets kStyleVScroll.
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case ControlKind::UpDown:
            // UDS_AUTOBUDDY takes the window just before the up-down in z-order as its buddy, so
            // in the table the up-down must come directly after its edit.
            if (s & kStyleAttachRight) style |= UDS_ALIGNRIGHT | UDS_AUTOBUDDY;
            if (s & kStyleArrowKeys) style |= UDS_ARROWKEYS;
            if (s & kStyleWritesBuddy) style |= UDS_SETBUDDYINT;
            if (s & kStyleNoThousands) style |= UDS_NOTHOUSANDS;
            break;
        case ControlKind::Trackbar:
            style |= TBS_HORZ;
            if (s & kStyleNoTicks) style |= TBS_NOTICKS;
            if (s & kStyleBothSides) style |= TBS_BOTH;
            break;
        case ControlKind::ProgressBar:
            if (s & kStyleSmooth) style |= PBS_SMOOTH;
            if (s & kStyleBorder) style |= WS_BORDER;
            break;
        case ControlKind::StaticText:
            style |= (s & kStyleRightAligned) ? SS_RIGHT : SS_LEFT;
            break;
        case ControlKind::Icon:
            style |= SS_ICON;
            break;
        case ControlKind::BlackRectangle:
            style |= SS_BLACKRECT;
            break;
    }
    return style;
}

DialogTemplate::DialogTemplate(const DialogTable& table) {
    std::vector<WORD>& w = words_;
    appendDword(w, dialogStyle(table));
    appendDword(w, (table.style & kDialogAcceptsFiles) ? WS_EX_ACCEPTFILES : 0);
    // Must equal the number of items written by the loop below, because the dialog manager reads
    // exactly that many.
    w.push_back(static_cast<WORD>(table.controls.size()));
    w.push_back(0);  // x
    w.push_back(0);  // y
    w.push_back(static_cast<WORD>(table.width));
    w.push_back(static_cast<WORD>(table.height));
    w.push_back(0);  // no menu
    if (table.className.empty()) {
        // A single zero word selects the system's own dialog class; otherwise the registered class
        // named in the table is used.
        w.push_back(0);
    } else {
        appendText(w, table.className);
    }
    appendText(w, table.caption);
    w.push_back(static_cast<WORD>(table.fontPoints));
    appendText(w, table.fontName);

    for (const Control& control : table.controls) {
        // Items must start on a DWORD boundary. With no class name, caption "Hi" and font "Arial"
        // the header takes 10 + 1 + 3 + 1 + 6 = 21 words, so one word of padding precedes the
        // first item.
        alignToDword(w);
        appendDword(w, controlStyle(control));
        appendDword(w, 0);
        w.push_back(static_cast<WORD>(control.x));
        w.push_back(static_cast<WORD>(control.y));
        w.push_back(static_cast<WORD>(control.width));
        w.push_back(static_cast<WORD>(control.height));
        // Controls without an id all get 0xFFFF, so GetDlgItem cannot tell them apart.
        w.push_back(static_cast<WORD>(control.id == kNoId ? 0xFFFF : control.id));
        if (const WORD atom = predefinedAtom(control.kind)) {
            // 0xFFFF in place of a text announces that the next word is an atom, not the first
            // character of a name.
            w.push_back(0xFFFF);
            w.push_back(atom);
        } else {
            appendText(w, controlClass(control.kind));
        }
        if (control.kind == ControlKind::Icon) {
            // The same marker in the title field makes the next word a resource number, from which
            // the static control loads its icon.
            w.push_back(0xFFFF);
            w.push_back(static_cast<WORD>(control.iconId));
        } else {
            appendText(w, control.caption);
        }
        w.push_back(0);  // no creation data
    }
    // The vector's block is aligned for any scalar, so the DWORD fields are too.
    alignToDword(w);
}

}  // namespace zarn::ui::win32
