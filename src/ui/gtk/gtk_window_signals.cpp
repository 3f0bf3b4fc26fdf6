// The widgets' signals of a GtkDialogWindow, translated into the events of the window
// logic, and the keys the dialog manager of Windows handles for a dialog.

#include <algorithm>
#include <functional>
#include <memory>

#include "ui/gtk/gtk_controls.h"
#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_window.h"
#include "ui/gtk/gtk_window_keys.h"

namespace zarn::ui::gtk {

namespace {

// Object data key under which a control's id hangs. The helpers below use it on widgets, text
// buffers and event controllers alike, since all of them are GObjects.
constexpr const char* kIdKey = "zarn-id";

// An object that was never tagged yields a null pointer and so reads as id 0.
int idOf(gpointer widget) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kIdKey));
}

void tagWithId(gpointer widget, int id) {
    g_object_set_data(G_OBJECT(widget), kIdKey, GINT_TO_POINTER(id));
}

// A button has no state to report, so unlike the edit and check handlers this one does not ask
// writing().
void onButtonClicked(GtkButton* button, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->controlCommand(idOf(button));
}

// Setting the text from the program emits "changed" as typing does. The writing() flag tells the
// two apart, so that only the user's edits reach the logic.
void onEditChanged(GtkEditable* editable, gpointer self) {
    auto* window = static_cast<GtkDialogWindow*>(self);
    if (!window->writing()) window->editChanged(idOf(editable));
}

// Gaining or losing the focus is a notification of the control, as for the controls of
// Windows: a click into the file field loads it again.
void onFocusMoved(GtkEventControllerFocus* focus, gpointer self) {
    // The signal hands over the controller and not the widget, which is why reportFocus tags the
    // controller itself. Enter and leave both arrive here with the same id, so the command does
    // not say which of them happened.
    static_cast<GtkDialogWindow*>(self)->controlCommand(idOf(focus));
}

// Adds a focus controller to the widget only if connect agrees to wire it.
// gtk_widget_add_controller takes over the reference; when connect refuses, the controller still
// belongs to this function and has to be released here.
void reportFocus(GtkWidget* widget, int id, const std::function<bool(gpointer)>& connect) {
    GtkEventController* focus = gtk_event_controller_focus_new();
    tagWithId(focus, id);
    if (connect(focus)) {
        gtk_widget_add_controller(widget, focus);
    } else {
        g_object_unref(focus);
    }
}

// Here the sender is the text buffer and not its view, so the id is read from the tag that
// connectSignals puts on the buffer.
void onBufferChanged(GtkTextBuffer* buffer, gpointer self) {
    auto* window = static_cast<GtkDialogWindow*>(self);
    if (!window->writing()) window->editChanged(idOf(buffer));
}

// Digits only, for what the user types; the window itself may write anything.
void onInsertText(GtkEditable* editable, const char* text, int length, int*, gpointer self) {
    if (static_cast<GtkDialogWindow*>(self)->writing()) return;
    // GTK may pass a negative length for text that ends with a null character; its length is then
    // counted.
    const std::string_view typed(
        text, length < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length));
    // One foreign character refuses the whole insertion: pasting "12a" inserts nothing, not "12".
    // Empty text passes.
    if (!std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Stopping the emission keeps the default handler, which does the inserting, from running.
        g_signal_stop_emission_by_name(editable, "insert-text");
        gtk_widget_error_bell(GTK_WIDGET(editable));
    }
}

// A click of a check box is a command; of a radio button only the one that became
// selected reports, as with the buttons of Windows.
void onToggled(GtkCheckButton* button, gpointer self) {
    auto* window = static_cast<GtkDialogWindow*>(self);
    if (window->writing()) return;
    // When B is chosen while A is selected, both emit "toggled". A is inactive by then and returns
    // below, B is active and reports, so the logic gets one command for the change.
    const bool radio = g_object_get_data(G_OBJECT(button), kRadioKey) != nullptr;
    if (radio && !gtk_check_button_get_active(button)) return;
    window->controlCommand(idOf(button));
}

