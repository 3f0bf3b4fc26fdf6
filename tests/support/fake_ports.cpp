#include "support/fake_ports.h"

namespace zarn::testing {

// ---------------------------------------------------------------- ScriptedNotices

void ScriptedNotices::queueAnswer(NoticeAnswer answer) {
    const std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

// One lock covers the whole batch, so answers queued from another thread cannot land in the middle
// of it.
void ScriptedNotices::queueAnswers(std::initializer_list<NoticeAnswer> answers) {
    const std::lock_guard lock(mutex_);
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void ScriptedNotices::setDefaultAnswer(NoticeAnswer answer) {
    const std::lock_guard lock(mutex_);
    defaultAnswer_ = answer;
}

// Replaces the earlier hook, and an empty function turns it off. A notice that has already copied
// the old hook still runs that one.
void ScriptedNotices::setOnShow(std::function<void(const ShownNotice&)> onShow) {
    const std::lock_guard lock(mutex_);
    onShow_ = std::move(onShow);
}

// Copies the state's fields first, because the reset at the end would otherwise lose what was
// shown. The answer is chosen before the hook runs, so an answer the hook queues goes to the next
// notice: with an empty queue and a default of Continue, this notice still gets Continue. The code
// under test sees the answer only after the hook has returned.
void ScriptedNotices::runOwned(NoticeState& state, Window* owner) {
    ShownNotice notice{state.line1,      state.line2, state.line3,
                       state.line4,      state.mode,  state.autoCloseSeconds,
                       owner != nullptr, owner,       NoticeAnswer::NoAnswer,
                       state.reason};
    std::function<void(const ShownNotice&)> onShow;
    {
        const std::lock_guard lock(mutex_);
        if (answers_.empty()) {
            notice.answer = defaultAnswer_;
        } else {
            notice.answer = answers_.front();
            answers_.pop_front();
        }
        // Recorded before the hook runs, so count() called from inside the hook already includes
        // this notice.
        shown_.push_back(notice);
        onShow = onShow_;
    }
    // Outside the lock, so the hook may look at what was shown so far.
    if (onShow) onShow(notice);
    state.answer = notice.answer;
    state.reset();
}

void ScriptedNotices::report(NoticeState& state) {
    Window* const owner = nullptr;
    ShownNotice notice{state.line1,      state.line2, state.line3,
                       state.line4,      state.mode,  state.autoCloseSeconds,
                       owner != nullptr, owner,       NoticeAnswer::NoAnswer,
                       state.reason,     true};
    std::function<void(const ShownNotice&)> onShow;
    {
        const std::lock_guard lock(mutex_);
        shown_.push_back(notice);
        onShow = onShow_;
    }
    if (onShow) onShow(notice);
    state.answer = NoticeAnswer::NoAnswer;
    state.reset();
}

std::vector<ShownNotice> ScriptedNotices::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t ScriptedNotices::count() const {
    const std::lock_guard lock(mutex_);
    return shown_.size();
}

ShownNotice ScriptedNotices::last() const {
    const std::lock_guard lock(mutex_);
    return shown_.empty() ? ShownNotice{} : shown_.back();
}

std::size_t ScriptedNotices::answersLeft() const {
    const std::lock_guard lock(mutex_);
    return answers_.size();
}

// The default answer and the hook survive, so a test that reuses the object must reset those
// itself.
void ScriptedNotices::clear() {
    const std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

// ---------------------------------------------------------------- FakeWindow

bool FakeWindow::exists(int id) const {
    // The caller must already hold the mutex; locking here would deadlock the setters, which is
    // why hasControl() is the locking form. No set at all means every id exists, while an empty
    // set means none does.
    return !controls_ || controls_->contains(id);
}

void FakeWindow::setItemText(int id, std::string_view text) {
    std::function<void(std::string_view)> handler;
    std::string stored;
    {
        const std::lock_guard lock(mutex_);
        if (!exists(id)) return;
        // The handler gets a view of this local copy, which stays valid even if the handler writes
        // the same id and so replaces the entry in the map.
        stored = std::string(text);
        texts_[id] = stored;
        textHistory_[id].push_back(stored);
        if (auto it = textHandlers_.find(id); it != textHandlers_.end()) handler = it->second;
    }
    // The handler may well write other fields (or this one) in turn.
    if (handler) handler(stored);
}

std::string FakeWindow::itemText(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

void FakeWindow::enableItem(int id, bool enabled) {
    const std::lock_guard lock(mutex_);
    if (exists(id)) enabled_[id] = enabled;
}

void FakeWindow::showItem(int id, bool visible) {
    const std::lock_guard lock(mutex_);
    if (exists(id)) visible_[id] = visible;
}

void FakeWindow::checkItem(int id, bool checked) {
    const std::lock_guard lock(mutex_);
    if (exists(id)) checked_[id] = checked;
}

bool FakeWindow::isItemChecked(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = checked_.find(id);
    return it != checked_.end() && it->second;
}

void FakeWindow::fillList(int id, std::span<const std::string_view> entries) {
    const std::lock_guard lock(mutex_);
    if (!exists(id)) return;
    auto& list = lists_[id];
    list.assign(entries.begin(), entries.end());
    // Refilling a list box clears its selection.
    selections_[id] = -1;
}

void FakeWindow::selectListItem(int id, int index) {
    const std::lock_guard lock(mutex_);
    if (!exists(id)) return;
    // A list that was never filled is created empty here, so selecting index 0 before fillList
    // gives -1. With three entries, index 2 is kept and 3 becomes -1.
    const auto& list = lists_[id];
    // As a combo box does: an index outside the entries leaves nothing selected.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < list.size();
    selections_[id] = inside ? index : -1;
}

int FakeWindow::selectedListItem(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = selections_.find(id);
    return it == selections_.end() ? -1 : it->second;
}

void FakeWindow::setRange(int id, std::uint32_t low, std::uint32_t high) {
    const std::lock_guard lock(mutex_);
    if (exists(id)) ranges_[id] = {low, high};
}

void FakeWindow::setPosition(int id, std::uint32_t position) {
    const std::lock_guard lock(mutex_);
    // Kept as given, not clamped to the range, so tests see what the logic wrote.
    if (exists(id)) positions_[id] = position;
}

std::uint32_t FakeWindow::position(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = positions_.find(id);
    return it == positions_.end() ? 0 : it->second;
}

void FakeWindow::setTooltip(int id, std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (exists(id)) tooltips_[id] = std::string(text);
}

void FakeWindow::setCaption(std::string_view caption) {
    const std::lock_guard lock(mutex_);
    caption_ = std::string(caption);
    captionHistory_.push_back(caption_);
}

void FakeWindow::setTopmost(bool topmost) {
    const std::lock_guard lock(mutex_);
    topmost_ = topmost;
}

// Only the period is remembered and nothing ever fires, so a test has to deliver the ticks itself.
// Starting a running timer again replaces its period.
void FakeWindow::startTimer(int timerId, unsigned milliseconds) {
    const std::lock_guard lock(mutex_);
    timers_[timerId] = milliseconds;
}

void FakeWindow::stopTimer(int timerId) {
    const std::lock_guard lock(mutex_);
    timers_.erase(timerId);
}

void FakeWindow::hide() {
    const std::lock_guard lock(mutex_);
    shown_ = false;
}

void FakeWindow::show() {
    const std::lock_guard lock(mutex_);
    shown_ = true;
}

// Control texts, lists and histories are kept, so a test can still inspect them after the window
// is gone.
void FakeWindow::destroy() {
    const std::lock_guard lock(mutex_);
    destroyed_ = true;
    shown_ = false;
    timers_.clear();
}

// The id is not checked against the window's controls, but a handler for an absent one never runs,
// since setItemText returns before looking it up.
void FakeWindow::onTextSet(int id, std::function<void(std::string_view text)> handler) {
    const std::lock_guard lock(mutex_);
    if (handler) {
        textHandlers_[id] = std::move(handler);
    } else {
        textHandlers_.erase(id);
    }
}

bool FakeWindow::hasControl(int id) const {
    const std::lock_guard lock(mutex_);
    return exists(id);
}

bool FakeWindow::isEnabled(int id) const {
    // Takes no lock of its own because enabledState() does. An id the window lacks also reads as
    // enabled; hasControl() tells the two apart.
    return enabledState(id).value_or(true);
}

std::optional<bool> FakeWindow::enabledState(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = enabled_.find(id);
    if (it == enabled_.end()) return std::nullopt;
    return it->second;
}

bool FakeWindow::isVisible(int id) const {
    return visibleState(id).value_or(true);
}

std::optional<bool> FakeWindow::visibleState(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = visible_.find(id);
    if (it == visible_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> FakeWindow::listEntries(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = lists_.find(id);
    return it == lists_.end() ? std::vector<std::string>() : it->second;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> FakeWindow::range(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = ranges_.find(id);
    if (it == ranges_.end()) return std::nullopt;
    return it->second;
}

std::string FakeWindow::tooltip(int id) const {
    const std::lock_guard lock(mutex_);
    auto it = tooltips_.find(id);
    return it == tooltips_.end() ? std::string() : it->second;
}

std::vector<std::string> FakeWindow::textHistory(int id) const {
    const std::lock_guard lock(mutex_);
    // Looks up with find rather than operator[], so that asking about an unwritten id adds no
    // entry.
    auto it = textHistory_.find(id);
    return it == textHistory_.end() ? std::vector<std::string>() : it->second;
}

std::string FakeWindow::caption() const {
    const std::lock_guard lock(mutex_);
    return caption_;
}

std::vector<std::string> FakeWindow::captionHistory() const {
    const std::lock_guard lock(mutex_);
    return captionHistory_;
}

bool FakeWindow::isTopmost() const {
    const std::lock_guard lock(mutex_);
    return topmost_;
}

std::optional<unsigned> FakeWindow::timerPeriod(int timerId) const {
    const std::lock_guard lock(mutex_);
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return std::nullopt;
    return it->second;
}

std::map<int, unsigned> FakeWindow::runningTimers() const {
    const std::lock_guard lock(mutex_);
    return timers_;
}

bool FakeWindow::isShown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

bool FakeWindow::isDestroyed() const {
    const std::lock_guard lock(mutex_);
    return destroyed_;
}

}  // namespace zarn::testing
