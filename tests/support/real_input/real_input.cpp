/*
 * Sends keys and clicks as XTEST events and finds, focuses, locates and closes windows with
 * ordinary Xlib requests, all over the one connection the constructor opens. type() and key() both
 * turn their text into keysyms and leave the pressing to sendKey(). Keys carry no target window:
 * the server gives them to whatever holds the focus, so activate() has to succeed before typing.
 * Only keys and clicks need XTEST; the window calls check for an open display alone.
 */
#include "support/real_input/real_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zarn::testing {

namespace {

using namespace std::chrono_literals;

// Separate bits, so that a chord can join them with |: ctrl and shift together are 1 | 2 = 3.
constexpr unsigned kCtrl = 1;
constexpr unsigned kShift = 2;
constexpr unsigned kAlt = 4;
constexpr unsigned kSuper = 8;

Display* dpy(void* display) {
    return static_cast<Display*>(display);
}

// A short pause between events: a toolkit that reads its input in batches still sees the
// keys in order, but a key held for no time at all can be taken for a repeat.
void pause() {
    std::this_thread::sleep_for(4ms);
}

// The cast to unsigned char matters where char is signed: a byte above 127 would otherwise widen
// to a huge keysym.
unsigned long keysymOf(char c) {
    switch (c) {
        case '\n':
            return XK_Return;
        case '\t':
            return XK_Tab;
        case '\b':
            return XK_BackSpace;
        default:
            // Printable ASCII keysyms are the characters' own codes.
            return static_cast<unsigned char>(c);
    }
}

// Prefers the UTF-8 title of _NET_WM_NAME and falls back to the older WM_NAME, which XFetchName
// reads, when the first is absent, of another type or empty. A window with neither gives an empty
// string.
std::string windowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in units of 32 bits, so 1024 reads at most 4096 bytes of the title;
    // count comes back in bytes, as the property's format is 8.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && type == utf8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// Searches depth first and compares each window before its children, so an outer window wins over
// an inner one of the same title. Depth 0 looks at the children of the root and depth 4 is the
// last one searched, which makes five levels below the root.
Window findByTitle(Display* display, Window under, std::string_view title, int depth) {
    if (depth > 4) return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    // The topmost first: the last children are stacked highest.
    for (unsigned i = count; i-- > 0 && found == 0;) {
        // A window that is not viewable is skipped with its whole subtree, since nothing below an
        // unmapped window can be on the screen.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (windowTitle(display, children[i]) == title) {
            found = children[i];
        } else {
            found = findByTitle(display, children[i], title, depth + 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A window manager that follows the EWMH standard puts this property, holding a single window id,
// on the root window.
bool hasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

void sendClientMessage(Display* display, Window to, Window about, Atom message, long first,
                       long second, long mask) {
    // Zeroed first, so the data fields not set below go out as 0. XSendEvent only queues the
    // message; both callers follow with XSync to push it out.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, to, False, mask, &event);
}

}  // namespace

// Failure is kept as state and not thrown: without a display, display_ stays null and the public
// calls that need it return false or 0.
RealInput::RealInput(const char* display) {
    Display* opened = XOpenDisplay(display);
    if (opened == nullptr) return;
    display_ = opened;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    xtest_ = XTestQueryExtension(opened, &event, &error, &major, &minor) != 0;
}

RealInput::~RealInput() {
    if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

// False keeps the events already queued on this connection instead of discarding them.
void RealInput::sync() {
    if (display_ != nullptr) XSync(dpy(display_), False);
}

// Presses the modifiers, then the key, and lets go in the opposite order. True means that the
// server has processed the events, not that a window acted on them.
bool RealInput::sendKey(unsigned long keysym, unsigned modifiers) {
    if (!available()) return false;
    Display* display = dpy(display_);
    // The code is 0 when no key of the current keyboard mapping carries the keysym, and then
    // nothing is pressed.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return false;
    // A character on the key's second level needs Shift, as the user would hold it.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != keysym &&
        XkbKeycodeToKeysym(display, code, 0, 1) == keysym) {
        // For 'A' the key's first level gives 'a' and its second 'A', so Shift is added; for 'a'
        // the first level already matches and the modifiers stay as they were.
        modifiers |= kShift;
    }
    std::vector<KeyCode> held;
    const std::pair<unsigned, KeySym> modifierKeys[] = {
        {kCtrl, XK_Control_L}, {kShift, XK_Shift_L}, {kAlt, XK_Alt_L}, {kSuper, XK_Super_L}};
    for (const auto& [bit, sym] : modifierKeys) {
        if ((modifiers & bit) == 0) continue;
        const KeyCode modifier = XKeysymToKeycode(display, sym);
        if (modifier == 0) return false;
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
        held.push_back(modifier);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Without this sync the press could wait in Xlib's buffer through the pause and reach the
    // server together with the release.
    XSync(display, False);
    pause();
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // The modifiers are released after the key, so they apply for as long as it is down.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
    pause();
    return true;
}

// Stops at the first character that cannot be sent; those before it have already been typed. An
// empty text sends nothing and returns true.
bool RealInput::type(std::string_view text) {
    for (const char c : text) {
        if (!sendKey(keysymOf(c), 0)) return false;
    }
    return true;
}

// Each round cuts one modifier off the front: "ctrl+shift+Tab" leaves "Tab" with modifiers 3. A
// '+' at the very end is taken as the key itself, so "ctrl++" is Ctrl with '+'. Modifier names
// must be lower case, and an unknown one fails before any key is pressed.
bool RealInput::key(std::string_view chord) {
    unsigned modifiers = 0;
    std::string_view rest = chord;
    for (std::size_t plus = rest.find('+');
         plus != std::string_view::npos && plus + 1 < rest.size(); plus = rest.find('+')) {
        const std::string_view name = rest.substr(0, plus);
        if (name == "ctrl" || name == "control") {
            modifiers |= kCtrl;
        } else if (name == "shift") {
            modifiers |= kShift;
        } else if (name == "alt") {
            modifiers |= kAlt;
        } else if (name == "super") {
            modifiers |= kSuper;
        } else {
            return false;
        }
        rest.remove_prefix(plus + 1);
    }
    const std::string name(rest);
    KeySym sym = XStringToKeysym(name.c_str());
    // XStringToKeysym knows names such as "plus" but not the character "+", so a single character
    // without a name goes through keysymOf().
    if (sym == NoSymbol && name.size() == 1) sym = keysymOf(name[0]);
    return sym != NoSymbol && sendKey(sym, modifiers);
}

bool RealInput::click(int x, int y, unsigned button) {
    if (!available()) return false;
    Display* display = dpy(display_);
    // Screen -1 stands for the screen the pointer is on already.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    // Gives the window under the pointer time to take in the motion before the button goes down.
    std::this_thread::sleep_for(30ms);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    pause();
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    pause();
    return true;
}

unsigned long RealInput::findWindow(std::string_view title) const {
    if (display_ == nullptr) return 0;
    Display* display = dpy(display_);
    return findByTitle(display, DefaultRootWindow(display), title, 0);
}

// Climbs from the focused window towards the root and succeeds on meeting the wanted window. It
// uses display_ unchecked, so the caller must have made sure that it is open, as activate() does.
bool RealInput::focusWithin(unsigned long window) const {
    Display* display = dpy(display_);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus may be on the window itself, on a child of it (Wine keeps one per
    // window), or on the window manager's frame around it.
    for (Window at = focus; at != 0 && at != PointerRoot;) {
        if (at == window) return true;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) break;
        // Only the parent is wanted, but Xlib allocates the list of children all the same.
        if (children != nullptr) XFree(children);
        if (at == root) break;
        at = parent;
    }
    return false;
}

// Asks again in every round, because a request made while the window is still being set up may
// come to nothing. A round polls 10 times at 20 ms, about 200 ms, and the time is checked only
// after it: even a limit of 0 gets one full round, and the call may run over by about that much.
bool RealInput::activate(unsigned long window, std::chrono::milliseconds limit) {
    if (display_ == nullptr || window == 0) return false;
    Display* display = dpy(display_);
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        // The message goes to the root window with the substructure masks because that is where a
        // window manager listens for such requests.
        if (hasWindowManager(display)) {
            // As a pager asks for it; the window manager raises and focuses the window.
            sendClientMessage(display, DefaultRootWindow(display), window,
                              XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 2, CurrentTime,
                              SubstructureRedirectMask | SubstructureNotifyMask);
        } else {
            XRaiseWindow(display, window);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        }
        XSync(display, False);
        for (int i = 0; i < 10; ++i) {
            if (focusWithin(window)) return true;
            std::this_thread::sleep_for(20ms);
        }
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Translates the window's own point (0, 0) into root coordinates, which counts in the window
// manager's frame and any other parents in between.
bool RealInput::origin(unsigned long window, int& x, int& y) const {
    if (display_ == nullptr || window == 0) return false;
    Display* display = dpy(display_);
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                                 &child) != 0;
}

// The message goes to the window itself, and with an empty event mask the server delivers it to
// the client that created the window. True says only that the request went out: the program may
// take its time or ask the user first.
bool RealInput::close(unsigned long window) {
    if (display_ == nullptr || window == 0) return false;
    Display* display = dpy(display_);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom remove = XInternAtom(display, "WM_DELETE_WINDOW", False);
    sendClientMessage(display, window, window, protocols, static_cast<long>(remove), CurrentTime,
                      NoEventMask);
    XSync(display, False);
    return true;
}

}  // namespace zarn::testing