// A property notification also fires when the program selects an entry, hence the writing() test.
void onSelected(GObject* list, GParamSpec*, gpointer self) {
    auto* window = static_cast<GtkDialogWindow*>(self);
    if (window->writing()) return;
    window->controlCommand(idOf(list));
}

// No id is passed on: sliderMoved is told only that a slider has moved.
void onSliderChanged(GtkRange*, gpointer self) {
    auto* window = static_cast<GtkDialogWindow*>(self);
    if (!window->writing()) window->sliderMoved();
}

// The arrow carries the id of its up-down control, so spin receives the control and a step of +1
// or -1.
void onArrowUp(GtkButton* arrow, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->spin(idOf(arrow), 1);
}

void onArrowDown(GtkButton* arrow, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->spin(idOf(arrow), -1);
}

// Lets Up and Down in the edit field work like the two arrow buttons. The controller sits on the
// edit but is tagged with the up-down's id, which is what spin needs. TRUE consumes the key; other
// keys go on to their usual handling.
gboolean onBuddyKey(GtkEventControllerKey* keys, guint key, guint, GdkModifierType, gpointer self) {
    const int upDown = idOf(keys);
    if (key == GDK_KEY_Up || key == GDK_KEY_KP_Up) {
        static_cast<GtkDialogWindow*>(self)->spin(upDown, 1);
        return TRUE;
    }
    if (key == GDK_KEY_Down || key == GDK_KEY_KP_Down) {
        static_cast<GtkDialogWindow*>(self)->spin(upDown, -1);
        return TRUE;
    }
    return FALSE;
}

gboolean onWindowKey(GtkEventControllerKey*, guint key, guint, GdkModifierType modifiers,
                     gpointer self) {
    return static_cast<GtkDialogWindow*>(self)->keyPressed(key, modifiers) ? TRUE : FALSE;
}

// TRUE stops GTK's default answer to the request, which is to destroy the window.
gboolean onCloseRequest(GtkWindow*, gpointer self) {
    return static_cast<GtkDialogWindow*>(self)->closeRequested() ? TRUE : FALSE;
}

void onDestroyed(GtkWidget*, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->widgetsGone();
}

