/*
 * Lets a test work GTK controls with real X input: widget positions are read on the GTK main
 * thread, turned into screen pixels and handed to RealInput. typeInto() builds on clickControl(),
 * which builds on screenCentre(), and that on the window's X id. The waiting and sleeping happen
 * on the calling thread, so the main loop stays free to handle the input. A window without an X11
 * surface yields 0, false or an empty string.
 */
#include "gtk/gtk_real_input.h"

#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_test_helpers.h"

namespace zarn::ui::gtk::testing {

using namespace std::chrono_literals;
using zarn::testing::RealInput;

// RealInput::activate() and origin() refuse the id 0, so callers can pass the result on unchecked.
unsigned long xidOf(GtkWindow* window) {
    return callOnMainThread([&]() -> unsigned long {
        if (window == nullptr) return 0;
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return 0;
        return gdk_x11_surface_get_xid(surface);
    });
}

// Two waits in a row: the server may report the focus before GTK has handled the event, so the
// window must also count as active for the toolkit, within 5 seconds.
bool activate(RealInput& input, GtkWindow* window) {
    const bool active = input.activate(xidOf(window));
    return active && waitFor([&] { return gtk_window_is_active(window) != FALSE; }, 5s);
}

// Goes from widget to window to surface to screen. A centre at (70, 55) in the window with a
// surface shift of (10, 10) is (80, 65); at scale 2 that is (160, 130), and with the surface at
// (300, 200) the result is (460, 330). On failure x and y are left alone.
bool screenCentre(RealInput& input, GtkWidget* widget, int& x, int& y) {
    struct Where {
        unsigned long xid = 0;
        double x = 0;
        double y = 0;
        int scale = 1;
    };
    // Everything needed is copied out as plain numbers, so no GTK object is touched for the rest
    // of the calculation.
    const Where where = callOnMainThread([&] {
        Where found;
        GtkNative* native = widget == nullptr ? nullptr : gtk_widget_get_native(widget);
        if (native == nullptr) return found;
        const graphene_point_t centre =
            GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                static_cast<float>(gtk_widget_get_height(widget)) / 2);
        graphene_point_t inNative;
        if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &centre, &inNative)) return found;
        // The surface may be larger than the window (the shadow of a window drawn by
        // the toolkit itself).
        double shiftX = 0;
        double shiftY = 0;
        gtk_native_get_surface_transform(native, &shiftX, &shiftY);
        GdkSurface* surface = gtk_native_get_surface(native);
        if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return found;
        found.xid = gdk_x11_surface_get_xid(surface);
        found.x = inNative.x + shiftX;
        found.y = inNative.y + shiftY;
        found.scale = gdk_surface_get_scale_factor(surface);
        return found;
    });
    int left = 0;
    int top = 0;
    if (where.xid == 0 || !input.origin(where.xid, left, top)) return false;
    // GTK measures in logical units and X in device pixels, so the offset is scaled before the
    // origin, already in pixels, is added.
    x = left + static_cast<int>(where.x * where.scale);
    y = top + static_cast<int>(where.y * where.scale);
    return true;
}

// Under load the toolkit may not yet have laid out a page just shown, or the window
// manager may still be placing the window: the click waits until the control is drawn and
// stands still, or it lands beside the control and is lost.
bool clickControl(RealInput& input, GtkDialogWindow& window, int id) {
    GtkWidget* widget = window.widget(id);
    if (widget == nullptr) return false;
    const bool drawn = waitFor(
        [&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0; }, 10s);
    if (!drawn) return false;
    GtkWindow* top = callOnMainThread([&]() -> GtkWindow* {
        GtkRoot* root = gtk_widget_get_root(widget);
        return root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    });
    int x = 0;
    int y = 0;
    bool still = false;
    // Two readings in a row must agree. The first never counts, as it has only the initial zeros
    // to compare with. Each try spends at least 60 ms in settle(), so a control that keeps moving
    // is given up after 6 seconds or more.
    for (int tries = 0; tries < 100 && !still; ++tries) {
        settle(top);
        int nextX = 0;
        int nextY = 0;
        if (!screenCentre(input, widget, nextX, nextY)) return false;
        still = tries > 0 && nextX == x && nextY == y;
        x = nextX;
        y = nextY;
    }
    return still && input.click(x, y);
}

