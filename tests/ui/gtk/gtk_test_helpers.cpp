/*
 * Lets a test's driver thread work the GTK windows while the main loop runs on the main thread.
 * Input goes through act, which posts the work and does not wait for it, so a test sees the effect
 * by polling with waitFor. Queries such as findWindow and isShown run on the main thread and bring
 * their answer back. The window pointers handed out are borrowed, and posted actions hold the
 * window by reference, so it must still exist when they run.
 */
#include "ui/gtk/gtk_test_helpers.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/gtk/gtk_ui.h"
#include "ui/notice_table.h"

namespace zarn::ui::gtk::testing {

using namespace std::chrono_literals;

bool startTestGtk() {
    return startGtk();
}

namespace {

// One look at the windows, taken by the main loop. The driver may give up waiting for it
// (the loop has ended with the window); the look is then never taken, since what it
// refers to may be gone.
struct Look {
    std::function<bool()> condition;
    // Guards done, abandoned and result. It is held while the condition runs, so the driver cannot
    // return, and what the condition refers to cannot go away, in the middle of a look.
    std::mutex mutex;
    std::condition_variable taken;
    bool done = false;
    bool abandoned = false;
    bool result = false;
};

std::optional<bool> look(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // Shared, because the posted look may still be in the queue after the driver has given up and
    // returned.
    auto pending = std::make_shared<Look>();
    pending->condition = condition;
    postToMainThread([pending] {
        const std::lock_guard lock(pending->mutex);
        if (pending->abandoned) return;
        pending->result = pending->condition();
        pending->done = true;
        pending->taken.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    // The predicate is tested before waiting, so a look taken between the post and the lock is not
    // missed. If a look is in progress at the limit, wait_for must first regain the mutex and then
    // finds done set.
    if (!pending->taken.wait_for(lock, limit, [&] { return pending->done; })) {
        pending->abandoned = true;
        return std::nullopt;
    }
    return pending->result;
}

}  // namespace

// Looks at least once, even with a limit of zero, and treats a look that was not taken as not yet
// true. The limit is checked between looks, so a stalled loop can overrun it: with 100 ms, the
// first look uses its full second before false is returned.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (look(condition, 1s).value_or(false)) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool ended(GtkDialogWindow& window) {
    // No answer within two seconds counts as ended, since the main loop stops with its window.
    return look([&] { return window.destroyed(); }, 2s).value_or(true);
}

void act(std::function<void()> action) {
    postToMainThread(std::move(action));
}

namespace {

template <typename Test>
GtkWidget* findTopLevel(Test&& test) {
    GListModel* windows = gtk_window_get_toplevels();
    const guint count = g_list_model_get_n_items(windows);
    for (guint i = 0; i < count; ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        // The list item came with a reference of its own. Dropping it at once leaves the pointer
        // valid, because GTK holds its top-level windows until they are destroyed.
        g_object_unref(window);
        if (gtk_widget_get_visible(window) && test(window)) return window;
    }
    return nullptr;
}

}  // namespace

GtkDialogWindow* findWindow(const DialogTable& table) {
    return callOnMainThread([&]() -> GtkDialogWindow* {
        GtkWidget* found = findTopLevel([&](GtkWidget* window) {
            GtkDialogWindow* dialog = GtkDialogWindow::of(window);
            // Compares addresses, so the caller must pass the very table the window refers to; an
            // equal copy does not match.
            return dialog != nullptr && &dialog->table() == &table;
        });
        return found == nullptr ? nullptr : GtkDialogWindow::of(found);
    });
}

GtkDialogWindow* waitForNotice(int line, const std::string& text) {
    GtkDialogWindow* found = nullptr;
    // The variable found is written inside a look, and an abandoned look does not run its
    // condition, so nothing writes to it after this function has returned.
    waitFor([&] {
        GtkWidget* window = findTopLevel([&](GtkWidget* candidate) {
            GtkDialogWindow* dialog = GtkDialogWindow::of(candidate);
            return dialog != nullptr && dialog->widget(line) != nullptr &&
                   dialog->itemText(line) == text;
        });
        found = window == nullptr ? nullptr : GtkDialogWindow::of(window);
        return found != nullptr;
    });
    return found;
}

GtkDialogWindow* waitForReport() {
    GtkDialogWindow* found = nullptr;
    // This condition already runs on the main thread, so findWindow and isShown rely on
    // callOnMainThread working from that thread too.
    const bool shown = waitFor([&] {
        found = findWindow(noticeDialogTable());
        return found != nullptr && isShown(*found, kNoticeTextView);
    });
    // A window may have been found although its text view stayed hidden, so the outcome of the
    // wait decides.
    return shown ? found : nullptr;
}

GtkWindow* findSheet() {
    return callOnMainThread([&]() -> GtkWindow* {
        GtkWidget* found = findTopLevel([](GtkWidget* window) {
            return g_object_get_data(G_OBJECT(window), "zarn-wizard-sheet") != nullptr;
        });
        return found == nullptr ? nullptr : GTK_WINDOW(found);
    });
}

namespace {

// Searches depth first and includes the widget itself, so an outer stack is found before one
// nested in it.
GtkWidget* findStack(GtkWidget* widget) {
    if (GTK_IS_STACK(widget)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = findStack(child)) return found;
    }
    return nullptr;
}

// A button is judged by its own label and not searched further. The label is null for a button
// built around another widget, and it must match as it was set, including any mnemonic underscore.
GtkWidget* findButton(GtkWidget* widget, const std::string& label) {
    if (GTK_IS_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        return text != nullptr && label == text ? widget : nullptr;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = findButton(child, label)) return found;
    }
    return nullptr;
}

}  // namespace

