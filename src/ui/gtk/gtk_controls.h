#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/control_table.h"

namespace zarn::ui::gtk {

// Dialog units as pixels of one font: a quarter of its average character width across,
// an eighth of its height down, as the dialog manager of Windows derives them. The layout
// of a table therefore keeps its proportions at any font size and scale.
struct DialogUnits {
    double characterWidth = 6;
    double characterHeight = 13;
    [[nodiscard]] int x(int units) const;
    [[nodiscard]] int y(int units) const;
};

// The units of the font the widget would draw its text in.
[[nodiscard]] DialogUnits measureDialogUnits(GtkWidget* widget);

// The units for one table: those of the font, widened where a caption of the table would
// not fit its place in this font (its letters run wider than those the table was drawn
// for), so that no text is cut. A caption may use the free room to its right.
[[nodiscard]] DialogUnits fitDialogUnits(const DialogTable& table, GtkWidget* widget);

// The width in dialog units a control's text may take: its own, and for left-aligned
// labels and check boxes the free room up to the next control to its right.
[[nodiscard]] int textReach(const DialogTable& table, const Control& control);

// The data key under which a progress bar keeps the label that shows its share done.
inline constexpr const char* kProgressPercentKey = "zarn-percent";

// One control of a table as built: the widget placed in the dialog and the part of it the
// window operations work on (the entry, the text view, the label, the list).
struct BuiltControl {
    const Control* control = nullptr;
    GtkWidget* placed = nullptr;
    GtkWidget* inner = nullptr;
    // An up-down's two arrows; its buddy is the control before it in the table.
    GtkWidget* up = nullptr;
    GtkWidget* down = nullptr;
    // The letter Alt works the control with (gtk_mnemonics.h); 0 for none.
    char mnemonic = 0;
    // Up-downs, trackbars and progress bars.
    std::uint32_t low = 0;
    std::uint32_t high = 100;
    std::uint32_t position = 0;
};

// Builds the controls of the table on a fixed layout the size of the dialog, in table
// order; group boxes go underneath, so that they never catch a click meant for a control
// inside them. The widgets are not yet connected to any logic.
[[nodiscard]] GtkWidget* buildDialogControls(const DialogTable& table, const DialogUnits& units,
                                             std::vector<BuiltControl>& built);

// Whether the control is a check box or a radio button, which both hold a check mark.
[[nodiscard]] bool isCheckable(ControlKind kind);

// Whether the control takes part in a radio group.
[[nodiscard]] bool isRadioButton(const Control& control);

// One of the program's icons (kProgramIcon and the others of the tables) at a size in
// pixels; null when it cannot be drawn.
[[nodiscard]] GdkPaintable* programIcon(int iconId, int pixels, int scale);

// The style sheet that lets the widgets take the sizes of the tables; added once per
// display.
void installDialogStyle();

}  // namespace zarn::ui::gtk
