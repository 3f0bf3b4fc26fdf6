/*
 * Puts Alt letters on the main window's controls and translates between a plain caption and GTK's
 * underscore-marked text. setMnemonics matches the table's entries to the built controls and
 * stores each letter in its control. From then on writeCaption and captionOf use that stored
 * letter to decide whether the text is marked, so callers deal in plain captions. Labels and group
 * boxes take another path: their letter is tied to a target widget and handled by a signal
 * handler.
 */
#include "ui/gtk/gtk_mnemonics.h"

#include <array>
#include <cctype>

#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_window.h"
#include "ui/main_window_table.h"

namespace zarn::ui::gtk {

namespace {

// The captions are the window's own; the letters are picked so that no two controls
// share one, since GTK only moves the focus among controls that do.
constexpr std::array<Mnemonic, 22> kMainWindowMnemonics{{
    {kNoId, "File To Zarn/UnZarn", 'F', kFileField},
    {kInputChooseButton, "Choose...", 'o', kNoId},
    {kUseDescriptionBox, "Use", 'U', kNoId},
    {kNoId, "Description", 'D', kDescriptionField},
    {kEncryptBox, "Encrypt", 'E', kNoId},
    {kNoId, "Encryption", 'p', kKeyField},
    {kNoId, "Output Format", 't', kPresetList},
    {kNoId, "Number", 'N', kCountField},
    {kNoId, "Size", 'S', kSizeField},
    {kNoId, "UnZarn using", 'Z', kRebuildMethodList},
    {kNoId, "Recovery volumes", 'y', kRecoveryField},
    {kNoId, "Output Destination", 'i', kDestinationList},
    {kOutputChooseButton, "Choose...", 'C', kNoId},
    {kUseChecksumBox, "Use CRC", 'R', kNoId},
    {kCheckChecksumButton, "Check CRC", 'k', kNoId},
    {kNoId, "Memory", 'M', kMemoryList},
    {kHelpButton, "Help", 'H', kNoId},
    {kAboutButton, "About", 'A', kNoId},
    {kWizardButton, "Wizard", 'W', kNoId},
    {kVerifyButton, "Verify", 'V', kNoId},
    {kCancelButton, "Cancel", 'l', kNoId},
    // "Go Zarn!" and "Go UnZarn!"; "Decide!" has no G, and its button is off anyway.
    {kStartButton, "Go Zarn!", 'G', kNoId},
}};

// GTK's own activation of a list would open it, and the next keys would go to the open
// list: the letter of a label only gives its control the focus, as on Windows, and none
// to a control that is off.
gboolean onLabelMnemonic(GtkWidget*, gboolean, gpointer target) {
    auto* widget = static_cast<GtkWidget*>(target);
    if (gtk_widget_is_sensitive(widget)) {
        gtk_widget_grab_focus(widget);
    } else {
        gtk_widget_error_bell(widget);
    }
    // TRUE marks the signal as handled, which keeps GTK's own activation from running, also when
    // the control is off.
    return TRUE;
}

// A check box's letter clicks it and gives it the focus, as on Windows; GTK would only
// click it.
gboolean onCheckMnemonic(GtkWidget* button, gboolean, gpointer) {
    gtk_widget_grab_focus(button);
    // FALSE lets GTK's default handler run next, and that one does the click.
    return FALSE;
}

// The casts matter because tolower is undefined for a negative char, which a byte of a UTF-8
// caption can be.
bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

// The span views a constant with static storage, so it stays valid as long as the code is loaded.
std::span<const Mnemonic> mainWindowMnemonics() {
    return kMainWindowMnemonics;
}

// Only the first match is marked: "Use CRC" with 'R' gives "Use C_RC". A letter of 0 marks nothing
// but still doubles underscores.
std::string withMnemonic(std::string_view caption, char letter) {
    std::string text;
    bool marked = false;
    for (const char c : caption) {
        if (c == '_') {
            text += "__";
            continue;
        }
        if (!marked && letter != 0 && sameLetter(c, letter)) {
            text += '_';
            marked = true;
        }
        text += c;
    }
    return text;
}

std::string withoutMnemonic(std::string_view text) {
    std::string caption;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the underscore and keeps what follows, so "Ch_oose" gives "Choose" and "a__b"
        // gives "a_b". A lone underscore at the very end is kept.
        if (text[i] == '_' && i + 1 < text.size()) ++i;
        caption += text[i];
    }
    return caption;
}

GtkWidget* iconButtonLabel(const BuiltControl& control) {
    return GTK_WIDGET(g_object_get_data(G_OBJECT(control.inner), "zarn-label"));
}

// Without a letter the text goes in as it is with underlining off, so that an underscore in it
// shows as itself.
void writeCaption(const BuiltControl& control, const std::string& caption) {
    const bool marked = control.mnemonic != 0;
    const std::string text = marked ? withMnemonic(caption, control.mnemonic) : caption;
    if (GtkWidget* label = iconButtonLabel(control)) {
        gtk_label_set_use_underline(GTK_LABEL(label), marked);
        gtk_label_set_label(GTK_LABEL(label), text.c_str());
        if (marked) gtk_label_set_mnemonic_widget(GTK_LABEL(label), control.inner);
    } else if (GTK_IS_BUTTON(control.inner)) {
        gtk_button_set_use_underline(GTK_BUTTON(control.inner), marked);
        gtk_button_set_label(GTK_BUTTON(control.inner), text.c_str());
    } else if (GTK_IS_CHECK_BUTTON(control.inner)) {
        gtk_check_button_set_use_underline(GTK_CHECK_BUTTON(control.inner), marked);
        gtk_check_button_set_label(GTK_CHECK_BUTTON(control.inner), text.c_str());
    }
}

std::string captionOf(const BuiltControl& control) {
    // A label's text is the caption as shown, without the mark.
    if (GtkWidget* label = iconButtonLabel(control)) return gtk_label_get_text(GTK_LABEL(label));
    const char* text = nullptr;
    if (GTK_IS_BUTTON(control.inner)) {
        text = gtk_button_get_label(GTK_BUTTON(control.inner));
    } else if (GTK_IS_CHECK_BUTTON(control.inner)) {
        text = gtk_check_button_get_label(GTK_CHECK_BUTTON(control.inner));
    }
    if (text == nullptr) return {};
    // The stored letter tells whether the text was written marked; stripping an unmarked "a_b"
    // would lose its underscore.
    return control.mnemonic != 0 ? withoutMnemonic(text) : std::string(text);
}

void GtkDialogWindow::setMnemonics(std::span<const Mnemonic> mnemonics) {
    runOnMainThread([&] {
        for (const Mnemonic& mnemonic : mnemonics) {
            BuiltControl* control = nullptr;
            for (BuiltControl& built : controls_) {
                const Control& entry = *built.control;
                // A control with an id is matched by it, since captions such as "Choose..." occur
                // twice. The caption decides only among controls that have no id themselves.
                const bool named = mnemonic.id != kNoId
                                       ? entry.id == mnemonic.id
                                       : entry.id == kNoId && entry.caption == mnemonic.caption;
                if (named) control = &built;
            }
            if (control == nullptr) continue;
            // Read before the letter is stored: captionOf would otherwise take the still unmarked
            // text for a marked one.
            const std::string caption = captionOf(*control);
            control->mnemonic = mnemonic.letter;
            // Labels and group boxes are marked from the table's caption, while buttons and check
            // boxes keep the caption they show at present.
            const std::string text = withMnemonic(control->control->caption, mnemonic.letter);
            GtkWidget* label = nullptr;
            switch (control->control->kind) {
                case ControlKind::StaticText:
                    label = control->inner;
                    break;
                case ControlKind::GroupBox:
                    label = gtk_frame_get_label_widget(GTK_FRAME(control->inner));
                    break;
                case ControlKind::AutoCheckBox:
                case ControlKind::AutoRadioButton:
                    g_signal_connect(control->inner, "mnemonic-activate",
                                     G_CALLBACK(onCheckMnemonic), nullptr);
                    writeCaption(*control, caption);
                    continue;
                default:
                    writeCaption(*control, caption);
                    continue;
            }
            // Only labels and group boxes get here. One whose target is not found keeps its text
            // unmarked.
            const BuiltControl* target = find(mnemonic.target);
            if (label == nullptr || !GTK_IS_LABEL(label) || target == nullptr) continue;
            gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text.c_str());
            gtk_label_set_mnemonic_widget(GTK_LABEL(label), target->inner);
            // The handler gets the target as a bare pointer without a reference, so the target
            // must live as long as the label can emit the signal.
            g_signal_connect(label, "mnemonic-activate", G_CALLBACK(onLabelMnemonic),
                             target->inner);
        }
    });
}

}  // namespace zarn::ui::gtk
