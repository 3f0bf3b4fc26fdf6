/*
 * Drives a table of dialog controls through GTK widgets, either in a top-level window of its own
 * or as a page that another window holds. The constructor measures the units, builds the controls
 * and ties the object to its widgets; operations then look a control up by id and act on it by its
 * kind. Public operations hop to the main thread, while what the user does comes back through
 * small forwarders that hand it to events_. Two pieces of state steer this: writing_ marks the
 * window's own writes, and destroyed_ turns operations into no-ops once widgetsGone has run.
 */
#include "ui/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>

#include "ui/gtk/gtk_keep_above.h"
#include "ui/gtk/gtk_main_thread.h"

namespace zarn::ui::gtk {

namespace {

// Names the data slot on content_ and window_ that points back to this object, which of() reads.
// The slot owns nothing, so the destructor empties it when the widgets may live on.
constexpr const char* kWindowKey = "zarn-dialog-window";

// The buffer hands out a newly allocated string, so it is copied and then freed here; the other
// text getters used by itemText return strings the widgets own.
std::string multiLineText(GtkWidget* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string result(text != nullptr ? text : "");
    g_free(text);
    return result;
}

// Decides which widget type an Edit control is cast to: a text view when multi-line, a GtkEditable
// otherwise. Reads and writes must both ask here, or the cast would not fit the widget.
bool isMultiLine(const Control& control) {
    return control.kind == ControlKind::Edit && (control.style & kStyleMultiLine) != 0;
}

}  // namespace

// The table is kept by reference, so it must outlive this object. The units have to be known
// before buildDialogControls runs, since it lays out the controls with them.
GtkDialogWindow::GtkDialogWindow(const DialogTable& table, Kind kind, GtkWindow* owner)
    : table_(table), kind_(kind) {
    installDialogStyle();
    if (kind == Kind::TopLevel) {
        window_ = GTK_WINDOW(gtk_window_new());
        const std::string caption(table.caption);
        gtk_window_set_title(window_, caption.c_str());
        gtk_window_set_resizable(window_, FALSE);
        gtk_window_set_icon_name(window_, "zarn");
        if (owner != nullptr) {
            gtk_window_set_transient_for(window_, owner);
            gtk_window_set_modal(window_, TRUE);
            gtk_window_set_destroy_with_parent(window_, TRUE);
        }
        // Applies to owned windows without a minimise box: they keep the close button if the table
        // asks for a system menu or a modal frame. Other windows keep GTK's default.
        if ((table.style & kDialogMinimiseBox) == 0 && owner != nullptr) {
            gtk_window_set_deletable(window_, (table.style & kDialogSystemMenu) != 0 ||
                                                  (table.style & kDialogModalFrame) != 0);
        }
        g_object_set_data(G_OBJECT(window_), kWindowKey, this);
        units_ = fitDialogUnits(table, GTK_WIDGET(window_));
    } else {
        // A page has no window yet to measure with, so a throwaway label stands in. A new widget
        // has a floating reference; sinking it makes it ours, and the unref then frees it.
        GtkWidget* probe = gtk_label_new(nullptr);
        g_object_ref_sink(probe);
        units_ = fitDialogUnits(table, probe);
        g_object_unref(probe);
    }
    content_ = buildDialogControls(table, units_, controls_);
    g_object_set_data(G_OBJECT(content_), kWindowKey, this);
    // A page leaves content_ without a parent here, for its sheet to place.
    if (window_ != nullptr) gtk_window_set_child(window_, content_);
    connectSignals();
}

GtkDialogWindow::~GtkDialogWindow() {
    // The timer sources hold a raw pointer to this object, so they must go before it does, whether
    // or not the widgets still exist.
    removeTimers();
    if (!destroyed_) {
        // The widgets may outlive this object (a page held by its sheet): they must not
        // call into it any more.
        events_ = nullptr;
        g_object_set_data(G_OBJECT(content_), kWindowKey, nullptr);
        for (GObject* instance : connected_)
            g_signal_handlers_disconnect_by_data(instance, this);
        if (window_ != nullptr) {
            g_object_set_data(G_OBJECT(window_), kWindowKey, nullptr);
            gtk_window_destroy(window_);
        }
    }
}

// Climbs from the widget through its parents, and the nearest marked one wins: a widget inside a
// page yields the page, not a window around it.
GtkDialogWindow* GtkDialogWindow::of(GtkWidget* widget) {
    if (widget == nullptr) return nullptr;
    if (auto* found =
            static_cast<GtkDialogWindow*>(g_object_get_data(G_OBJECT(widget), kWindowKey))) {
        return found;
    }
    GtkWidget* parent = gtk_widget_get_parent(widget);
    return parent == nullptr ? nullptr : of(parent);
}

// The first match in table order wins if an id occurs twice. The pointer goes into controls_,
// which widgetsGone clears, so don't use it after a call that may run an event handler.
BuiltControl* GtkDialogWindow::find(int id) {
    if (destroyed_ || id == kNoId) return nullptr;
    for (BuiltControl& control : controls_) {
        if (control.control->id == id) return &control;
    }
    return nullptr;
}

const BuiltControl* GtkDialogWindow::find(int id) const {
    return const_cast<GtkDialogWindow*>(this)->find(id);
}

GtkWidget* GtkDialogWindow::widget(int id) const {
    // Capturing by reference works because the caller waits until the lambda has run on the main
    // thread.
    return callOnMainThread([&]() -> GtkWidget* {
        const BuiltControl* control = find(id);
        return control == nullptr ? nullptr : control->inner;
    });
}

void GtkDialogWindow::setItemText(int id, std::string_view text) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        // A string_view need not end in a null character, which the GTK setters rely on, hence the
        // copy.
        const std::string copy(text);
        // A counter rather than a flag, so that a write nested in another doesn't end the outer
        // one's protection early. It is back down before editChanged runs, which reports the
        // change explicitly.
        ++writing_;
        switch (control->control->kind) {
            case ControlKind::Edit:
                if (isMultiLine(*control->control)) {
                    gtk_text_buffer_set_text(
                        gtk_text_view_get_buffer(GTK_TEXT_VIEW(control->inner)), copy.c_str(), -1);
                } else {
                    gtk_editable_set_text(GTK_EDITABLE(control->inner), copy.c_str());
                }
                break;
            case ControlKind::StaticText:
                gtk_label_set_text(GTK_LABEL(control->inner), copy.c_str());
                break;
            case ControlKind::GroupBox:
                gtk_frame_set_label(GTK_FRAME(control->inner), copy.c_str());
                break;
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton:
            case ControlKind::AutoCheckBox:
            case ControlKind::AutoRadioButton:
                writeCaption(*control, copy);
                break;
            default:
                break;
        }
        --writing_;
        // Every write of an edit field is a change of it, as the logic expects.
        if (control->control->kind == ControlKind::Edit) editChanged(id);
    });
}

