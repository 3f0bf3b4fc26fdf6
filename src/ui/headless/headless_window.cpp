/*
 * Plays a dialog without a screen: a map holds one state per control, the window logic changes it
 * through the setters, and a test acts as the user. Setters pass through onWindowThread, endDialog
 * apart, so a change made on another thread can't be read back until pump has run it. Reads take
 * the mutex and look at the state directly. User actions first test whether the control can be
 * reached, then change the state and send events. The mutex is not recursive, so it is released
 * before an event goes out; handlers can then call back into the window.
 */
#include "ui/headless/headless_window.h"

#include <algorithm>

namespace zarn::ui::headless {

namespace {

bool isButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton;
}

// Empty text passes, so a digits-only field can still be cleared.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text with a character that is no digit counts as 0, and so does empty text. Large numbers stop
// at the 32-bit maximum: "4294967296" gives 4294967295. Capping after each digit also keeps the
// 64-bit product from overflowing, however long the text is.
std::uint32_t digitsValue(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value =
            std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The table is held by reference and each state points at its control, so both must outlive the
// window. The constructing thread becomes the window's thread.
HeadlessWindow::HeadlessWindow(const DialogTable& table)
    : table_(table),
      thread_(std::this_thread::get_id()),
      caption_(table.caption),
      shown_((table.style & kDialogCreatedHidden) == 0) {
    for (const Control& control : table.controls) {
        // Controls without an id can't be addressed, so they get no state. spin still finds them
        // in the table.
        if (control.id == kNoId) continue;
        ControlState state;
        state.control = &control;
        state.text = std::string(control.caption);
        state.enabled = control.enabled;
        state.visible = control.visible;
        // With a repeated id the first control in the table wins, as emplace leaves an existing
        // entry alone.
        controls_.emplace(control.id, std::move(state));
    }
}

HeadlessWindow::~HeadlessWindow() = default;

// The window doesn't own the receiver. Whoever set it must pass null before it goes away.
void HeadlessWindow::setEvents(WindowEvents* events) {
    const std::lock_guard lock(mutex_);
    events_ = events;
}

bool HeadlessWindow::onOwnThread() const {
    return std::this_thread::get_id() == thread_;
}

// The call must take the mutex itself, as it runs here without it. On the window's own thread it
// runs at once, ahead of calls from other threads that still wait for pump.
void HeadlessWindow::onWindowThread(std::function<void()> call) {
    if (onOwnThread()) {
        call();
        return;
    }
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(call));
}

// The calls run on whichever thread pumps, so that has to be the window's own.
std::size_t HeadlessWindow::pump() {
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(mutex_);
        // Taking the whole queue out under the lock lets the calls run without it. A call posted
        // meanwhile lands in the emptied queue and waits for the next pump.
        calls.swap(posted_);
    }
    for (auto& call : calls)
        call();
    return calls.size();
}

