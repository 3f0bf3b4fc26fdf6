/*
 * Asks an X11 window manager to keep a window above the others. The wish is stored as data on the
 * window itself, so that a "map" handler can send it whenever the window comes on screen, while a
 * window already mapped is asked at once. Where the display is not X11, nothing is stored or sent.
 */
#include "ui/gtk/gtk_keep_above.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace zarn::ui::gtk {

namespace {

constexpr const char* kWantedKey = "zarn-keep-above";

#ifdef GDK_WINDOWING_X11
// The request of the window-manager conventions: a client message to the root window,
// which the window manager answers by changing the window's state.
void sendAboveRequest(GtkWindow* window, bool above) {
    // A window has no surface until it is realized, and there is then no X window id to name in
    // the request.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
    GdkDisplay* display = gdk_surface_get_display(surface);
    ::Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.window = gdk_x11_surface_get_xid(surface);
    message.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    message.format = 32;
    message.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    message.data.l[1] =
        static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE"));
    message.data.l[2] = 0;
    message.data.l[3] = 1;  // a request from an application
    // The event goes to the root window with the substructure masks because the window manager
    // listens there; sent to the window itself it would not reach it.
    XSendEvent(xdisplay, gdk_x11_display_get_xrootwindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask,
               reinterpret_cast<XEvent*>(&message));
    XFlush(xdisplay);
}

void onMapped(GtkWidget* widget, gpointer) {
    const bool above = g_object_get_data(G_OBJECT(widget), kWantedKey) != nullptr;
    sendAboveRequest(GTK_WINDOW(widget), above);
}
#endif

}  // namespace

bool canKeepAbove(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display =
        widget != nullptr ? gtk_widget_get_display(widget) : gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
    (void)widget;
    return false;
#endif
}

void setKeepAbove(GtkWindow* window, bool above) {
#ifdef GDK_WINDOWING_X11
    if (!canKeepAbove(GTK_WIDGET(window))) return;
    // Any non-null value means wanted; storing null removes the key, which onMapped then reads as
    // a request to remove the state.
    g_object_set_data(G_OBJECT(window), kWantedKey, above ? GINT_TO_POINTER(1) : nullptr);
    // The second key keeps the handler connected once, however often the wish changes; without it
    // each call would add another request per mapping.
    if (g_object_get_data(G_OBJECT(window), "zarn-keep-above-hooked") == nullptr) {
        g_object_set_data(G_OBJECT(window), "zarn-keep-above-hooked", GINT_TO_POINTER(1));
        g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr);
    }
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) sendAboveRequest(window, above);
#else
    (void)window;
    (void)above;
#endif
}

}  // namespace zarn::ui::gtk