std::string GtkDialogWindow::itemText(int id) const {
    return callOnMainThread([&]() -> std::string {
        const BuiltControl* control = find(id);
        if (control == nullptr) return {};
        // For the kinds that set it, text points into the widget's own storage; it is copied
        // before the lambda returns. An unknown id, or a kind without text, gives an empty string.
        const char* text = nullptr;
        switch (control->control->kind) {
            case ControlKind::Edit:
                if (isMultiLine(*control->control)) return multiLineText(control->inner);
                text = gtk_editable_get_text(GTK_EDITABLE(control->inner));
                break;
            case ControlKind::StaticText:
                text = gtk_label_get_text(GTK_LABEL(control->inner));
                break;
            case ControlKind::GroupBox:
                text = gtk_frame_get_label(GTK_FRAME(control->inner));
                break;
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton:
            case ControlKind::AutoCheckBox:
            case ControlKind::AutoRadioButton:
                return captionOf(*control);
            default:
                break;
        }
        return text == nullptr ? std::string() : std::string(text);
    });
}

// GTK drops the focus of a control switched off, and nothing gives it back: the window
// remembers the control, for returnFocus.
void GtkDialogWindow::enableItem(int id, bool enabled) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        // The focus must be checked before the control goes insensitive, while it still has it.
        // The first control parked stays: if 5 had the focus and is switched off, switching off 6
        // afterwards leaves parked_ at 5 until returnFocus clears it.
        if (!enabled && parked_ == kNoId && holdsFocus(*control)) parked_ = id;
        // Sensitivity, visibility and the tooltip go to the placed widget; text, values and focus
        // go to the inner one.
        gtk_widget_set_sensitive(control->placed, enabled);
    });
}