// The caller holds the mutex. Entries are not removed after construction, so the pointer stays
// valid, but what it points to may be used only under the lock.
HeadlessWindow::ControlState* HeadlessWindow::find(int id) {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const HeadlessWindow::ControlState* HeadlessWindow::find(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

void HeadlessWindow::sendCommand(int id) {
    WindowEvents* events = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // Counted even when nobody receives it, so commandCount also covers commands sent without
        // a receiver or after destruction.
        ++commands_[id];
        events = destroyed_ ? nullptr : events_;
    }
    if (events != nullptr) events->onCommand(id);
}

// Stores the text for whatever kind of control it is, but only an edit field sends commands, and
// it does so even when the text is the same as before. An unknown id is ignored.
void HeadlessWindow::changeText(int id, std::string text) {
    bool isEdit = false;
    {
        const std::lock_guard lock(mutex_);
        ControlState* state = find(id);
        if (state == nullptr) return;
        state->text = std::move(text);
        isEdit = state->control->kind == ControlKind::Edit;
    }
    if (isEdit) {
        sendCommand(id);
        sendCommand(id);
    }
}

// The caller holds the mutex. An id without a control gives false, so leaving the initial state
// without focus sends nothing.
bool HeadlessWindow::sendsFocusCommands(int id) const {
    const ControlState* state = find(id);
    return state != nullptr && (state->control->kind == ControlKind::Edit ||
                                state->control->kind == ControlKind::DropDownList);
}

void HeadlessWindow::moveFocus(int id) {
    int old = kNoId;
    bool oldSends = false;
    bool newSends = false;
    {
        const std::lock_guard lock(mutex_);
        // Focusing the focused control again sends nothing, and an unknown id leaves the focus
        // where it was.
        if (id == focused_ || find(id) == nullptr) return;
        old = focused_;
        // The focus changes before either command is sent. Going from edit field 5 to list 7 sends
        // 5, then 7, and hasFocus(7) is already true while the handler deals with 5.
        focused_ = id;
        oldSends = sendsFocusCommands(old);
        newSends = sendsFocusCommands(id);
    }
    if (oldSends) sendCommand(old);
    if (newSends) sendCommand(id);
}

bool HeadlessWindow::hasFocus(int id) const {
    const std::lock_guard lock(mutex_);
    // Without the first test, asking for kNoId would give true while nothing has the focus.
    return id != kNoId && focused_ == id;
}

// Takes the mutex itself, so callers must not hold it. True also proves that the control exists,
// which lets the user actions use find without a null test.
bool HeadlessWindow::userCanReach(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state != nullptr && state->enabled && state->visible && shown_ && !destroyed_ &&
           modalDepth_.load() == 0;
}

// ---------------------------------------------------------------- Window

void HeadlessWindow::setItemText(int id, std::string_view text) {
    // The text is copied because the call may run after the caller's view has ended.
    onWindowThread([this, id, copy = std::string(text)] { changeText(id, copy); });
}

std::string HeadlessWindow::itemText(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? std::string() : state->text;
}

// Disabling the focused control doesn't move the focus; pressEnter then falls back to command 1.
void HeadlessWindow::enableItem(int id, bool enabled) {
    onWindowThread([this, id, enabled] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) state->enabled = enabled;
    });
}

void HeadlessWindow::showItem(int id, bool visible) {
    onWindowThread([this, id, visible] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) state->visible = visible;
    });
}

// Changes this one mark only. Clearing the other buttons of a radio group is left to click.
void HeadlessWindow::checkItem(int id, bool checked) {
    onWindowThread([this, id, checked] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) state->checked = checked;
    });
}

bool HeadlessWindow::isItemChecked(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state != nullptr && state->checked;
}

void HeadlessWindow::fillList(int id, std::span<const std::string_view> entries) {
    // The strings are copied before posting, as the views may be gone when the call runs.
    std::vector<std::string> copy(entries.begin(), entries.end());
    onWindowThread([this, id, copy = std::move(copy)] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) {
            state->entries = copy;
            // The old index could name another entry in the new list, or none, so a refill clears
            // the selection.
            state->selection = -1;
        }
    });
}

void HeadlessWindow::selectListItem(int id, int index) {
    onWindowThread([this, id, index] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) {
            // An index outside the list clears the selection. With three entries, 2 selects the
            // last one, while 3 and -1 both leave nothing selected.
            const bool inList = index >= 0 && index < static_cast<int>(state->entries.size());
            state->selection = inList ? index : -1;
        }
    });
}

int HeadlessWindow::selectedListItem(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? -1 : state->selection;
}

void HeadlessWindow::setRange(int id, std::uint32_t low, std::uint32_t high) {
    onWindowThread([this, id, low, high] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) {
            state->low = low;
            state->high = high;
            // Trackbars and progress bars keep their position inside the range.
            if (state->control->kind != ControlKind::UpDown) {
                // Position 80 becomes 50 when the range shrinks to 0 to 50. std::clamp needs its
                // limits in order, so a high below low is raised to low and pins the position
                // there.
                state->position = std::clamp(state->position, low, std::max(low, high));
            }
        }
    });
}

// Keeps the value inside the range for an up-down too, and sends no event, unlike slide. The range
// should therefore be set first: with the initial 0 to 100, a position of 500 is stored as 100.
void HeadlessWindow::setPosition(int id, std::uint32_t position) {
    onWindowThread([this, id, position] {
        const std::lock_guard lock(mutex_);
        if (ControlState* state = find(id)) {
            state->position = std::clamp(position, state->low, std::max(state->low, state->high));
        }
    });
}

std::uint32_t HeadlessWindow::position(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? 0 : state->position;
}

void HeadlessWindow::setTooltip(int id, std::string_view text) {
    onWindowThread([this, id, copy = std::string(text)] {
        const std::lock_guard lock(mutex_);
        // Text set before createTooltipWindow is dropped and doesn't come back later. The test is
        // made when the call runs, not when it was posted.
        if (!tooltipWindow_) return;
        if (ControlState* state = find(id)) state->tooltip = copy;
    });
}