// The drop is answered at once and the paths handed over afterwards: the logic may open
// a notice, whose loop must not run inside the drag protocol's exchange.
gboolean onDrop(GtkDropTarget*, const GValue* value, double, double, gpointer self) {
    // Returning FALSE refuses the drop.
    if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    std::vector<std::string> paths;
    // The list is a container of its own, but the files in it still belong to the drop's value:
    // g_slist_free releases the links and the files are left alone.
    GSList* files = gdk_file_list_get_files(list);
    for (GSList* item = files; item != nullptr; item = item->next) {
        // A file without a local path gives null and is skipped. If no path remains, the drop is
        // refused below.
        if (gchar* path = g_file_get_path(G_FILE(item->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_slist_free(files);
    if (paths.empty()) return FALSE;
    auto* window = static_cast<GtkDialogWindow*>(self);
    GtkWidget* content = window->content();
    // The posted closure needs a content pointer that is still valid when it runs, even if the
    // window is gone by then. This reference guarantees that and is given back at the closure's
    // end, whether or not a window was found.
    g_object_ref(content);
    postToMainThread([content, paths = std::move(paths)] {
        // The window may have gone meanwhile; its content says so.
        if (GtkDialogWindow* target = GtkDialogWindow::of(content)) target->filesDropped(paths);
        g_object_unref(content);
    });
    return TRUE;
}

// The parameter is an int32 because addContextCommand declares the action with that type and gives
// the menu item a target of it.
void onContextCommand(GSimpleAction*, GVariant* parameter, gpointer self) {
    static_cast<GtkDialogWindow*>(self)->contextCommand(g_variant_get_int32(parameter));
}

void onRightClick(GtkGestureClick*, int, double x, double y, gpointer menu) {
    // The gesture reports the point relative to the content widget, which is also the popover's
    // parent, so no translation is needed. A click at 40.7, 12.2 points the menu at the pixel 40,
    // 12.
    const GdkRectangle at{static_cast<int>(x), static_cast<int>(y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(menu), &at);
    gtk_popover_popup(GTK_POPOVER(menu));
}

}  // namespace

// Wires each control according to its kind, then the drop target and the window's own signals. The
// controls must be built before this runs. Ids are put on every object whose handler asks for one,
// since a handler gets only the sender and this window.
void GtkDialogWindow::connectSignals() {
    // Every object that calls into this window, so that they can all let go of it.
    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        g_signal_connect(instance, signal, callback, this);
        // An object with two signals, such as a focus controller or the window, is listed twice,
        // so code that walks connected_ meets duplicates.
        connected_.push_back(G_OBJECT(instance));
    };
    // The wizard's pages are left as they were: their sheet moves the focus as it turns
    // them, and their logic was written for what they report now.
    const auto focusSignals = [&](gpointer focus) {
        // Returning false makes reportFocus discard its controller, so a page reports no focus
        // changes.
        if (kind_ != Kind::TopLevel) return false;
        connect(focus, "enter", G_CALLBACK(onFocusMoved));
        connect(focus, "leave", G_CALLBACK(onFocusMoved));
        return true;
    };
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        BuiltControl& built = controls_[i];
        const Control& control = *built.control;
        tagWithId(built.inner, control.id);
        switch (control.kind) {
            case ControlKind::Edit:
                // A text view emits no "changed" itself; its buffer does, and the buffer therefore
                // needs the id as well. Such a field reports no focus changes.
                if ((control.style & kStyleMultiLine) != 0) {
                    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(built.inner));
                    tagWithId(buffer, control.id);
                    connect(buffer, "changed", G_CALLBACK(onBufferChanged));
                } else {
                    connect(built.inner, "changed", G_CALLBACK(onEditChanged));
                    reportFocus(built.inner, control.id, focusSignals);
                    if ((control.style & kStyleDigitsOnly) != 0) {
                        // An entry leaves its editing to an inner text widget, and "insert-text"
                        // is emitted there. A handler on the entry itself would not be called for
                        // typed text. onInsertText asks for no id, so the delegate stays untagged.
                        GtkEditable* text = gtk_editable_get_delegate(GTK_EDITABLE(built.inner));
                        connect(text, "insert-text", G_CALLBACK(onInsertText));
                    }
                }
                break;
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton:
                connect(built.inner, "clicked", G_CALLBACK(onButtonClicked));
                break;
            case ControlKind::AutoCheckBox:
            case ControlKind::AutoRadioButton:
                // The mark is what onToggled reads to tell a radio button from a check box, as
                // both are GtkCheckButtons.
                if (isRadioButton(control)) {
                    g_object_set_data(G_OBJECT(built.inner), kRadioKey, GINT_TO_POINTER(1));
                }
                connect(built.inner, "toggled", G_CALLBACK(onToggled));
                break;
            case ControlKind::DropDownList:
                connect(built.inner, "notify::selected", G_CALLBACK(onSelected));
                reportFocus(built.inner, control.id, focusSignals);
                break;
            case ControlKind::UpDown:
                tagWithId(built.up, control.id);
                tagWithId(built.down, control.id);
                connect(built.up, "clicked", G_CALLBACK(onArrowUp));
                connect(built.down, "clicked", G_CALLBACK(onArrowDown));
                // The keys belong to the control directly before the up-down in the table: with
                // the edit at index 3 and the up-down at 4, the controller goes on the edit. If
                // the up-down comes first or follows another kind, only its arrow buttons spin. i
                // > 0 keeps the index from wrapping below zero.
                if ((control.style & kStyleArrowKeys) != 0 && i > 0 &&
                    controls_[i - 1].control->kind == ControlKind::Edit) {
                    GtkEventController* keys = gtk_event_controller_key_new();
                    tagWithId(keys, control.id);
                    connect(keys, "key-pressed", G_CALLBACK(onBuddyKey));
                    gtk_widget_add_controller(controls_[i - 1].inner, keys);
                }
                break;
            case ControlKind::Trackbar:
                connect(built.inner, "value-changed", G_CALLBACK(onSliderChanged));
                break;
            default:
                break;
        }
    }
    if ((table_.style & kDialogAcceptsFiles) != 0) {
        GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
        connect(drop, "drop", G_CALLBACK(onDrop));
        // Attached to the content, the same widget onDrop later uses to find the window again.
        gtk_widget_add_controller(content_, GTK_EVENT_CONTROLLER(drop));
    }
    if (window_ != nullptr) {
        connect(window_, "close-request", G_CALLBACK(onCloseRequest));
        connect(window_, "destroy", G_CALLBACK(onDestroyed));
        GtkEventController* keys = gtk_event_controller_key_new();
        // In the capture phase the window sees a key before the focused widget does. Otherwise an
        // entry could use up Enter or Tab before the dialog had a chance to interpret it.
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        connect(keys, "key-pressed", G_CALLBACK(onWindowKey));
        gtk_widget_add_controller(GTK_WIDGET(window_), keys);
    }
}

// The key is stored in lower case and keyPressed lowers the pressed one too, so Caps Lock does not
// defeat a shortcut. The modifiers are compared exactly and should name only Control, Shift and
// Alt, as others are masked out before the comparison.
void GtkDialogWindow::addShortcut(guint key, GdkModifierType modifiers, int command) {
    shortcuts_.push_back(Shortcut{gdk_keyval_to_lower(key), modifiers, command});
}

// Shortcuts are tried first and the dialog's own keys second, so a shortcut on Escape or Enter
// would win. True means the key is used up, even where nothing visible happened; false lets it
// travel on to the focused widget.
bool GtkDialogWindow::keyPressed(guint key, GdkModifierType modifiers) {
    if (destroyed_ || window_ == nullptr) return false;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
    // Drops lock states and mouse buttons, which would otherwise make the comparison below fail.
    const auto held = static_cast<GdkModifierType>(
        modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK));
    for (const Shortcut& shortcut : shortcuts_) {
        // A shortcut for Control+S does not match Control+Shift+S, because all three modifiers
        // must agree.
        if (shortcut.key != gdk_keyval_to_lower(key) || shortcut.modifiers != held) continue;
        const BuiltControl* target = find(shortcut.command);
        // A command without a control in the table is sent regardless. If its control is disabled,
        // the key is swallowed without a command. The first matching shortcut decides.
        if (target == nullptr || gtk_widget_is_sensitive(target->placed)) {
            controlCommand(shortcut.command);
        }
        return true;
    }
    switch (classifyKey(key, modifiers, focus)) {
        case DialogKey::Cancel:
            // Sent whether or not the table has a control with this id, and without asking if it
            // is enabled.
            controlCommand(2);
            return true;
        case DialogKey::Default: {
            // A default button shown disabled (nothing to start yet) does nothing, as on
            // Windows; the key is still the dialog's.
            const int command = defaultCommand(table_);
            // With no such button in the table, as when defaultCommand falls back to 1, find gives
            // null and the command is still sent.
            if (const BuiltControl* button = find(command);
                button != nullptr && !gtk_widget_is_sensitive(button->placed)) {
                return true;
            }
            controlCommand(command);
            return true;
        }
        case DialogKey::TabForward:
        case DialogKey::TabBackward:
            // Both directions share this branch; the second classification yields the same meaning
            // and picks the direction.
            moveFocusAlong(tabOrder(), focus,
                           classifyKey(key, modifiers, focus) == DialogKey::TabForward);
            return true;
        case DialogKey::GroupNext:
        case DialogKey::GroupPrevious:
            chooseInGroup(focus, classifyKey(key, modifiers, focus) == DialogKey::GroupNext);
            return true;
        case DialogKey::Other:
            break;
    }
    return false;
}