// A control hidden with the focus loses it as one switched off does.
void GtkDialogWindow::showItem(int id, bool visible) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        if (!visible && parked_ == kNoId && holdsFocus(*control)) parked_ = id;
        gtk_widget_set_visible(control->placed, visible);
    });
}

void GtkDialogWindow::checkItem(int id, bool checked) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr || !isCheckable(control->control->kind)) return;
        // Setting the button emits its signals synchronously, so the mark must surround the call.
        // Switching on one radio button also switches off the others in its GTK group.
        ++writing_;
        gtk_check_button_set_active(GTK_CHECK_BUTTON(control->inner), checked);
        --writing_;
    });
}

bool GtkDialogWindow::isItemChecked(int id) const {
    return callOnMainThread([&] {
        const BuiltControl* control = find(id);
        return control != nullptr && isCheckable(control->control->kind) &&
               gtk_check_button_get_active(GTK_CHECK_BUTTON(control->inner)) != FALSE;
    });
}

void GtkDialogWindow::fillList(int id, std::span<const std::string_view> entries) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr || control->control->kind != ControlKind::DropDownList) return;
        GtkStringList* list = gtk_string_list_new(nullptr);
        for (const std::string_view entry : entries) {
            const std::string copy(entry);
            gtk_string_list_append(list, copy.c_str());
        }
        // Replacing the model may change the selection and notify, which must not pass for a
        // choice by the user.
        ++writing_;
        gtk_drop_down_set_model(GTK_DROP_DOWN(control->inner), G_LIST_MODEL(list));
        --writing_;
        // The drop-down has taken its own reference to the model, so ours is given up.
        g_object_unref(list);
        // The drop-down always shows an entry; the list has none selected until told.
        unselected_[id] = true;
    });
}

void GtkDialogWindow::selectListItem(int id, int index) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr || control->control->kind != ControlKind::DropDownList) return;
        GListModel* model = gtk_drop_down_get_model(GTK_DROP_DOWN(control->inner));
        const int count = model == nullptr ? 0 : static_cast<int>(g_list_model_get_n_items(model));
        // With three entries, 0 to 2 are accepted. An index of -1 or 3 marks the list as
        // unselected, so selectedListItem returns -1 although the drop-down still shows an entry.
        const bool inList = index >= 0 && index < count;
        unselected_[id] = !inList;
        if (!inList) return;
        ++writing_;
        gtk_drop_down_set_selected(GTK_DROP_DOWN(control->inner), static_cast<guint>(index));
        --writing_;
    });
}

int GtkDialogWindow::selectedListItem(int id) const {
    return callOnMainThread([&] {
        const BuiltControl* control = find(id);
        if (control == nullptr || control->control->kind != ControlKind::DropDownList) return -1;
        const auto unselected = unselected_.find(id);
        if (unselected != unselected_.end() && unselected->second) return -1;
        const guint selected = gtk_drop_down_get_selected(GTK_DROP_DOWN(control->inner));
        return selected == GTK_INVALID_LIST_POSITION ? -1 : static_cast<int>(selected);
    });
}

void GtkDialogWindow::updateProgress(const BuiltControl& control) {
    // Computed in double because high may be below low, where an unsigned difference would wrap to
    // a huge number. An empty or reversed range counts as nothing done. For 0 to 200, position 150
    // gives a share of 0.75 and "75 %", and 199 gives "99 %".
    const double span = static_cast<double>(control.high) - control.low;
    const double done =
        span <= 0 ? 0 : (static_cast<double>(control.position) - control.low) / span;
    const double share = std::clamp(done, 0.0, 1.0);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(control.inner), share);
    // The label is optional: without one under this key, just the bar is updated.
    if (auto* percent =
            GTK_LABEL(g_object_get_data(G_OBJECT(control.inner), kProgressPercentKey))) {
        // Whole percents, rounded down: 100 % only once all is done.
        const std::string text = std::to_string(static_cast<int>(share * 100)) + " %";
        gtk_label_set_text(percent, text.c_str());
    }
}

void GtkDialogWindow::setRange(int id, std::uint32_t low, std::uint32_t high) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        control->low = low;
        control->high = high;
        // A reversed range collapses to the single value low, since std::clamp needs its upper
        // bound not to be below its lower one.
        const std::uint32_t top = std::max(low, high);
        switch (control->control->kind) {
            case ControlKind::Trackbar:
                // Narrowing the range can move the slider's value and emit a change, so this
                // counts as a write by the window. The stored position is clamped to match.
                ++writing_;
                gtk_range_set_range(GTK_RANGE(control->inner), low, top);
                --writing_;
                control->position = std::clamp(control->position, low, top);
                break;
            case ControlKind::ProgressBar:
                control->position = std::clamp(control->position, low, top);
                updateProgress(*control);
                break;
            default:
                break;
        }
    });
}