void HeadlessWindow::setCaption(std::string_view caption) {
    onWindowThread([this, copy = std::string(caption)] {
        const std::lock_guard lock(mutex_);
        caption_ = copy;
    });
}

void HeadlessWindow::setTopmost(bool topmost) {
    onWindowThread([this, topmost] {
        const std::lock_guard lock(mutex_);
        topmost_ = topmost;
    });
}

void HeadlessWindow::startTimer(int timerId, unsigned milliseconds) {
    onWindowThread([this, timerId, milliseconds] {
        const std::lock_guard lock(mutex_);
        // Starting a running timer again only replaces its period. No clock runs here; ticks come
        // from fireTimer.
        timers_[timerId] = milliseconds;
    });
}

void HeadlessWindow::stopTimer(int timerId) {
    onWindowThread([this, timerId] {
        const std::lock_guard lock(mutex_);
        timers_.erase(timerId);
    });
}

void HeadlessWindow::hide() {
    setShown(false);
}

void HeadlessWindow::bringToFront() {
    onWindowThread([this] {
        const std::lock_guard lock(mutex_);
        // Only counts the request. A hidden window stays hidden.
        ++broughtToFront_;
    });
}

unsigned HeadlessWindow::timesBroughtToFront() const {
    const std::lock_guard lock(mutex_);
    return broughtToFront_;
}

void HeadlessWindow::show() {
    setShown(true);
}

void HeadlessWindow::setShown(bool shown) {
    onWindowThread([this, shown] {
        const std::lock_guard lock(mutex_);
        shown_ = shown;
    });
}

// The flag is set under the lock before the event goes out, so a second call, even one from within
// onDestroy, returns early and the event is sent once at most. The control states remain readable
// afterwards.
void HeadlessWindow::destroy() {
    onWindowThread([this] {
        WindowEvents* events = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (destroyed_) return;
            destroyed_ = true;
            timers_.clear();
            events = events_;
        }
        if (events != nullptr) events->onDestroy();
    });
}

void HeadlessWindow::focusItem(int id) {
    onWindowThread([this, id] { moveFocus(id); });
}

void HeadlessWindow::endDialog() {
    // An atomic flag set directly, so the change is seen from another thread without a pump. The
    // window itself is not destroyed.
    dialogEnded_ = true;
}

// ---------------------------------------------------------------- renderer side

void HeadlessWindow::createTooltipWindow() {
    const std::lock_guard lock(mutex_);
    tooltipWindow_ = true;
}

void HeadlessWindow::setModalDisabled(bool disabled) {
    // A depth rather than a flag, so that nested dialogs work: two of them take it 0, 1, 2, 1, 0,
    // and the window can be used again only at 0. Each true therefore needs a matching false.
    modalDepth_ += disabled ? 1 : -1;
}

bool HeadlessWindow::isModalDisabled() const {
    return modalDepth_.load() > 0;
}

bool HeadlessWindow::dialogEnded() const {
    return dialogEnded_.load();
}

// ---------------------------------------------------------------- user actions

bool HeadlessWindow::replaceText(int id, std::string_view text) {
    // The refusals all come before the focus moves, so refused input leaves focus, text and
    // command counts as they were. Accepted input into an edit field without the focus sends its
    // command three times: once for the focus, twice for the text.
    if (!userCanReach(id)) return false;
    {
        const std::lock_guard lock(mutex_);
        const Control& control = *find(id)->control;
        if (control.kind != ControlKind::Edit || (control.style & kStyleReadOnly) != 0) {
            return false;
        }
        if ((control.style & kStyleDigitsOnly) != 0 && !allDigits(text)) return false;
    }
    moveFocus(id);
    changeText(id, std::string(text));
    return true;
}

// Each character is added to the text as it stands at that moment, so a handler that rewrites the
// field between keys affects the rest. If a character is refused, the earlier ones stay and the
// result is false.
bool HeadlessWindow::typeText(int id, std::string_view characters) {
    if (!focus(id)) return false;
    for (char c : characters) {
        if (!replaceText(id, itemText(id) + c)) return false;
    }
    return true;
}

bool HeadlessWindow::deleteLastCharacter(int id) {
    std::string text = itemText(id);
    // Nothing to delete, so only the focus moves and no text commands are sent.
    if (text.empty()) return focus(id);
    text.pop_back();
    return replaceText(id, text);
}

