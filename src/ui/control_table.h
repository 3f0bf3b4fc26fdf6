#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zarn::ui {

// What a control is. Each renderer maps a kind to its own widget; the window logic only
// ever sees control ids.
enum class ControlKind : std::uint8_t {
    Edit,
    PushButton,
    DefaultPushButton,
    AutoCheckBox,
    // A radio button that selects itself and clears the others of its group when clicked.
    AutoRadioButton,
    DropDownList,
    UpDown,
    Trackbar,
    ProgressBar,
    StaticText,
    GroupBox,
    Icon,
    BlackRectangle,
};

// Style bits on top of what the kind implies.
enum ControlStyle : std::uint32_t {
    kStyleNone = 0,
    kStyleAutoScroll = 1u << 0,    // edit: scrolls horizontally past its width
    kStyleDigitsOnly = 1u << 1,    // edit: accepts digits only
    kStyleReadOnly = 1u << 2,      // edit: the user cannot change the text
    kStyleRightAligned = 1u << 3,  // text is right-aligned
    kStyleCentred = 1u << 4,       // text is centred
    kStyleBorder = 1u << 5,        // a thin border (edits have one unless kStyleNoBorder)
    kStyleNoBorder = 1u << 6,
    kStyleMultiLine = 1u << 7,     // edit: several lines, wrapped
    kStyleVScroll = 1u << 8,       // a vertical scroll bar
    kStyleTabStop = 1u << 9,       // reached with the Tab key
    kStyleSmooth = 1u << 10,       // progress bar: a solid bar instead of blocks
    kStyleNoTicks = 1u << 11,      // trackbar: no tick marks
    kStyleBothSides = 1u << 12,    // trackbar: the thumb points both ways
    kStyleAttachRight = 1u << 13,  // up-down: sits at the right edge of the control before it
    kStyleArrowKeys = 1u << 14,    // up-down: reacts to the arrow keys
    kStyleWritesBuddy = 1u << 15,  // up-down: writes its value into the control before it
    kStyleNoThousands = 1u << 16,  // up-down: the value is written without separators
    // Opens a group: the radio buttons from here to the next control that opens one
    // exclude each other, and the arrow keys move among them.
    kStyleGroupStart = 1u << 17,
    // Static text: a line of a paragraph broken by hand, which goes on in the next control
    // of the table, the line below; the paragraph's last line has no such bit. A renderer
    // whose font makes a line too long for its box breaks the paragraph anew over the same
    // boxes, rather than lose the words at its end.
    kStyleLineGoesOn = 1u << 18,
};

// One control of a dialog, in template order (which is also the Tab order). Positions and
// sizes are in dialog units. A control without an id has id kNoId.
struct Control {
    int id;
    ControlKind kind;
    std::string_view caption;
    short x;
    short y;
    short width;
    short height;
    std::uint32_t style = kStyleNone;
    bool enabled = true;
    bool visible = true;
    int iconId = 0;  // the icon resource an Icon control shows
};

inline constexpr int kNoId = -1;

// Frame properties of a dialog.
enum DialogStyle : std::uint32_t {
    kDialogNone = 0,
    kDialogSystemMenu = 1u << 0,
    kDialogMinimiseBox = 1u << 1,
    kDialogModalFrame = 1u << 2,
    kDialogSystemModal = 1u << 3,
    kDialogCentred = 1u << 4,
    kDialogAcceptsFiles = 1u << 5,
    kDialogCreatedHidden = 1u << 6,
};

// Everything a renderer needs to build one dialog.
struct DialogTable {
    std::string_view name;  // the template's resource name, or empty
    int resourceId;         // the template's numeric id, or 0
    std::string_view caption;
    std::string_view className;  // the window class the template names, or empty
    std::string_view fontName;
    short fontPoints;
    short width;
    short height;
    std::uint32_t style;
    std::span<const Control> controls;

    // The control with the given id, or null.
    [[nodiscard]] const Control* find(int id) const {
        for (const Control& control : controls) {
            if (control.id == id && id != kNoId) return &control;
        }
        return nullptr;
    }
};

// The radio buttons of the group that holds the control with this id, in table order;
// empty when that control is no radio button.
[[nodiscard]] std::vector<int> radioGroupOf(const DialogTable& table, int id);

// A tooltip text attached to one control.
struct Tooltip {
    int id;
    std::string_view text;
};

// The entries of one drop-down list, in list order.
struct ListContents {
    int id;
    std::span<const std::string_view> entries;
};

}  // namespace zarn::ui