void GtkDialogWindow::setPosition(int id, std::uint32_t position) {
    runOnMainThread([&] {
        BuiltControl* control = find(id);
        if (control == nullptr) return;
        const ControlKind kind = control->control->kind;
        if (kind != ControlKind::UpDown && kind != ControlKind::Trackbar &&
            kind != ControlKind::ProgressBar) {
            return;
        }
        // Out-of-range values are pulled in rather than refused: with a range of 1 to 10, 0
        // becomes 1 and 50 becomes 10. For an up-down this stores the number without touching its
        // buddy's text.
        control->position =
            std::clamp(position, control->low, std::max(control->low, control->high));
        if (kind == ControlKind::Trackbar) {
            ++writing_;
            gtk_range_set_value(GTK_RANGE(control->inner), control->position);
            --writing_;
        } else if (kind == ControlKind::ProgressBar) {
            updateProgress(*control);
        }
    });
}

std::uint32_t GtkDialogWindow::position(int id) const {
    return callOnMainThread([&]() -> std::uint32_t {
        const BuiltControl* control = find(id);
        if (control == nullptr) return 0;
        if (control->control->kind == ControlKind::Trackbar) {
            // The user's dragging changes the widget and not the stored position, so a trackbar is
            // read directly. The value is rounded to the nearest whole number, 2.6 to 3, and kept
            // from going below zero before the unsigned conversion.
            const double value = gtk_range_get_value(GTK_RANGE(control->inner));
            return static_cast<std::uint32_t>(std::lround(std::max(value, 0.0)));
        }
        return control->position;
    });
}

void GtkDialogWindow::setTooltip(int id, std::string_view text) {
    runOnMainThread([&] {
        if (BuiltControl* control = find(id)) {
            const std::string copy(text);
            gtk_widget_set_tooltip_text(control->placed, copy.c_str());
        }
    });
}

void GtkDialogWindow::setCaption(std::string_view caption) {
    runOnMainThread([&] {
        if (destroyed_ || window_ == nullptr) return;
        const std::string copy(caption);
        gtk_window_set_title(window_, copy.c_str());
    });
}

void GtkDialogWindow::setTopmost(bool topmost) {
    runOnMainThread([&] {
        // Remembered even when there is no window to apply it to; show applies it again after
        // presenting.
        topmost_ = topmost;
        if (!destroyed_ && window_ != nullptr) setKeepAbove(window_, topmost);
    });
}

gboolean onTimerSource(gpointer data);

// Owned by its GLib source, whose destroy notification deletes it once the source is removed. The
// window pointer is borrowed.
struct TimerData {
    GtkDialogWindow* window;
    int id;
};

// The handler may stop this very timer, so the data is not read after timerFired. Otherwise the
// source repeats until it is removed.
gboolean onTimerSource(gpointer data) {
    auto* timer = static_cast<TimerData*>(data);
    timer->window->timerFired(timer->id);
    return G_SOURCE_CONTINUE;
}

void GtkDialogWindow::startTimer(int timerId, unsigned milliseconds) {
    runOnMainThread([&] {
        if (destroyed_) return;
        // Starting a running id restarts it. The old source must go first: once its number is
        // overwritten in timers_, nothing could stop it.
        if (const auto it = timers_.find(timerId); it != timers_.end()) g_source_remove(it->second);
        auto* data = new TimerData{this, timerId};
        // An interval of 0 is raised to 1 ms, as a zero timeout would be ready again on every turn
        // of the main loop.
        timers_[timerId] =
            g_timeout_add_full(G_PRIORITY_DEFAULT, std::max(milliseconds, 1u), onTimerSource, data,
                               [](gpointer timer) { delete static_cast<TimerData*>(timer); });
    });
}

void GtkDialogWindow::stopTimer(int timerId) {
    runOnMainThread([&] {
        const auto it = timers_.find(timerId);
        if (it == timers_.end()) return;
        g_source_remove(it->second);
        timers_.erase(it);
    });
}

