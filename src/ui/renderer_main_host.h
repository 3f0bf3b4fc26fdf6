#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/main_window_host.h"

namespace zarn::ui {

// The system dialogs, menu and loop end of the main window for the renderer this program
// is built with. GTK and Win32 are never built together, so the class is declared once
// here and implemented by the renderer's folder (gtk/gtk_main_host.cpp,
// win32/win32_main_host.cpp). The about dialog and the end of the loop are what the
// renderer's process side hands in: how it runs a modal dialog, and which loop it runs.
class RendererMainWindowHost final : public MainWindowHost {
public:
    RendererMainWindowHost(std::function<void(Window&)> showAbout, std::function<void()> endLoop)
        : showAbout_(std::move(showAbout)), endLoop_(std::move(endLoop)) {}

    [[nodiscard]] std::optional<std::string> chooseFileToOpen(
        Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) override;
    [[nodiscard]] std::optional<std::string> browseForFolder(Window& owner,
                                                             std::string_view title) override;
    void showAbout(Window& owner) override {
        if (showAbout_) showAbout_(owner);
    }
    void resetSystemMenu(Window& owner, int command, std::string_view text) override;
    void setButtonIcon(Window& owner, int id, int iconId) override;
    void createTooltipWindow(Window& owner) override;
    void quit() override {
        if (endLoop_) endLoop_();
    }

private:
    std::function<void(Window&)> showAbout_;
    std::function<void()> endLoop_;
};

}  // namespace zarn::ui
