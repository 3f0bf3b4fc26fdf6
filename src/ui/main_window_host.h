#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/window.h"

namespace zarn::ui {

// One entry of an open-file dialog's filter list.
struct FileFilter {
    std::string_view name;
    std::string_view pattern;
};

// What the main window needs of its renderer beyond the window operations: the system's
// common dialogs, its menu and the end of the message loop.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The open-file dialog, owned by owner, starting with initialPath in its name box and
    // the first filter selected. The path the user confirmed, or nothing on cancel.
    [[nodiscard]] virtual std::optional<std::string> chooseFileToOpen(
        Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) = 0;
    // The folder browser with the given title; the chosen folder, or nothing on cancel.
    [[nodiscard]] virtual std::optional<std::string> browseForFolder(Window& owner,
                                                                     std::string_view title) = 0;
    // The about dialog, modal, owned by owner.
    virtual void showAbout(Window& owner) = 0;
    // Puts the system menu back to its default and appends a separator and the item.
    virtual void resetSystemMenu(Window& owner, int command, std::string_view text) = 0;
    // Shows the icon beside the button's caption.
    virtual void setButtonIcon(Window& owner, int id, int iconId) = 0;
    // Makes the tooltip window; tooltips set before this have no effect.
    virtual void createTooltipWindow(Window& owner) = 0;
    // Ends the message loop once the window is gone.
    virtual void quit() = 0;
};

class MainWindow;

// Runs the wizard to its end for the main window. It starts the job the wizard arms.
class WizardRunner {
public:
    virtual ~WizardRunner() = default;
    virtual void runWizard(MainWindow& window) = 0;
};

}  // namespace zarn::ui
