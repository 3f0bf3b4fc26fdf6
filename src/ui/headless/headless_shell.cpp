/*
 * Stands in for the shell services of a main window: each request is recorded, and the two
 * choosers are answered from queues filled beforehand. Answers are used first in, first out, with
 * a separate queue for files and for folders. All of this state is guarded by mutex_, and the
 * readers return copies.
 */
#include "ui/headless/headless_shell.h"

#include "ui/headless/headless_window.h"

namespace zarn::ui::headless {

void HeadlessShell::queueOpenFile(std::optional<std::string> path) {
    const std::lock_guard lock(mutex_);
    openFiles_.push_back(std::move(path));
}

void HeadlessShell::queueFolder(std::optional<std::string> path) {
    const std::lock_guard lock(mutex_);
    folders_.push_back(std::move(path));
}

std::optional<std::string> HeadlessShell::chooseFileToOpen(Window& owner,
                                                           std::string_view initialPath,
                                                           std::span<const FileFilter> filters) {
    (void)owner;
    const std::lock_guard lock(mutex_);
    // The views are copied into strings because the record outlives the call.
    ShellRequest request{std::string(initialPath), {}, {}};
    for (const FileFilter& filter : filters) {
        request.filters.emplace_back(std::string(filter.name), std::string(filter.pattern));
    }
    openFileRequests_.push_back(std::move(request));
    // The request is recorded even when no answer is queued. The caller cannot tell an empty queue
    // from a queued nullopt; both mean Cancel.
    if (openFiles_.empty()) return std::nullopt;
    std::optional<std::string> path = std::move(openFiles_.front());
    openFiles_.pop_front();
    return path;
}

std::optional<std::string> HeadlessShell::browseForFolder(Window& owner, std::string_view title) {
    (void)owner;
    const std::lock_guard lock(mutex_);
    // A folder request carries only a title; its path and filters stay empty.
    folderRequests_.push_back(ShellRequest{{}, {}, std::string(title)});
    if (folders_.empty()) return std::nullopt;
    std::optional<std::string> path = std::move(folders_.front());
    folders_.pop_front();
    return path;
}

void HeadlessShell::showAbout(Window& owner) {
    (void)owner;
    const std::lock_guard lock(mutex_);
    ++about_;
}

void HeadlessShell::resetSystemMenu(Window& owner, int command, std::string_view text) {
    (void)owner;
    const std::lock_guard lock(mutex_);
    // Each reset drops the earlier items, so the menu holds just the latest one.
    systemMenu_.clear();
    systemMenu_.emplace_back(command, std::string(text));
}

void HeadlessShell::setButtonIcon(Window& owner, int id, int iconId) {
    (void)owner;
    const std::lock_guard lock(mutex_);
    // Only the last icon is kept, together with the id of its button.
    buttonIcon_ = std::pair{id, iconId};
}

void HeadlessShell::createTooltipWindow(Window& owner) {
    // Passed on to the window, which does its own locking, so mutex_ is not taken. An owner of
    // another type is ignored.
    if (auto* window = dynamic_cast<HeadlessWindow*>(&owner)) window->createTooltipWindow();
}

void HeadlessShell::quit() {
    const std::lock_guard lock(mutex_);
    // Only a flag for quitPosted(); nothing is stopped here.
    quit_ = true;
}

std::vector<ShellRequest> HeadlessShell::openFileRequests() const {
    const std::lock_guard lock(mutex_);
    return openFileRequests_;
}

std::vector<ShellRequest> HeadlessShell::folderRequests() const {
    const std::lock_guard lock(mutex_);
    return folderRequests_;
}

unsigned HeadlessShell::aboutShown() const {
    const std::lock_guard lock(mutex_);
    return about_;
}

std::vector<std::pair<int, std::string>> HeadlessShell::systemMenu() const {
    const std::lock_guard lock(mutex_);
    return systemMenu_;
}

std::optional<std::pair<int, int>> HeadlessShell::buttonIcon() const {
    const std::lock_guard lock(mutex_);
    return buttonIcon_;
}

bool HeadlessShell::quitPosted() const {
    const std::lock_guard lock(mutex_);
    return quit_;
}

}  // namespace zarn::ui::headless
