#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/gtk/gtk_controls.h"

namespace zarn::ui::gtk {

// Alt and a letter of a control's caption work that control, as the '&' of a Windows
// template does: a button is pressed, a check box clicked, and a label or a group box
// gives the focus to the control it names. The caption stays as the table has it; GTK
// underlines the letter while Alt is held.
struct Mnemonic {
    // The control whose caption carries the letter; kNoId for a label or a group box,
    // which is then found by its caption.
    int id;
    std::string_view caption;
    char letter;
    // The control a label or a group box hands the focus to; kNoId for the others.
    int target;
};

// The letters of the main window, each one once.
[[nodiscard]] std::span<const Mnemonic> mainWindowMnemonics();

// The caption as GTK's mnemonic text: the first of the letters (in either case) marked
// with '_', and any '_' of the caption doubled so that it shows. A caption without the
// letter has none.
[[nodiscard]] std::string withMnemonic(std::string_view caption, char letter);
// The caption again, from such a text.
[[nodiscard]] std::string withoutMnemonic(std::string_view text);

// A button's, check box's or radio button's caption, written and read with the control's
// letter; a button with an icon keeps its caption in a label beside it.
void writeCaption(const BuiltControl& control, const std::string& caption);
[[nodiscard]] std::string captionOf(const BuiltControl& control);
// The label that shows a button's caption beside its icon, or null.
[[nodiscard]] GtkWidget* iconButtonLabel(const BuiltControl& control);

}  // namespace zarn::ui::gtk
