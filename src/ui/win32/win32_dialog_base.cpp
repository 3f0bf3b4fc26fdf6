#include "ui/win32/win32_dialog_base.h"

#include "ui/main_window.h"

namespace zarn::ui::win32 {

void DialogBase::attach(HWND window) {
    window_ = window;
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
}

DialogBase* DialogBase::attached(HWND window) {
    return reinterpret_cast<DialogBase*>(GetWindowLongPtrA(window, DWLP_USER));
}

bool DialogBase::dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    answer = 0;
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam));
            return true;
        case WM_TIMER:
            onTimer(static_cast<int>(wParam));
            return true;
        case WM_DROPFILES:
            onFilesDropped(takeDroppedPaths(reinterpret_cast<HDROP>(wParam)));
            return true;
        case WM_HSCROLL:
            return onHorizontalScroll();
        case WM_SYSCOMMAND:
            return onSystemCommand(static_cast<int>(wParam));
        case WM_NOTIFY:
            return onNotify(*reinterpret_cast<const NMHDR*>(lParam), answer);
        case WM_CLOSE:
            return onClose();
        case WM_COPYDATA:
            if (lParam == 0) return false;
            answer = onCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return answer != 0;
        case WM_ENDSESSION:
            if (wParam != FALSE) onSessionEnd();
            answer = 0;
            return true;
        case WM_DESTROY:
            // Messages sent while the window goes down find no object any more.
            SetWindowLongPtrA(window_, DWLP_USER, 0);
            onDestroy();
            // The system's processing of the destruction still runs.
            return false;
        default:
            return false;
    }
}

INT_PTR CALLBACK DialogBase::dialogProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* target = reinterpret_cast<DialogBase*>(lParam);
        if (target == nullptr) return TRUE;
        target->attach(window);
        target->onInit();
        return TRUE;
    }
    // Null before WM_INITDIALOG (WM_SETFONT arrives earlier) and after WM_DESTROY; such messages
    // get the default processing.
    DialogBase* target = attached(window);
    LRESULT answer = 0;
    if (target == nullptr || !target->dispatch(message, wParam, lParam, answer)) return FALSE;
    // A dialog procedure hands a notification's answer back through the window.
    if (message == WM_NOTIFY) SetWindowLongPtrA(window, DWLP_MSGRESULT, answer);
    return TRUE;
}

INT_PTR CALLBACK DialogBase::pageProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        // A page's lParam points to its PROPSHEETPAGEA, so the object is taken out of that first.
        return dialogProcedure(window, message, wParam, page == nullptr ? 0 : page->lParam);
    }
    return dialogProcedure(window, message, wParam, lParam);
}

LRESULT CALLBACK DialogBase::classProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    DialogBase* target = attached(window);
    LRESULT answer = 0;
    if (target != nullptr && target->dispatch(message, wParam, lParam, answer)) return answer;
    return DefDlgProcA(window, message, wParam, lParam);
}

std::vector<std::string> takeDroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        // DragQueryFileA reports lengths without the NUL but needs room for it: "C:\a.txt" gives
        // length 8, a buffer of 9 and got 8, and the resize then cuts the NUL off.
        std::string path(length + 1, '\0');
        const UINT got = DragQueryFileA(drop, i, path.data(), length + 1);
        path.resize(got);
        // The program's texts hold at most 599 characters.
        if (path.size() > kMaxFieldText) path.resize(kMaxFieldText);
        paths.push_back(std::move(path));
    }
    // The handle is invalid from here on, so the paths must have been copied before.
    DragFinish(drop);
    return paths;
}

}  // namespace zarn::ui::win32
