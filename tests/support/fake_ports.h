#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/notices.h"
#include "ui/window.h"
#include "ui/window_notices.h"

namespace zarn::testing {

// One notice as it was shown: the state's fields when run() was called.
struct ShownNotice {
    std::string line1;
    std::string line2;
    std::string line3;
    std::string line4;
    NoticeMode mode = NoticeMode::Plain;
    std::uint32_t autoCloseSeconds = 0;
    bool hadOwner = false;
    Window* owner = nullptr;
    // The answer it was given.
    NoticeAnswer answer = NoticeAnswer::NoAnswer;
    std::string reason = {};
    // Reported through report(), as a quiet job reports its errors.
    bool quietReport = false;
};

// Notices that answer from a script instead of asking anyone. Every notice is recorded;
// each takes the next queued answer, or the default answer once the queue is empty.
// Like the real dialog, run() sets state.answer and resets the other fields.
// Safe to use from a worker thread while the test thread reads the record afterwards.
// As the engine's Notices they have no owner; as a renderer's, the owner is recorded.
class ScriptedNotices : public Notices, public WindowNotices {
public:
    ScriptedNotices() = default;
    explicit ScriptedNotices(NoticeAnswer defaultAnswer) : defaultAnswer_(defaultAnswer) {}

    void queueAnswer(NoticeAnswer answer);
    void queueAnswers(std::initializer_list<NoticeAnswer> answers);
    void setDefaultAnswer(NoticeAnswer answer);
    // Runs for every notice before it is answered, e.g. to put a missing file in place
    // before the code under test retries.
    void setOnShow(std::function<void(const ShownNotice&)> onShow);

    void run(NoticeState& state) override { runOwned(state, nullptr); }
    void runOwned(NoticeState& state, Window* owner) override;
    // Recorded like a notice, marked quietReport, and never answered.
    void report(NoticeState& state) override;

    [[nodiscard]] std::vector<ShownNotice> shown() const;
    [[nodiscard]] std::size_t count() const;
    // The last notice shown; a default-constructed one when none was.
    [[nodiscard]] ShownNotice last() const;
    // Answers still queued.
    [[nodiscard]] std::size_t answersLeft() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<NoticeAnswer> answers_;
    NoticeAnswer defaultAnswer_ = NoticeAnswer::Continue;
    std::function<void(const ShownNotice&)> onShow_;
    std::vector<ShownNotice> shown_;
};

// A window that only remembers. Every control state is kept by id; a control that was
// never written reads as empty, unchecked, unselected (-1) and zero, and counts as
// enabled and visible, as a freshly created dialog's controls are.
//
// Constructed with a set of ids, the window has only those controls: writes to any
// other id do nothing and reads give the empty value, as on a real window that lacks
// the control.
class FakeWindow : public Window {
public:
    FakeWindow() = default;
    explicit FakeWindow(std::set<int> controls) : controls_(std::move(controls)) {}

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
    void destroy() override;

    // ---- what tests look at
    // Runs after the text of id was set, with the new text, outside the window's lock,
    // as an edit field's change handler would. Replaces an earlier handler of id; an
    // empty function removes it.
    void onTextSet(int id, std::function<void(std::string_view text)> handler);

    [[nodiscard]] bool hasControl(int id) const;
    [[nodiscard]] bool isEnabled(int id) const;
    // Nothing when enableItem was never called for id.
    [[nodiscard]] std::optional<bool> enabledState(int id) const;
    [[nodiscard]] bool isVisible(int id) const;
    [[nodiscard]] std::optional<bool> visibleState(int id) const;
    [[nodiscard]] std::vector<std::string> listEntries(int id) const;
    // Nothing when setRange was never called for id.
    [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> range(int id) const;
    [[nodiscard]] std::string tooltip(int id) const;
    // Every text id was given, in order (including repeats of the same text).
    [[nodiscard]] std::vector<std::string> textHistory(int id) const;

    [[nodiscard]] std::string caption() const;
    // Every caption set, in order.
    [[nodiscard]] std::vector<std::string> captionHistory() const;
    [[nodiscard]] bool isTopmost() const;
    // The period of a running timer; nothing when it is not running.
    [[nodiscard]] std::optional<unsigned> timerPeriod(int timerId) const;
    [[nodiscard]] std::map<int, unsigned> runningTimers() const;
    // Whether the window itself is shown (show/hide); true until hidden.
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] bool isDestroyed() const;

private:
    [[nodiscard]] bool exists(int id) const;

    mutable std::mutex mutex_;
    std::optional<std::set<int>> controls_;
    std::map<int, std::string> texts_;
    std::map<int, std::vector<std::string>> textHistory_;
    std::map<int, std::function<void(std::string_view)>> textHandlers_;
    std::map<int, bool> enabled_;
    std::map<int, bool> visible_;
    std::map<int, bool> checked_;
    std::map<int, std::vector<std::string>> lists_;
    std::map<int, int> selections_;
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> ranges_;
    std::map<int, std::uint32_t> positions_;
    std::map<int, std::string> tooltips_;
    std::string caption_;
    std::vector<std::string> captionHistory_;
    bool topmost_ = false;
    std::map<int, unsigned> timers_;
    bool shown_ = true;
    bool destroyed_ = false;
};

}  // namespace zarn::testing
