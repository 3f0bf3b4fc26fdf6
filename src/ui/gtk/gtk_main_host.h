#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "ui/main_window_host.h"

namespace zarn::ui::gtk {

// The system dialogs, context menu and main loop end of the GTK main window. The file
// choosers are the native ones, so that a sandboxed program gets the desktop's portal.
class GtkMainWindowHost final : public MainWindowHost {
public:
    GtkMainWindowHost(GMainLoop* loop, std::function<void(Window&)> showAbout)
        : loop_(loop), showAbout_(std::move(showAbout)) {}

    [[nodiscard]] std::optional<std::string> chooseFileToOpen(
        Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) override;
    [[nodiscard]] std::optional<std::string> browseForFolder(Window& owner,
                                                             std::string_view title) override;
    void showAbout(Window& owner) override;
    void resetSystemMenu(Window& owner, int command, std::string_view text) override;
    void setButtonIcon(Window& owner, int id, int iconId) override;
    void createTooltipWindow(Window& owner) override { (void)owner; }
    void quit() override;

private:
    GMainLoop* loop_;
    std::function<void(Window&)> showAbout_;
};

}  // namespace zarn::ui::gtk
