#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/main_window_host.h"

namespace zarn::ui::headless {

// An open-file dialog or folder browser as it was asked for.
struct ShellRequest {
    std::string initialPath;
    std::vector<std::pair<std::string, std::string>> filters;
    std::string title;
};

// The common dialogs, menu and message loop of the main window, in memory. A test queues
// what the user picks in the next open-file dialog or folder browser (nothing = Cancel,
// also when nothing is queued) and reads back what was asked.
class HeadlessShell final : public MainWindowHost {
public:
    void queueOpenFile(std::optional<std::string> path);
    void queueFolder(std::optional<std::string> path);

    [[nodiscard]] std::optional<std::string> chooseFileToOpen(
        Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) override;
    [[nodiscard]] std::optional<std::string> browseForFolder(Window& owner,
                                                             std::string_view title) override;
    void showAbout(Window& owner) override;
    void resetSystemMenu(Window& owner, int command, std::string_view text) override;
    void setButtonIcon(Window& owner, int id, int iconId) override;
    void createTooltipWindow(Window& owner) override;
    void quit() override;

    [[nodiscard]] std::vector<ShellRequest> openFileRequests() const;
    [[nodiscard]] std::vector<ShellRequest> folderRequests() const;
    [[nodiscard]] unsigned aboutShown() const;
    // The appended system-menu items: command and text.
    [[nodiscard]] std::vector<std::pair<int, std::string>> systemMenu() const;
    [[nodiscard]] std::optional<std::pair<int, int>> buttonIcon() const;
    [[nodiscard]] bool quitPosted() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<std::string>> openFiles_;
    std::deque<std::optional<std::string>> folders_;
    std::vector<ShellRequest> openFileRequests_;
    std::vector<ShellRequest> folderRequests_;
    unsigned about_ = 0;
    std::vector<std::pair<int, std::string>> systemMenu_;
    std::optional<std::pair<int, int>> buttonIcon_;
    bool quit_ = false;
};

}  // namespace zarn::ui::headless
