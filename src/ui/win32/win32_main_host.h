/*
 * Declares the Win32 implementation of the MainWindowHost interface, through which the main
 * window's logic asks for system services without naming Win32 types. The constructor only stores
 * the module instance and a callback; the requests arrive later through the overrides, which are
 * given the window they act for.
 */
#pragma once

#include <functional>

#include "ui/main_window_host.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// The common dialogs, system menu, tooltips and message loop end of the Win32 main window.
class Win32MainWindowHost final : public MainWindowHost {
public:
    Win32MainWindowHost(HINSTANCE instance, std::function<void(Window&)> showAbout)
        : instance_(instance), showAbout_(std::move(showAbout)) {}

    [[nodiscard]] std::optional<std::string> chooseFileToOpen(
        Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) override;
    [[nodiscard]] std::optional<std::string> browseForFolder(Window& owner,
                                                             std::string_view title) override;
    void showAbout(Window& owner) override;
    void resetSystemMenu(Window& owner, int command, std::string_view text) override;
    void setButtonIcon(Window& owner, int id, int iconId) override;
    void createTooltipWindow(Window& owner) override;
    void quit() override;

private:
    HINSTANCE instance_;
    // Supplied by the creator of the host, so this header needs no knowledge of the about dialog.
    // Whatever the callable captures must live as long as the host.
    std::function<void(Window&)> showAbout_;
};

}  // namespace zarn::ui::win32
