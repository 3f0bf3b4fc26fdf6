#pragma once

#include "ui/control_table.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// The tables place their texts in dialog units for the font the program was drawn with;
// a substitute font, or a larger one at a higher resolution, can need more room. A text
// that does not fit its box at the font in use would lose its last letters silently, so
// such a box is measured and, only where it falls short, widened as far as the text
// needs, up to the edge of the dialog or the group around it, and never over a neighbour
// on its row. A box of several lines keeps its width as long as its wrapped text fits.
// The lines of a paragraph broken by hand (kStyleLineGoesOn) that still do not fit are
// broken anew over the same boxes.

// Fits every text of a dialog made from the table.
void fitTexts(HWND dialog, const DialogTable& table);
// Fits one control after its text or font changed; controls that show no label of
// their own are left alone.
void fitText(HWND dialog, const Control& control);

// The width in pixels that a one-line text of the control needs, and the width it has;
// for tests.
struct TextRoom {
    int needed = 0;
    int available = 0;
};
[[nodiscard]] TextRoom textRoom(HWND control, ControlKind kind);

}  // namespace zarn::ui::win32