void GtkDialogWindow::setButtonIcon(int id, int iconId) {
    // The closure refers to this function's parameters, so it must have run before runOnMainThread
    // returns. The same holds for addContextCommand.
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        const Control& entry = *control->control;
        if (entry.kind != ControlKind::PushButton && entry.kind != ControlKind::DefaultPushButton) {
            return;
        }
        // Two less than the height of a character, but at least 8: a height of 16 gives an icon of
        // 14, a height of 9 gives 8.
        const int size = std::max(static_cast<int>(units_.characterHeight) - 2, 8);
        GdkPaintable* icon = programIcon(iconId, size, gtk_widget_get_scale_factor(content_));
        // Without an icon the button keeps its plain caption, as nothing has been changed so far.
        if (icon == nullptr) return;
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
        GtkWidget* image = gtk_image_new_from_paintable(icon);
        gtk_image_set_pixel_size(GTK_IMAGE(image), size);
        // The image keeps its own reference to the icon.
        g_object_unref(icon);
        // Read before the box replaces the button's present child, which shows the caption until
        // then.
        const std::string caption = captionOf(*control);
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_box_append(GTK_BOX(box), image);
        gtk_box_append(GTK_BOX(box), label);
        gtk_button_set_child(GTK_BUTTON(control->inner), box);
        g_object_set_data(G_OBJECT(control->inner), "zarn-label", label);
        // The caption moves to the label, with its letter.
        writeCaption(*control, caption);
    });
}