bool HeadlessWindow::deleteCharacterAt(int id, std::size_t index) {
    std::string text = itemText(id);
    // Delete at the end of the text removes nothing but still takes the focus. For "abc", index 1
    // gives "ac" and index 3 comes here.
    if (index >= text.size()) return focus(id);
    text.erase(index, 1);
    return replaceText(id, text);
}

bool HeadlessWindow::click(int id) {
    if (!userCanReach(id)) return false;
    const ControlKind kind = [&] {
        const std::lock_guard lock(mutex_);
        return find(id)->control->kind;
    }();
    if (!isButton(kind) && kind != ControlKind::AutoCheckBox &&
        kind != ControlKind::AutoRadioButton) {
        return false;
    }
    // Focus moves first, so an edit field being left sends its command before the button does.
    moveFocus(id);
    if (kind == ControlKind::AutoCheckBox) {
        const std::lock_guard lock(mutex_);
        ControlState* state = find(id);
        // Flipped before the command is sent, so that a handler asking isItemChecked gets the new
        // state.
        state->checked = !state->checked;
    } else if (kind == ControlKind::AutoRadioButton) {
        // As on Win32, the click selects the button and clears the rest of its group
        // before the logic hears of it.
        const std::lock_guard lock(mutex_);
        for (const int member : radioGroupOf(table_, id)) {
            find(member)->checked = member == id;
        }
    }
    sendCommand(id);
    return true;
}

// An entry picked in a list without the focus makes the list send four commands, the first for the
// focus; with the focus there already it is three. Picking the entry that is already selected
// sends just as many.
bool HeadlessWindow::choose(int id, int index) {
    if (!userCanReach(id)) return false;
    {
        const std::lock_guard lock(mutex_);
        const ControlState* state = find(id);
        if (state->control->kind != ControlKind::DropDownList || index < 0 ||
            index >= static_cast<int>(state->entries.size())) {
            return false;
        }
    }
    moveFocus(id);
    sendCommand(id);  // the list opens
    {
        const std::lock_guard lock(mutex_);
        // Set between the first and second of these commands, so the handler still reads the old
        // selection while the list opens.
        find(id)->selection = index;
    }
    sendCommand(id);  // the selection changed
    sendCommand(id);  // the list closes
    return true;
}

bool HeadlessWindow::focus(int id) {
    if (!userCanReach(id)) return false;
    moveFocus(id);
    return true;
}

bool HeadlessWindow::spin(int upDownId, int steps) {
    if (!userCanReach(upDownId)) return false;
    int buddy = kNoId;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    {
        const std::lock_guard lock(mutex_);
        const ControlState* state = find(upDownId);
        if (state->control->kind != ControlKind::UpDown) return false;
        low = state->low;
        high = std::max(state->low, state->high);
        const auto& controls = table_.controls;
        // The partner is the entry just before the up-down in the table. The first entry has none
        // before it, hence the start at 1.
        for (std::size_t i = 1; i < controls.size(); ++i) {
            if (controls[i].id == upDownId) buddy = controls[i - 1].id;
        }
    }
    if (buddy == kNoId) return false;
    // Counting starts from the field's text, not from the stored position, so typed numbers are
    // respected. With a range of 1 to 99, "98" and 5 steps give 103, held to 99; empty text reads
    // as 0 and starts at 1. Signed 64-bit values keep a step below zero from wrapping round.
    const std::int64_t current = std::clamp(digitsValue(itemText(buddy)), low, high);
    const std::int64_t next = std::clamp<std::int64_t>(current + steps, low, high);
    {
        const std::lock_guard lock(mutex_);
        find(upDownId)->position = static_cast<std::uint32_t>(next);
    }
    // Sends the field's two commands without giving it the focus, even when the value was already
    // at its limit.
    changeText(buddy, std::to_string(next));
    return true;
}

bool HeadlessWindow::slide(int id, std::uint32_t position) {
    if (!userCanReach(id)) return false;
    WindowEvents* events = nullptr;
    {
        const std::lock_guard lock(mutex_);
        ControlState* state = find(id);
        if (state->control->kind != ControlKind::Trackbar) return false;
        // Stored before the scroll event goes out: the event carries neither id nor value, so the
        // handler has to read the position back.
        state->position = std::clamp(position, state->low, std::max(state->low, state->high));
        events = events_;
    }
    moveFocus(id);
    if (events != nullptr) events->onHorizontalScroll();
    return true;
}

