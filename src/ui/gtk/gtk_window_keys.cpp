#include "ui/gtk/gtk_window_keys.h"

namespace zarn::ui::gtk {

namespace {

bool within(GtkWidget* widget, GType type) {
    return widget != nullptr && (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) ||
                                 gtk_widget_get_ancestor(widget, type) != nullptr);
}

bool isRadio(GtkWidget* focus) {
    return focus != nullptr && g_object_get_data(G_OBJECT(focus), kRadioKey) != nullptr;
}

// The focus may sit on an inner widget, as in a GtkEntry, whose text child takes it, so
// descendants count as the stop.
bool holds(GtkWidget* stop, GtkWidget* focus) {
    return focus != nullptr && (focus == stop || gtk_widget_is_ancestor(focus, stop));
}

}  // namespace

DialogKey classifyKey(guint key, GdkModifierType modifiers, GtkWidget* focus) {
    // An open list or menu handles its own keys.
    if (within(focus, GTK_TYPE_POPOVER)) return DialogKey::Other;
    const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
    switch (key) {
        case GDK_KEY_Escape:
            return DialogKey::Cancel;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // A check box or radio button does not take Enter: it presses the default
            // button, as in a Windows dialog.
            if (within(focus, GTK_TYPE_TEXT_VIEW) || within(focus, GTK_TYPE_BUTTON)) {
                return DialogKey::Other;
            }
            return DialogKey::Default;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            return shift ? DialogKey::TabBackward : DialogKey::TabForward;
        case GDK_KEY_ISO_Left_Tab:
            return DialogKey::TabBackward;
        // GTK moves among the buttons of a group by where they stand, so a column's last
        // button leads nowhere and a choice in another column cannot be reached; the
        // dialog manager goes by the table's order, round the group.
        case GDK_KEY_Down:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Down:
        case GDK_KEY_KP_Right:
            return isRadio(focus) ? DialogKey::GroupNext : DialogKey::Other;
        case GDK_KEY_Up:
        case GDK_KEY_Left:
        case GDK_KEY_KP_Up:
        case GDK_KEY_KP_Left:
            return isRadio(focus) ? DialogKey::GroupPrevious : DialogKey::Other;
        default:
            return DialogKey::Other;
    }
}

int defaultCommand(const DialogTable& table) {
    for (const Control& control : table.controls) {
        if (control.kind == ControlKind::DefaultPushButton && control.id != kNoId)
            return control.id;
    }
    return 1;
}

void moveFocusAlong(const std::vector<GtkWidget*>& order, GtkWidget* focus, bool forward) {
    if (order.empty()) return;
    const auto count = static_cast<long>(order.size());
    long at = -1;
    for (long i = 0; i < count; ++i) {
        if (holds(order[static_cast<std::size_t>(i)], focus)) at = i;
    }
    long next = 0;
    if (at < 0) {
        next = forward ? 0 : count - 1;
    } else {
        next = ((at + (forward ? 1 : -1)) % count + count) % count;
    }
    GtkWidget* target = order[static_cast<std::size_t>(next)];
    gtk_widget_grab_focus(target);
    // The key is taken before GTK's own navigation sees it, which would turn the focus
    // ring on; without it the user cannot see where Tab went.
    if (GtkRoot* root = gtk_widget_get_root(target); root != nullptr && GTK_IS_WINDOW(root))
        gtk_window_set_focus_visible(GTK_WINDOW(root), TRUE);
}

}  // namespace zarn::ui::gtk
