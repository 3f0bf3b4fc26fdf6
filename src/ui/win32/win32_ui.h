#pragma once

#include <memory>
#include <string>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/main_window.h"
#include "ui/renderer_ui.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_window.h"

namespace zarn::ui::win32 {

// The Win32 user interface of the program: common controls, the notice dialog for every
// message (also in a batch run, where notices have no owner), the window class "Zarn" and
// the main window with its message loop. One per process, made on the main thread.
class Win32Ui final : public RendererUi {
public:
    explicit Win32Ui(HINSTANCE instance);
    ~Win32Ui() override;
    Win32Ui(const Win32Ui&) = delete;
    Win32Ui& operator=(const Win32Ui&) = delete;

    [[nodiscard]] std::unique_ptr<WizardRunner> makeWizard(JobContext context,
                                                           const Folders& folders,
                                                           ArgumentReader arguments) override;

private:
    [[nodiscard]] DialogWindow* makeMainWindow() override;
    void runMainLoop(MainWindow& main, Platform& platform) override;
    void endMainLoop() override;
    [[nodiscard]] std::string systemName() const override;

    HINSTANCE instance_;
    bool oleStarted_ = false;
    std::unique_ptr<Win32Window> main_;
};

// The system's name and version, for support requests.
[[nodiscard]] std::string operatingSystemName();

// The class name of the main window, as its template names it.
inline constexpr const char* kMainWindowClass = "Zarn";

}  // namespace zarn::ui::win32
