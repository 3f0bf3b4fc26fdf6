#pragma once

#include <memory>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/program_ui.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_modal_dialogs.h"

namespace zarn::ui::win32 {

// The Win32 user interface of the program: common controls, the notice dialog for every
// message (also in a batch run, where notices have no owner), the window class "Zarn" and
// the main window with its message loop. One per process, made on the main thread.
class Win32Ui final : public ProgramUi {
public:
    explicit Win32Ui(HINSTANCE instance);
    ~Win32Ui() override;
    Win32Ui(const Win32Ui&) = delete;
    Win32Ui& operator=(const Win32Ui&) = delete;

    // Notices shown through the notice dialog, on the thread that raises them.
    [[nodiscard]] Notices& notices() override { return unowned_; }

    // Creates the main window from its table, shows it, and runs the message loop until
    // the window is gone. False when the window could not be made; the caller then ends
    // the process instead of waiting for messages that never come.
    [[nodiscard]] bool runMainWindow(JobContext context, const Folders& folders,
                                     ArgumentReader arguments,
                                     WizardRunner* wizard = nullptr) override;
    [[nodiscard]] std::unique_ptr<WizardRunner> makeWizard(JobContext context,
                                                           const Folders& folders,
                                                           ArgumentReader arguments) override;

private:
    HINSTANCE instance_;
    Win32ModalDialogs dialogs_;
    DialogNotices notices_;
    OwnedNotices unowned_{notices_, nullptr};
    bool oleStarted_ = false;
};

// The system's name and version, for support requests.
[[nodiscard]] std::string operatingSystemName();

// The class name of the main window, as its template names it.
inline constexpr const char* kMainWindowClass = "Zarn";

}  // namespace zarn::ui::win32