GtkDialogWindow* currentPage(GtkWindow* sheet) {
    return callOnMainThread([&]() -> GtkDialogWindow* {
        if (sheet == nullptr) return nullptr;
        GtkWidget* stack = findStack(GTK_WIDGET(sheet));
        if (stack == nullptr) return nullptr;
        return GtkDialogWindow::of(gtk_stack_get_visible_child(GTK_STACK(stack)));
    });
}

GtkWidget* sheetButton(GtkWindow* sheet, const std::string& label) {
    return callOnMainThread([&] { return findButton(GTK_WIDGET(sheet), label); });
}

std::string title(GtkWindow* window) {
    return callOnMainThread([&] {
        const char* text = gtk_window_get_title(window);
        return std::string(text == nullptr ? "" : text);
    });
}

void click(GtkDialogWindow& window, int id) {
    act([&window, id] {
        if (GtkWidget* widget = window.widget(id)) gtk_widget_activate(widget);
    });
}

// The text is captured by copy because the action may run after this call has returned. It
// replaces the whole content of the field; a control that is missing or not editable is left
// alone.
void typeText(GtkDialogWindow& window, int id, const std::string& text) {
    act([&window, id, text] {
        GtkWidget* widget = window.widget(id);
        if (widget == nullptr || !GTK_IS_EDITABLE(widget)) return;
        gtk_widget_grab_focus(widget);
        gtk_editable_set_text(GTK_EDITABLE(widget), text.c_str());
    });
}

void choose(GtkDialogWindow& window, int id, int index) {
    act([&window, id, index] {
        if (GtkWidget* widget = window.widget(id)) {
            gtk_drop_down_set_selected(GTK_DROP_DOWN(widget), static_cast<guint>(index));
        }
    });
}

