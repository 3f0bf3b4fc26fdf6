#pragma once

#include <span>
#include <string>
#include <vector>

#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// The one message dispatcher of the program's windows: the main window, the modal
// dialogs and the wizard's pages each derive from it. Its static procedures store the
// object in the window's user data when the window is made (or when attach is called),
// and from then on translate each message into one of the handlers below. A handler that
// is not overridden leaves the message to the system's default processing.
class DialogBase {
public:
    virtual ~DialogBase() = default;

    // A dialog procedure for DialogBoxIndirectParamA and CreateDialogIndirectParamA,
    // whose creation parameter is the DialogBase.
    static INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    // The dialog procedure of a property-sheet page whose PROPSHEETPAGEA lParam is the
    // DialogBase.
    static INT_PTR CALLBACK pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window procedure of a window class whose windows the dialog manager makes
    // from a template (the class gives the dialog's extra bytes); the object is attached
    // once the window exists. What the object leaves goes to the default dialog
    // processing, which gives the window the dialog keyboard (Tab moves the focus) and
    // keeps the focus across deactivation.
    static LRESULT CALLBACK classProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Binds this object to a window made without a creation parameter.
    void attach(HWND window);
    [[nodiscard]] HWND handle() const { return window_; }

protected:
    virtual void onInit() {}
    virtual void onCommand(int id) { (void)id; }
    virtual void onTimer(int timerId) { (void)timerId; }
    virtual void onFilesDropped(std::span<const std::string> paths) { (void)paths; }
    // The trackbar moved; true when handled.
    virtual bool onHorizontalScroll() { return false; }
    // A system-menu command; true when handled.
    virtual bool onSystemCommand(int command) {
        (void)command;
        return false;
    }
    // A notification from a child or the sheet; true when handled, with its answer.
    virtual bool onNotify(const NMHDR& header, LRESULT& answer) {
        (void)header;
        (void)answer;
        return false;
    }
    // A close from the frame; true when handled. A dialog's default turns it into the
    // Cancel command.
    virtual bool onClose() { return false; }
    // The session ends (WM_ENDSESSION); the process ends once this returns.
    virtual void onSessionEnd() {}
    // Data another process sent (WM_COPYDATA), valid only until this returns; the
    // answer goes back to the sender. 0 when not understood.
    virtual LRESULT onCopyData(const COPYDATASTRUCT& data) {
        (void)data;
        return 0;
    }
    // The window is being destroyed; the object no longer receives messages.
    virtual void onDestroy() {}

private:
    [[nodiscard]] static DialogBase* attached(HWND window);
    // True when the message was handled; answer is then its result.
    [[nodiscard]] bool dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);

    HWND window_ = nullptr;
};

// The paths of a drop, in the order given; the drop's memory is released.
[[nodiscard]] std::vector<std::string> takeDroppedPaths(HDROP drop);

}  // namespace zarn::ui::win32
