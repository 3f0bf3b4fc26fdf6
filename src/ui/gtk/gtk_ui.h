#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/gtk/gtk_window.h"
#include "ui/main_window.h"
#include "ui/renderer_ui.h"

namespace zarn::ui::gtk {

// The GTK user interface of the program: the notice dialog for every message, and the
// main window with its main loop. One per process, made on the thread GTK was started on.
class GtkUi final : public RendererUi {
public:
    GtkUi();
    ~GtkUi() override;
    GtkUi(const GtkUi&) = delete;
    GtkUi& operator=(const GtkUi&) = delete;

    [[nodiscard]] std::unique_ptr<WizardRunner> makeWizard(JobContext context,
                                                           const Folders& folders,
                                                           ArgumentReader arguments) override;

    // The main window of the last run; it stays (without widgets) as long as this object,
    // so that a worker still holding it after the window closed finds nothing to touch.
    [[nodiscard]] GtkDialogWindow* mainWindow() const { return main_.get(); }

private:
    [[nodiscard]] DialogWindow* makeMainWindow() override;
    void runMainLoop(MainWindow& main, Platform& platform) override;
    void endMainLoop() override;
    [[nodiscard]] std::string systemName() const override;

    GMainLoop* loop_;
    std::unique_ptr<GtkDialogWindow> main_;
};

// Starts GTK on this thread; false when it cannot open the display.
[[nodiscard]] bool startGtk();

// The system's name and version, for support requests.
[[nodiscard]] std::string operatingSystemName();

}  // namespace zarn::ui::gtk