bool typeInto(RealInput& input, GtkDialogWindow& window, int id, const std::string& text) {
    // The window manager may still be placing the window when the first click comes: the
    // place is looked up again for every try.
    bool focused = false;
    for (int tries = 0; tries < 5 && !focused; ++tries) {
        if (!clickControl(input, window, id)) return false;
        focused = waitFor([&] { return focusedId(window) == id; }, 2s);
    }
    // Keys go to whatever has the focus, so typing without it would change some other control.
    if (!focused) return false;
    // Selects and deletes the old content, so the text replaces it and is not added to it.
    if (!input.key("ctrl+a") || !input.key("BackSpace")) return false;
    return input.type(text);
}

// The focus often sits on an inner widget, such as the text part of an entry, so a control also
// counts when it is an ancestor of the focused widget. The first match in the table's order wins;
// without one the result is kNoId.
int focusedId(GtkDialogWindow& window) {
    return callOnMainThread([&]() -> int {
        GtkWindow* top = window.topLevel();
        // Without a top level of its own, the window's content is looked up in the GTK window that
        // holds it.
        if (top == nullptr) top = GTK_WINDOW(gtk_widget_get_root(window.content()));
        GtkWidget* focus = top == nullptr ? nullptr : gtk_root_get_focus(GTK_ROOT(top));
        for (const Control& control : window.table().controls) {
            GtkWidget* widget = window.widget(control.id);
            if (widget != nullptr && focus != nullptr &&
                (focus == widget || gtk_widget_is_ancestor(focus, widget))) {
                return control.id;
            }
        }
        return kNoId;
    });
}

bool focusShown(GtkWindow* window) {
    return callOnMainThread([&] { return gtk_window_get_focus_visible(window) != FALSE; });
}

// All four values are in device pixels: the size is scaled here and the origin comes from the X
// server. Width and height are set even when the origin cannot be found and the result is false.
bool screenRect(RealInput& input, GtkWindow* window, ScreenRect& rect) {
    const auto size = callOnMainThread([&] {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
        return std::pair{gtk_widget_get_width(GTK_WIDGET(window)) * scale,
                         gtk_widget_get_height(GTK_WIDGET(window)) * scale};
    });
    rect.width = size.first;
    rect.height = size.second;
    return input.origin(xidOf(window), rect.x, rect.y);
}

// Moves the window through GTK's own X connection, then polls up to 250 times, 20 ms apart, so
// about 5 seconds. Being less than 100 pixels off on both axes is enough, which leaves room for
// the frame.
bool moveWindow(RealInput& input, GtkWindow* window, int x, int y) {
    runOnMainThread([&] {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
        Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        XMoveWindow(display, gdk_x11_surface_get_xid(surface), x, y);
        // Without the flush the request could stay in Xlib's buffer while the loop below waits for
        // its effect.
        XFlush(display);
    });
    // The window manager places its frame there; the window itself stands a little lower
    // and to the right, inside the frame.
    ScreenRect rect;
    for (int tries = 0; tries < 250; ++tries) {
        if (screenRect(input, window, rect) && std::abs(rect.x - x) < 100 &&
            std::abs(rect.y - y) < 100) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Joins the two parts of WM_CLASS with a dot: "zarn" and "Zarn" give "zarn.Zarn". Empty when the
// window has no X11 surface or no such property.
std::string windowClass(GtkWindow* window) {
    return callOnMainThread([&]() -> std::string {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return {};
        Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        XClassHint hint{};
        if (XGetClassHint(display, gdk_x11_surface_get_xid(surface), &hint) == 0) return {};
        std::string result = std::string(hint.res_name != nullptr ? hint.res_name : "") + "." +
                             (hint.res_class != nullptr ? hint.res_class : "");
        // XGetClassHint allocates both strings and leaves them to the caller to free, after they
        // have been copied into the result.
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
        return result;
    });
}

// The sync makes sure that the server has handled the toolkit's requests so far. A null window
// skips it and still gets the two turns of the loop.
void settle(GtkWindow* window) {
    runOnMainThread([&] {
        if (window != nullptr) gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window)));
    });
    // The events now wait in the toolkit's queue; two turns of the loop take them.
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(30ms);
        runOnMainThread([] {});
    }
}

}  // namespace zarn::ui::gtk::testing
