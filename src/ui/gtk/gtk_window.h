#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "ui/dialog_window.h"
#include "ui/gtk/gtk_controls.h"
#include "ui/gtk/gtk_mnemonics.h"
#include "ui/window_events.h"

namespace zarn::ui::gtk {

// The window operations on the GTK widgets of one table: a window of its own, or a page
// that another window (the wizard's sheet) holds. Calls from another thread than the main
// one are carried to the main loop, and the caller waits for them. Once the widgets are
// gone every operation does nothing, as on a destroyed Win32 window.
class GtkDialogWindow final : public DialogWindow {
public:
    enum class Kind { TopLevel, Page };
    // Must be made on the main thread. owner, when given, is the window this one stays
    // above (a modal dialog's owner).
    GtkDialogWindow(const DialogTable& table, Kind kind, GtkWindow* owner = nullptr);
    ~GtkDialogWindow() override;
    GtkDialogWindow(const GtkDialogWindow&) = delete;
    GtkDialogWindow& operator=(const GtkDialogWindow&) = delete;

    // Where the events of the widgets go; null drops them.
    void setEvents(WindowEvents* events) { events_ = events; }
    // What a click on the close box does: destroy the window (the main window) or send
    // the command 2 (a dialog).
    void setCloseSendsCancel(bool sendsCancel) { closeSendsCancel_ = sendsCancel; }

    [[nodiscard]] const DialogTable& table() const { return table_; }
    [[nodiscard]] GtkWindow* topLevel() const { return window_; }
    // The fixed layout of the controls; a page puts it into its sheet.
    [[nodiscard]] GtkWidget* content() const { return content_; }
    [[nodiscard]] const DialogUnits& units() const { return units_; }
    [[nodiscard]] bool destroyed() const { return destroyed_; }
    // The widget of the control with this id, or null; for the host and the tests.
    [[nodiscard]] GtkWidget* widget(int id) const;
    // The focusable controls in the Tab order of the table.
    [[nodiscard]] std::vector<GtkWidget*> tabOrder() const;

    // The window of this renderer that shows the widget, or null.
    [[nodiscard]] static GtkDialogWindow* of(GtkWidget* widget);

    // Renderer services: an icon beside a button's caption; a command in the window's
    // context menu, sent to onSystemCommand.
    void setButtonIcon(int id, int iconId);
    void addContextCommand(int command, std::string_view text);
    // A key with its modifiers (Control, Shift, Alt) that sends the command, as a click on
    // the control of that id would: nothing while that control is disabled.
    void addShortcut(guint key, GdkModifierType modifiers, int command);
    // The letters Alt works the controls with; set once, before the captions change.
    void setMnemonics(std::span<const Mnemonic> mnemonics);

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
    // Presenting the shown window raises it and asks the window manager for the focus.
    void bringToFront() override { show(); }
    void destroy() override;
    [[nodiscard]] bool hasFocus(int id) const override;
    void returnFocus(int fallbackId) override;
    void focusItem(int id) override;
    void endDialog() override;

    // Whether endDialog was called since the window was made.
    [[nodiscard]] bool dialogEnded() const { return dialogEnded_; }

    // ---- called from the widgets' signals
    void controlCommand(int id);
    void editChanged(int id);
    void sliderMoved();
    void spin(int upDownId, int steps);
    void timerFired(int timerId);
    void filesDropped(std::span<const std::string> paths);
    void contextCommand(int command);
    bool closeRequested();
    void widgetsGone();
    [[nodiscard]] bool writing() const { return writing_ > 0; }
    // Keys the window handles itself, as the dialog manager does: Escape, Enter, Tab and
    // the arrows on a radio button.
    bool keyPressed(guint key, GdkModifierType modifiers);
    // Chooses the next (or previous) radio button of the group that holds the focus, round
    // the group and past those switched off or hidden, and gives it the focus.
    void chooseInGroup(GtkWidget* focus, bool forward);

private:
    [[nodiscard]] BuiltControl* find(int id);
    [[nodiscard]] const BuiltControl* find(int id) const;
    [[nodiscard]] bool holdsFocus(const BuiltControl& control) const;
    // The indexes of the radio buttons in the group of the control at this index, in
    // table order.
    [[nodiscard]] std::vector<std::size_t> radioGroup(std::size_t index) const;
    [[nodiscard]] bool usable(const BuiltControl& control) const;
    void connectSignals();
    void updateProgress(const BuiltControl& control);
    void removeTimers();

    const DialogTable& table_;
    Kind kind_;
    GtkWindow* window_ = nullptr;
    GtkWidget* content_ = nullptr;
    DialogUnits units_;
    std::vector<BuiltControl> controls_;
    // Lists filled since their last selection: a filled list has no selection yet.
    std::map<int, bool> unselected_;
    std::map<int, guint> timers_;
    WindowEvents* events_ = nullptr;
    bool closeSendsCancel_ = false;
    bool destroyed_ = false;
    bool dialogEnded_ = false;
    bool topmost_ = false;
    // The control that held the focus when it was switched off, until the focus goes
    // back; kNoId when none did.
    int parked_ = kNoId;
    // Set while the window itself writes a control, so that the write is not taken for
    // the user's.
    int writing_ = 0;
    GtkWidget* contextMenu_ = nullptr;
    struct Shortcut {
        guint key;
        GdkModifierType modifiers;
        int command;
    };
    std::vector<Shortcut> shortcuts_;
    std::vector<GObject*> connected_;
};

}  // namespace zarn::ui::gtk