// Emits the drop signal directly, with no pointer dragging anything. Without a drop target on the
// window's content nothing happens; with several, the last one listed is used.
void dropFile(GtkDialogWindow& window, const std::string& path) {
    act([&window, path] {
        GListModel* controllers = gtk_widget_observe_controllers(window.content());
        GtkDropTarget* target = nullptr;
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_DROP_TARGET(controller)) target = GTK_DROP_TARGET(controller);
            // The widget still holds its controllers, so target stays valid after this.
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        if (target == nullptr) return;
        GFile* file = g_file_new_for_path(path.c_str());
        GSList* files = g_slist_append(nullptr, file);
        GdkFileList* list = gdk_file_list_new_from_list(files);
        g_slist_free(files);
        g_object_unref(file);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, GDK_TYPE_FILE_LIST);
        // Hands the list over to the value, and g_value_unset frees it after the handlers have
        // run.
        g_value_take_boxed(&value, list);
        gboolean handled = FALSE;
        g_signal_emit_by_name(target, "drop", &value, 10.0, 10.0, &handled);
        g_value_unset(&value);
    });
}

// Calls the window's key handling directly, without modifiers, after moving the focus. An id with
// no control leaves the focus where it was.
void pressKey(GtkDialogWindow& window, int focusId, guint key) {
    act([&window, focusId, key] {
        if (GtkWidget* widget = window.widget(focusId)) gtk_widget_grab_focus(widget);
        (void)window.keyPressed(key, static_cast<GdkModifierType>(0));
    });
}

std::string textOf(GtkDialogWindow& window, int id) {
    return window.itemText(id);
}

bool isEnabled(GtkDialogWindow& window, int id) {
    return callOnMainThread([&] {
        GtkWidget* widget = window.widget(id);
        // Takes the parents into account: a control inside a disabled box counts as disabled.
        return widget != nullptr && gtk_widget_is_sensitive(widget);
    });
}

bool isShown(GtkDialogWindow& window, int id) {
    return callOnMainThread([&] {
        GtkWidget* widget = window.widget(id);
        return widget != nullptr && gtk_widget_is_visible(widget);
    });
}

bool isChecked(GtkDialogWindow& window, int id) {
    return window.isItemChecked(id);
}

// A null pointer counts as not shown, and destroyed is asked before the top-level window is used.
bool windowShown(GtkDialogWindow* window) {
    return callOnMainThread([&] {
        return window != nullptr && !window->destroyed() && window->topLevel() != nullptr &&
               gtk_widget_get_visible(GTK_WIDGET(window->topLevel()));
    });
}

GtkWindow* ownerOf(GtkDialogWindow& window) {
    return callOnMainThread([&]() -> GtkWindow* {
        return window.topLevel() == nullptr ? nullptr
                                            : gtk_window_get_transient_for(window.topLevel());
    });
}

void screenshot(GtkWindow* window, const std::string& name) {
    const char* folder = std::getenv("ZARN_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0' || window == nullptr) return;
    // Two frames' time for the last changes to be laid out and drawn.
    std::this_thread::sleep_for(300ms);
    runOnMainThread([&] {
        GtkWidget* widget = GTK_WIDGET(window);
        const int width = gtk_widget_get_width(widget);
        const int height = gtk_widget_get_height(widget);
        const int scale = gtk_widget_get_scale_factor(widget);
        GtkNative* native = gtk_widget_get_native(widget);
        GskRenderer* renderer = native == nullptr ? nullptr : gtk_native_get_renderer(native);
        if (width <= 0 || height <= 0 || renderer == nullptr) return;
        GdkPaintable* paintable = gtk_widget_paintable_new(widget);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        // Draws in device pixels: a 400 by 300 window at scale 2 gives an 800 by 600 picture with
        // "-2x" in its name.
        gtk_snapshot_scale(snapshot, static_cast<float>(scale), static_cast<float>(scale));
        gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        g_object_unref(paintable);
        if (node == nullptr) return;
        const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width * scale),
                                                          static_cast<float>(height * scale));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
        gsk_render_node_unref(node);
        const std::string file =
            std::string(folder) + "/" + name + (scale > 1 ? "-2x" : "") + ".png";
        gdk_texture_save_to_png(texture, file.c_str());
        g_object_unref(texture);
    });
}

}  // namespace zarn::ui::gtk::testing
