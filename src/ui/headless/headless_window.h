#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/control_table.h"
#include "ui/dialog_window.h"
#include "ui/window_events.h"

namespace zarn::ui::headless {

// A dialog held in memory, built from its control table. It behaves as the Win32 dialog
// manager does where the window logic depends on it:
//   - writing an edit field's text sends that field's command twice (the notifications
//     before and after the screen update), whoever writes it;
//   - a control gaining or losing the focus sends its command when it is an edit field
//     or a drop-down list;
//   - programmatic check and list selection send nothing, user clicks and choices do;
//   - Enter sends the focused push button's command, otherwise command 1 whether or not
//     that button is enabled; Escape sends command 2;
//   - calls from another thread than the one that made the window are carried out when
//     that thread next pumps (pump()).
// The user-action operations refuse (return false) what a user could not do: act on a
// disabled or hidden control, or on a window disabled by a modal dialog.
class HeadlessWindow final : public DialogWindow {
public:
    explicit HeadlessWindow(const DialogTable& table);
    ~HeadlessWindow() override;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // Where the events go; null drops them.
    void setEvents(WindowEvents* events);
    [[nodiscard]] const DialogTable& table() const { return table_; }

    // ---- Window
    void setItemText(int id, std::string_view text) override;
    [[nodiscard]] std::string itemText(int id) const override;
    void enableItem(int id, bool enabled) override;
    void showItem(int id, bool visible) override;
    void checkItem(int id, bool checked) override;
    [[nodiscard]] bool isItemChecked(int id) const override;
    void fillList(int id, std::span<const std::string_view> entries) override;
    void selectListItem(int id, int index) override;
    [[nodiscard]] int selectedListItem(int id) const override;
    void setRange(int id, std::uint32_t low, std::uint32_t high) override;
    void setPosition(int id, std::uint32_t position) override;
    [[nodiscard]] std::uint32_t position(int id) const override;
    void setTooltip(int id, std::string_view text) override;
    void setCaption(std::string_view caption) override;
    void setTopmost(bool topmost) override;
    void startTimer(int timerId, unsigned milliseconds) override;
    void stopTimer(int timerId) override;
    void hide() override;
    void show() override;
    void bringToFront() override;
    void destroy() override;
    [[nodiscard]] bool hasFocus(int id) const override;
    // ---- DialogWindow
    void focusItem(int id) override;
    void endDialog() override;

    // ---- renderer side
    void createTooltipWindow();
    // Disables or enables the whole window, as a modal dialog does to its owner.
    void setModalDisabled(bool disabled);
    [[nodiscard]] bool isModalDisabled() const;
    // Runs the calls other threads made; returns how many ran.
    std::size_t pump();
    [[nodiscard]] bool dialogEnded() const;

    // ---- what a user does
    // Clicks into the field (it gains the focus) and replaces its whole text at once.
    bool replaceText(int id, std::string_view text);
    // Clicks into the field and types the characters one by one at its end.
    bool typeText(int id, std::string_view characters);
    // Clicks into the field and deletes its last character.
    bool deleteLastCharacter(int id);
    // Clicks into the field before the character at index and presses Delete.
    bool deleteCharacterAt(int id, std::size_t index);
    // Clicks a button or check box (a check box flips first).
    bool click(int id);
    // Opens a drop-down list, picks the entry and closes the list.
    bool choose(int id, int index);
    // Gives the control the keyboard focus (Tab or a click).
    bool focus(int id);
    // Presses an up-down's arrow: the control before it in the table changes by steps.
    bool spin(int upDownId, int steps);
    // Drags a trackbar's thumb.
    bool slide(int id, std::uint32_t position);
    bool pressEnter();
    bool pressEscape();
    bool dropFiles(std::vector<std::string> paths);
    bool chooseSystemMenuItem(int command);
    // The frame's close box: default processing destroys the window.
    bool pressCloseBox();
    // A tick of a running timer; false when it is not running.
    bool fireTimer(int timerId);

    // ---- what a test looks at
    [[nodiscard]] bool hasControl(int id) const;
    [[nodiscard]] bool isEnabled(int id) const;
    [[nodiscard]] bool isVisible(int id) const;
    [[nodiscard]] std::vector<std::string> listEntries(int id) const;
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> range(int id) const;
    // Nothing when the control has no tooltip.
    [[nodiscard]] std::optional<std::string> tooltip(int id) const;
    [[nodiscard]] std::string caption() const;
    [[nodiscard]] bool isTopmost() const;
    [[nodiscard]] std::optional<unsigned> timerPeriod(int timerId) const;
    [[nodiscard]] bool isShown() const;
    // How often the logic asked for the window to come to the front.
    [[nodiscard]] unsigned timesBroughtToFront() const;
    [[nodiscard]] bool isDestroyed() const;
    [[nodiscard]] int focusedItem() const;
    // Commands sent for id so far.
    [[nodiscard]] unsigned commandCount(int id) const;

private:
    // Shows or hides the window, on its thread as a toolkit would.
    void setShown(bool shown);

    struct ControlState {
        const Control* control = nullptr;
        std::string text;
        bool enabled = true;
        bool visible = true;
        bool checked = false;
        std::vector<std::string> entries;
        int selection = -1;
        std::uint32_t low = 0;
        std::uint32_t high = 100;
        std::uint32_t position = 0;
        std::optional<std::string> tooltip;
    };

    [[nodiscard]] bool onOwnThread() const;
    // Runs the call now on the window's thread, or queues it from another thread.
    void onWindowThread(std::function<void()> call);
    void sendCommand(int id);
    void changeText(int id, std::string text);
    void moveFocus(int id);
    [[nodiscard]] bool userCanReach(int id) const;
    [[nodiscard]] bool sendsFocusCommands(int id) const;
    ControlState* find(int id);
    const ControlState* find(int id) const;

    const DialogTable& table_;
    const std::thread::id thread_;
    mutable std::mutex mutex_;
    std::map<int, ControlState> controls_;
    std::map<int, unsigned> commands_;
    std::map<int, unsigned> timers_;
    std::vector<std::function<void()>> posted_;
    WindowEvents* events_ = nullptr;
    std::string caption_;
    bool topmost_ = false;
    bool shown_;
    unsigned broughtToFront_ = 0;
    bool destroyed_ = false;
    bool tooltipWindow_ = false;
    std::atomic<int> modalDepth_{0};
    std::atomic<bool> dialogEnded_{false};
    int focused_ = kNoId;
};

}  // namespace zarn::ui::headless