void GtkDialogWindow::addContextCommand(int command, std::string_view text) {
    runOnMainThread([&] {
        // A window has one context command: once the menu exists, later calls change nothing.
        if (destroyed_ || contextMenu_ != nullptr) return;
        GSimpleActionGroup* actions = g_simple_action_group_new();
        GSimpleAction* action = g_simple_action_new("command", G_VARIANT_TYPE_INT32);
        g_signal_connect(action, "activate", G_CALLBACK(onContextCommand), this);
        connected_.push_back(G_OBJECT(action));
        g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
        // The group holds the action and the content widget holds the group, so both local
        // references can go.
        g_object_unref(action);
        // The prefix "zarn" and the action's name "command" together form the "zarn.command" that
        // the menu item names.
        gtk_widget_insert_action_group(content_, "zarn", G_ACTION_GROUP(actions));
        g_object_unref(actions);

        GMenu* menu = g_menu_new();
        // A string_view need not end with a null character, which GMenu expects; the copy does.
        const std::string label(text);
        GMenuItem* item = g_menu_item_new(label.c_str(), nullptr);
        g_menu_item_set_action_and_target_value(item, "zarn.command", g_variant_new_int32(command));
        g_menu_append_item(menu, item);
        g_object_unref(item);
        contextMenu_ = gtk_popover_menu_new_from_model(G_MENU_MODEL(menu));
        g_object_unref(menu);
        gtk_popover_set_has_arrow(GTK_POPOVER(contextMenu_), FALSE);
        gtk_widget_set_halign(contextMenu_, GTK_ALIGN_START);
        // The popover looks for "zarn.command" upwards from itself and finds the group on this
        // parent.
        gtk_widget_set_parent(contextMenu_, content_);

        GtkGesture* click = gtk_gesture_click_new();
        // A click gesture listens to the primary button unless told otherwise.
        gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
        // This handler gets the popover as its data and not the window, so the gesture is not
        // entered in connected_.
        g_signal_connect(click, "pressed", G_CALLBACK(onRightClick), contextMenu_);
        gtk_widget_add_controller(content_, GTK_EVENT_CONTROLLER(click));
    });
}

}  // namespace zarn::ui::gtk
