#pragma once

#include <memory>
#include <string>

#include "engine/job_context.h"
#include "engine/notices.h"
#include "persist/folders.h"
#include "platform/platform.h"
#include "ui/dialog_window.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/program_ui.h"
#include "ui/window_notices.h"

namespace zarn::ui {

// What the two renderers' program windows have in common: the notice dialog over the
// renderer's modal dialogs (for a batch run's notices, which have no owner, as for the
// main window's), and the main window's logic bound to the renderer's window, the
// system dialogs and the end of the loop. A renderer adds only how its toolkit makes the
// main window, runs its loop and ends it.
class RendererUi : public ProgramUi {
public:
    ~RendererUi() override = default;
    RendererUi(const RendererUi&) = delete;
    RendererUi& operator=(const RendererUi&) = delete;

    [[nodiscard]] Notices& notices() final { return unowned_; }

    // Makes the main window from its table, binds its logic, and runs the loop until the
    // window is gone. False when the window could not be made; the caller then ends the
    // process instead of waiting for events that never come.
    [[nodiscard]] bool runMainWindow(JobContext context, const Folders& folders,
                                     ArgumentReader arguments, WizardRunner* wizard) final;

protected:
    explicit RendererUi(std::unique_ptr<ModalDialogs> dialogs);

    // The main window made from its table, not shown yet; null when it could not be made.
    [[nodiscard]] virtual DialogWindow* makeMainWindow() = 0;
    // Hands the window's events to its logic, creates the logic (`onCreate`), shows the
    // window and runs the loop until the window is gone. `platform` brings the paths that
    // later starts hand over.
    virtual void runMainLoop(MainWindow& main, Platform& platform) = 0;
    // Ends the loop `runMainLoop` runs; the main window's Cancel and close come here.
    virtual void endMainLoop() = 0;
    // The system's name and version, for the about dialog.
    [[nodiscard]] virtual std::string systemName() const = 0;

private:
    std::unique_ptr<ModalDialogs> dialogs_;
    DialogNotices notices_;
    OwnedNotices unowned_{notices_, nullptr};
};

}  // namespace zarn::ui