// Clearing the map makes a second call harmless, which matters because both widgetsGone and the
// destructor come here.
void GtkDialogWindow::removeTimers() {
    for (const auto& [id, source] : timers_)
        g_source_remove(source);
    timers_.clear();
}

void GtkDialogWindow::timerFired(int timerId) {
    // A tick counts while its id is still in timers_, so one arriving for a stopped timer is
    // dropped.
    if (destroyed_ || events_ == nullptr || timers_.count(timerId) == 0) return;
    events_->onTimer(timerId);
}

void GtkDialogWindow::hide() {
    runOnMainThread([&] {
        if (!destroyed_ && window_ != nullptr) gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
    });
}

void GtkDialogWindow::show() {
    runOnMainThread([&] {
        if (destroyed_ || window_ == nullptr) return;
        gtk_window_present(window_);
        if (topmost_) setKeepAbove(window_, true);
    });
}

void GtkDialogWindow::destroy() {
    runOnMainThread([&] {
        if (destroyed_) return;
        if (window_ != nullptr) {
            gtk_window_destroy(window_);
        } else {
            // A page has no window to destroy, so the bookkeeping is run directly.
            widgetsGone();
        }
    });
}

// The order matters: timers stop and destroyed_ is set before onDestroy, so operations called from
// that handler find nothing to act on and a repeated call returns at once. The handler comes last,
// and no member is touched after it.
void GtkDialogWindow::widgetsGone() {
    if (destroyed_) return;
    removeTimers();
    destroyed_ = true;
    controls_.clear();
    connected_.clear();
    if (events_ != nullptr) events_->onDestroy();
}

// Just records the end for dialogEnded to report; it neither hides nor destroys the window.
void GtkDialogWindow::endDialog() {
    dialogEnded_ = true;
}

void GtkDialogWindow::controlCommand(int id) {
    if (!destroyed_ && events_ != nullptr) events_->onCommand(id);
}

// An edit reports a change twice, as the edit control does (an update, then the change).
void GtkDialogWindow::editChanged(int id) {
    // Each call checks destroyed_ and events_ afresh, so if the first report destroys the widgets
    // or drops the events, the second does nothing.
    controlCommand(id);
    controlCommand(id);
}

void GtkDialogWindow::sliderMoved() {
    if (!destroyed_ && events_ != nullptr) (void)events_->onHorizontalScroll();
}

void GtkDialogWindow::filesDropped(std::span<const std::string> paths) {
    if (!destroyed_ && events_ != nullptr) events_->onFilesDropped(paths);
}

void GtkDialogWindow::contextCommand(int command) {
    if (!destroyed_ && events_ != nullptr) (void)events_->onSystemCommand(command);
}

// The buddy of an up-down is the control before it; the arrows read its number, step it
// inside the range and write it back, which the buddy reports as its change.
void GtkDialogWindow::spin(int upDownId, int steps) {
    BuiltControl* arrows = find(upDownId);
    if (arrows == nullptr) return;
    int buddy = kNoId;
    // Starts at 1 because the first control in the table has none before it to be its buddy.
    for (std::size_t i = 1; i < controls_.size(); ++i) {
        if (controls_[i].control->id == upDownId) buddy = controls_[i - 1].control->id;
    }
    if (buddy == kNoId) return;
    const std::uint32_t low = arrows->low;
    const std::uint32_t high = std::max(arrows->low, arrows->high);
    // The typed number is brought into range before stepping: with a range of 1 to 64, a field
    // holding 0 counts as 1, and one step up gives 2.
    const std::uint32_t current = std::clamp(fieldNumber(*this, buddy), low, high);
    // Signed 64-bit arithmetic lets the sum pass either end before it is clamped. From 2, five
    // steps down give -3 and then low; in unsigned 32 bits the sum would wrap and land on high.
    const std::int64_t next =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(current) + steps, low, high);
    // Must be stored before the text is written: setItemText runs event handlers, which may
    // destroy the window and so clear the list that arrows points into.
    arrows->position = static_cast<std::uint32_t>(next);
    setItemText(buddy, std::to_string(next));
}

bool GtkDialogWindow::closeRequested() {
    // Without the cancel setting, the answer is that of onCloseRequest, or false when no events
    // are set. With it, command 2 is sent and the request counts as handled, even if nobody
    // receives the command.
    if (!closeSendsCancel_) return events_ != nullptr && events_->onCloseRequest();
    controlCommand(2);
    return true;
}

}  // namespace zarn::ui::gtk
