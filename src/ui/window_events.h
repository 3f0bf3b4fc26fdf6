#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/process_memory.h"

namespace zarn::ui {

// The events a top-level window's logic receives from its renderer, already translated
// from the toolkit's messages.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void onCreate() {}
    // Every notification of a control, keyed on its id alone.
    virtual void onCommand(int id) = 0;
    virtual void onTimer(int timerId) = 0;
    virtual void onFilesDropped(std::span<const std::string> paths) { (void)paths; }
    // The trackbar moved; true when the logic handled it.
    virtual bool onHorizontalScroll() { return false; }
    // A system-menu command; false leaves it to the default processing.
    virtual bool onSystemCommand(int command) {
        (void)command;
        return false;
    }
    // The window's close box (WM_CLOSE, GTK's close request): true when the logic took
    // it and the window stays for now, false to let it close at once.
    virtual bool onCloseRequest() { return false; }
    // The session is ending (WM_ENDSESSION): the system ends the process once this
    // returns, so whatever must be done before is done here.
    virtual void onSessionEnd() {}
    // A later start of the program handed over a path to load (empty: it asks the window
    // to come to the front). The answer goes back to that start at once; what the window
    // does with the path it does afterwards.
    virtual HandOverReply onHandOver(std::string_view path) {
        (void)path;
        return HandOverReply::NoAnswer;
    }
    virtual void onDestroy() {}
};

}  // namespace zarn::ui
