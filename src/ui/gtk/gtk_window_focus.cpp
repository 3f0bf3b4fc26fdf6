// Where the keyboard focus of a GtkDialogWindow goes: Tab's stops, the radio groups the
// arrows go round, and the way back after a job.

#include <optional>
#include <vector>

#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_window.h"

namespace zarn::ui::gtk {

// An entry's focus is on the text widget inside it; a page's root is its sheet.
bool GtkDialogWindow::holdsFocus(const BuiltControl& control) const {
    GtkRoot* root = gtk_widget_get_root(control.inner);
    GtkWidget* focus = root == nullptr ? nullptr : gtk_root_get_focus(root);
    return focus != nullptr &&
           (focus == control.inner || gtk_widget_is_ancestor(focus, control.inner));
}

bool GtkDialogWindow::hasFocus(int id) const {
    return callOnMainThread([&] {
        const BuiltControl* control = find(id);
        return control != nullptr && holdsFocus(*control);
    });
}

// Enter goes to the focused push button, and otherwise to the default button only while
// that one is on (keyPressed): with the focus back on a control that is on, Enter never
// does nothing or quits.
void GtkDialogWindow::returnFocus(int fallbackId) {
    runOnMainThread([&] {
        const auto usable = [this](const BuiltControl* control) {
            return control != nullptr && this->usable(*control);
        };
        const BuiltControl* target = nullptr;
        if (parked_ != kNoId) {
            // The control the focus was pushed off, not one it landed on by chance.
            target = find(parked_);
            parked_ = kNoId;
        } else {
            for (const BuiltControl& control : controls_) {
                if (holdsFocus(control)) target = &control;
            }
        }
        if (!usable(target)) target = find(fallbackId);
        if (usable(target)) gtk_widget_grab_focus(target->inner);
    });
}

void GtkDialogWindow::focusItem(int id) {
    runOnMainThread([&] {
        if (BuiltControl* control = find(id)) gtk_widget_grab_focus(control->inner);
    });
}

bool GtkDialogWindow::usable(const BuiltControl& control) const {
    return gtk_widget_is_sensitive(control.placed) && gtk_widget_get_visible(control.placed);
}

// A group runs from a control that starts one to the next that does, as in a dialog
// template: the edit fields between a group's radio buttons do not end it.
std::vector<std::size_t> GtkDialogWindow::radioGroup(std::size_t index) const {
    std::size_t first = index;
    while (first > 0 && (controls_[first].control->style & kStyleGroupStart) == 0)
        --first;
    std::vector<std::size_t> group;
    for (std::size_t i = first; i < controls_.size(); ++i) {
        if (i > first && (controls_[i].control->style & kStyleGroupStart) != 0) break;
        if (isRadioButton(*controls_[i].control)) group.push_back(i);
    }
    return group;
}

void GtkDialogWindow::chooseInGroup(GtkWidget* focus, bool forward) {
    std::size_t at = controls_.size();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (isRadioButton(*controls_[i].control) && holdsFocus(controls_[i])) at = i;
    }
    if (at == controls_.size() || focus == nullptr) return;
    const std::vector<std::size_t> group = radioGroup(at);
    const auto count = static_cast<long>(group.size());
    long place = 0;
    for (long i = 0; i < count; ++i) {
        if (group[static_cast<std::size_t>(i)] == at) place = i;
    }
    for (long step = 1; step < count; ++step) {
        const long next = ((place + (forward ? step : -step)) % count + count) % count;
        const BuiltControl& target = controls_[group[static_cast<std::size_t>(next)]];
        if (!usable(target)) continue;
        gtk_widget_grab_focus(target.inner);
        // Chosen as a click chooses it, which the page hears as the button's command.
        gtk_check_button_set_active(GTK_CHECK_BUTTON(target.inner), TRUE);
        return;
    }
}

// A radio group is one stop: its chosen button, or its first one that is on, wherever it
// stands in the group.
std::vector<GtkWidget*> GtkDialogWindow::tabOrder() const {
    std::vector<GtkWidget*> order;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const BuiltControl& control = controls_[i];
        const Control& entry = *control.control;
        if (!usable(control)) continue;
        if (!isRadioButton(entry)) {
            if ((entry.style & kStyleTabStop) != 0) order.push_back(control.inner);
            continue;
        }
        std::optional<std::size_t> stop;
        for (const std::size_t j : radioGroup(i)) {
            if (!usable(controls_[j])) continue;
            if (!stop) stop = j;
            if (gtk_check_button_get_active(GTK_CHECK_BUTTON(controls_[j].inner))) {
                stop = j;
                break;
            }
        }
        if (stop == i) order.push_back(control.inner);
    }
    return order;
}

}  // namespace zarn::ui::gtk