bool HeadlessWindow::pressEnter() {
    int target = 1;
    {
        const std::lock_guard lock(mutex_);
        if (destroyed_ || !shown_ || modalDepth_.load() > 0) return false;
        // Without a focused control this finds nothing and command 1 stands, as it also does when
        // the focused button is disabled.
        const ControlState* state = find(focused_);
        if (state != nullptr && isButton(state->control->kind) && state->enabled) {
            target = focused_;
        }
    }
    sendCommand(target);
    return true;
}

bool HeadlessWindow::pressEscape() {
    {
        const std::lock_guard lock(mutex_);
        if (destroyed_ || !shown_ || modalDepth_.load() > 0) return false;
    }
    sendCommand(2);
    return true;
}

bool HeadlessWindow::dropFiles(std::vector<std::string> paths) {
    WindowEvents* events = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // Unlike pressEnter, this doesn't ask whether the window is shown, but the table must have
        // the style for accepting files.
        if (destroyed_ || modalDepth_.load() > 0 || (table_.style & kDialogAcceptsFiles) == 0) {
            return false;
        }
        events = events_;
    }
    if (events != nullptr) events->onFilesDropped(paths);
    return true;
}

bool HeadlessWindow::chooseSystemMenuItem(int command) {
    WindowEvents* events = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (destroyed_ || modalDepth_.load() > 0) return false;
        events = events_;
    }
    // The result is the handler's own answer, and false when there is no receiver.
    return events != nullptr && events->onSystemCommand(command);
}

bool HeadlessWindow::pressCloseBox() {
    {
        const std::lock_guard lock(mutex_);
        if (destroyed_ || modalDepth_.load() > 0) return false;
    }
    // destroy locks the mutex itself, so it has to come after the block above.
    destroy();
    return true;
}

bool HeadlessWindow::fireTimer(int timerId) {
    WindowEvents* events = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // The timer stays registered after a tick, so it can fire again until stopTimer or destroy
        // removes it. A modal dialog doesn't hold it back.
        if (destroyed_ || timers_.count(timerId) == 0) return false;
        events = events_;
    }
    if (events != nullptr) events->onTimer(timerId);
    return true;
}

// ---------------------------------------------------------------- what a test looks at

bool HeadlessWindow::hasControl(int id) const {
    const std::lock_guard lock(mutex_);
    return find(id) != nullptr;
}

// Reports the control's own flag, whatever the state of the window; userCanReach combines the two.
bool HeadlessWindow::isEnabled(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state != nullptr && state->enabled;
}

bool HeadlessWindow::isVisible(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state != nullptr && state->visible;
}

std::vector<std::string> HeadlessWindow::listEntries(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? std::vector<std::string>{} : state->entries;
}

// Gives the limits as they were set, so high can be below low. An unknown id gives 0 and 0.
std::pair<std::uint32_t, std::uint32_t> HeadlessWindow::range(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? std::pair<std::uint32_t, std::uint32_t>{0, 0}
                            : std::pair{state->low, state->high};
}

std::optional<std::string> HeadlessWindow::tooltip(int id) const {
    const std::lock_guard lock(mutex_);
    const ControlState* state = find(id);
    return state == nullptr ? std::nullopt : state->tooltip;
}

std::string HeadlessWindow::caption() const {
    const std::lock_guard lock(mutex_);
    return caption_;
}

bool HeadlessWindow::isTopmost() const {
    const std::lock_guard lock(mutex_);
    return topmost_;
}

// Empty once the timer is stopped, and for every timer after destroy has cleared them.
std::optional<unsigned> HeadlessWindow::timerPeriod(int timerId) const {
    const std::lock_guard lock(mutex_);
    const auto it = timers_.find(timerId);
    return it == timers_.end() ? std::nullopt : std::optional<unsigned>(it->second);
}

bool HeadlessWindow::isShown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

bool HeadlessWindow::isDestroyed() const {
    const std::lock_guard lock(mutex_);
    return destroyed_;
}

int HeadlessWindow::focusedItem() const {
    const std::lock_guard lock(mutex_);
    return focused_;
}

// Also works for ids without a control, such as command 2 from pressEscape.
unsigned HeadlessWindow::commandCount(int id) const {
    const std::lock_guard lock(mutex_);
    const auto it = commands_.find(id);
    return it == commands_.end() ? 0 : it->second;
}

}  // namespace zarn::ui::headless
