/*
 * Runs a wizard as a modal sheet: runSheet builds a SheetRun, and a nested main loop holds the
 * caller until the sheet ends. Clicks, keys and the pages' window events go through dispatch to a
 * page's handlers, and the index a Next or Back handler returns decides which page follows. A
 * page's window is created when the page is first shown and kept until the sheet goes. The state
 * all of this shares is the current page and the ending: a handler may close the sheet, so code
 * asks open() again after calling one. The window has to be built before the sheet is run.
 */
#include "ui/gtk/gtk_wizard_sheet.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/gtk/gtk_window.h"
#include "ui/gtk/gtk_window_keys.h"
#include "ui/posting_sheet.h"

namespace zarn::ui::gtk {

namespace {

// The window carries a pointer to its SheetRun under this key from build until the destructor
// clears it.
constexpr const char* kSheetKey = "zarn-wizard-sheet";

// The height a font entry gives in the tables' own font of 8 points, whose dialog units
// the pages are laid out in: scaled with the font of this display.
constexpr double kTableFontHeight = 13;

class SheetRun;

// Passes one page's window events on to that page, through the sheet's dispatch, and drops them
// once the sheet has ended. It holds plain references, so sheet and page must outlive it.
class PageEvents final : public WindowEvents {
public:
    PageEvents(SheetRun& sheet, WizardPage& page) : sheet_(sheet), page_(page) {}
    void onCommand(int id) override;
    void onTimer(int timerId) override;
    void onFilesDropped(std::span<const std::string> paths) override;

private:
    SheetRun& sheet_;
    WizardPage& page_;
};

// Open is the only state in which the sheet reacts. The other three are final: Finish and Cancel
// come from the user's buttons or keys, Closed from a call of close().
enum class Ending { Open, Finish, Cancel, Closed };

// One run of the sheet. Every event reaches the pages through dispatch, so that the
// buttons a page asks for are shown once its event is over, as a posted request is.
class SheetRun final : public PostingSheet {
public:
    // The three vectors run in parallel: index i means the same page in each. The page pointers
    // are borrowed, while the windows and events stay null until showPage fills their slot.
    SheetRun(std::span<WizardPage* const> pages) : pages_(pages.begin(), pages.end()) {
        windows_.resize(pages_.size());
        events_.resize(pages_.size());
    }

    // The windows are reset here in the body, while events_ still exists, because each window
    // holds a bare pointer to its PageEvents.
    ~SheetRun() override {
        // The pages' widgets go with the sheet's window, after the pages let go of them.
        for (auto& window : windows_)
            window.reset();
        // Null if build was never called.
        if (window_ != nullptr) {
            g_object_set_data(G_OBJECT(window_), kSheetKey, nullptr);
            g_signal_handlers_disconnect_by_data(window_, this);
            gtk_window_destroy(window_);
        }
    }

    void build();
    void run();
    [[nodiscard]] bool open() const { return ending_ == Ending::Open; }

    void pressNext();
    void pressBack();
    void pressFinish();
    void pressCancel();
    bool keyPressed(guint key, GdkModifierType modifiers);

    // ---- WizardSheet
    void close() override { end(Ending::Closed); }
    // Gives a label of an already created page its own font; any other control is left as it is.
    void setItemFont(Window& page, int id, const FontSpec& font) override;

private:
    // ---- PostingSheet: a closed sheet takes nothing posted
    [[nodiscard]] bool takesPosted() const override { return open(); }
    void showButtons(unsigned buttons) override { applyButtons(buttons); }
    void pressPostedNext() override { pressNext(); }

    void showPage(int index);
    void turn(int target);
    // Next or Back, while its button can be pressed: the page's handler says where the
    // sheet turns to.
    void pressTurn(GtkWidget* button, int (WizardPage::*handler)());
    void end(Ending ending);
    void applyButtons(unsigned buttons);

    std::vector<WizardPage*> pages_;
    std::vector<std::unique_ptr<GtkDialogWindow>> windows_;
    std::vector<std::unique_ptr<PageEvents>> events_;
    // Owned by GTK like every toplevel window, and released by gtk_window_destroy in the
    // destructor. The widgets below belong to it.
    GtkWindow* window_ = nullptr;
    GtkWidget* stack_ = nullptr;
    GtkWidget* back_ = nullptr;
    GtkWidget* next_ = nullptr;
    GtkWidget* finish_ = nullptr;
    GtkWidget* cancel_ = nullptr;
    // Set only while run() is at work; end() tests it before quitting.
    GMainLoop* loop_ = nullptr;
    // Stays -1 until the first page has been created, so handlers must check it before using it as
    // an index.
    int current_ = -1;
    Ending ending_ = Ending::Open;
};

void PageEvents::onCommand(int id) {
    if (sheet_.open()) sheet_.dispatch([&] { page_.onCommand(id); });
}

void PageEvents::onTimer(int timerId) {
    if (sheet_.open()) sheet_.dispatch([&] { page_.onTimer(timerId); });
}

void PageEvents::onFilesDropped(std::span<const std::string> paths) {
    if (sheet_.open()) sheet_.dispatch([&] { page_.onFilesDropped(paths); });
}

void onBack(GtkButton*, gpointer self) {
    static_cast<SheetRun*>(self)->pressBack();
}
void onNext(GtkButton*, gpointer self) {
    static_cast<SheetRun*>(self)->pressNext();
}
void onFinish(GtkButton*, gpointer self) {
    static_cast<SheetRun*>(self)->pressFinish();
}
void onCancel(GtkButton*, gpointer self) {
    static_cast<SheetRun*>(self)->pressCancel();
}
// TRUE keeps GTK from destroying the window. pressCancel asks the page, and the window itself is
// destroyed with the SheetRun.
gboolean onClose(GtkWindow*, gpointer self) {
    static_cast<SheetRun*>(self)->pressCancel();
    return TRUE;
}
gboolean onKey(GtkEventControllerKey*, guint key, guint, GdkModifierType modifiers, gpointer self) {
    return static_cast<SheetRun*>(self)->keyPressed(key, modifiers) ? TRUE : FALSE;
}

// An underscore in the label marks the letter that works with Alt. The row takes over the button,
// and the run is passed to the callback as its data.
GtkWidget* sheetButton(GtkWidget* row, const char* label, GCallback callback, SheetRun* run) {
    GtkWidget* button = gtk_button_new_with_mnemonic(label);
    g_signal_connect(button, "clicked", callback, run);
    gtk_box_append(GTK_BOX(row), button);
    return button;
}

void SheetRun::build() {
    window_ = GTK_WINDOW(gtk_window_new());
    g_object_set_data(G_OBJECT(window_), kSheetKey, this);
    gtk_window_set_resizable(window_, FALSE);
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_icon_name(window_, "zarn");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    stack_ = gtk_stack_new();
    gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_widget_set_margin_start(stack_, 6);
    gtk_widget_set_margin_end(stack_, 6);
    gtk_widget_set_margin_top(stack_, 6);
    gtk_widget_set_margin_bottom(stack_, 6);
    gtk_box_append(GTK_BOX(column), stack_);
    gtk_box_append(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_start(row, 8);
    gtk_widget_set_margin_end(row, 8);
    gtk_widget_set_margin_top(row, 8);
    gtk_widget_set_margin_bottom(row, 8);
    back_ = sheetButton(row, "< _Back", G_CALLBACK(onBack), this);
    next_ = sheetButton(row, "_Next >", G_CALLBACK(onNext), this);
    finish_ = sheetButton(row, "_Finish", G_CALLBACK(onFinish), this);
    cancel_ = sheetButton(row, "Cancel", G_CALLBACK(onCancel), this);
    gtk_widget_set_margin_start(cancel_, 6);
    gtk_box_append(GTK_BOX(column), row);
    gtk_window_set_child(window_, column);
    g_signal_connect(window_, "close-request", G_CALLBACK(onClose), this);
    GtkEventController* keys = gtk_event_controller_key_new();
    // Lets the sheet interpret Enter, Escape, Tab and the arrows before the focused widget can use
    // them up.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(onKey), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), keys);
    // Last, as it needs the buttons and the window. With no bits set, Back and Next are disabled
    // and Finish is hidden, until a page asks for something else.
    applyButtons(0);
}

void SheetRun::run() {
    loop_ = g_main_loop_new(nullptr, FALSE);
    if (!pages_.empty()) showPage(0);
    // A page may end the sheet while it is being created or activated. The loop is not running yet
    // at that point, so that quit would be lost and g_main_loop_run would never return; the test
    // skips the loop instead.
    if (open()) {
        gtk_window_present(window_);
        g_main_loop_run(loop_);
    }
    g_main_loop_unref(loop_);
    loop_ = nullptr;
}

// Finish takes the place of Next, as on the last page of a wizard of Windows.
void SheetRun::applyButtons(unsigned buttons) {
    // For Back and Finish together, Back is enabled, Next disappears and Finish appears as the
    // default. Finish is only ever shown or hidden, never disabled, and it wins if Next is asked
    // for as well.
    const bool finish = (buttons & kWizardFinish) != 0;
    gtk_widget_set_sensitive(back_, (buttons & kWizardBack) != 0);
    gtk_widget_set_sensitive(next_, (buttons & kWizardNext) != 0);
    gtk_widget_set_visible(next_, !finish);
    gtk_widget_set_visible(finish_, finish);
    GtkWidget* defaultButton = finish ? finish_ : next_;
    gtk_window_set_default_widget(window_, defaultButton);
    // Taken off the other button first, or both would look suggested after a change between Next
    // and Finish.
    gtk_widget_remove_css_class(finish ? next_ : finish_, "suggested-action");
    gtk_widget_add_css_class(defaultButton, "suggested-action");
}

// Creates the page on its first visit, activates it and only then brings it to the front, so it is
// seen with the contents its handlers gave it. An index outside the pages changes nothing.
void SheetRun::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    const auto i = static_cast<std::size_t>(index);
    // On later visits the window and what was entered in it are still there, and onCreate does not
    // run again.
    if (!windows_[i]) {
        windows_[i] =
            std::make_unique<GtkDialogWindow>(pages_[i]->table(), GtkDialogWindow::Kind::Page);
        events_[i] = std::make_unique<PageEvents>(*this, *pages_[i]);
        // Connected before onCreate, so that events the page causes there already reach it.
        windows_[i]->setEvents(events_[i].get());
        gtk_stack_add_child(GTK_STACK(stack_), windows_[i]->content());
        dispatch([&] { pages_[i]->onCreate(*windows_[i], *this); });
        // current_ still names the previous page here, or -1 for the first.
        if (!open()) return;
    }
    // Set before onSetActive, so that a Next the page posts from there is answered by this page
    // and not by the one before.
    current_ = index;
    dispatch([&] { pages_[i]->onSetActive(); });
    if (!open()) return;
    gtk_stack_set_visible_child(GTK_STACK(stack_), windows_[i]->content());
    const std::string title(pages_[i]->table().caption);
    gtk_window_set_title(window_, title.c_str());
    const std::vector<GtkWidget*> order = windows_[i]->tabOrder();
    if (!order.empty()) gtk_widget_grab_focus(order.front());
}

// Leaves the current page and then shows the target, which is an index into the pages: a handler
// returning 2 on page 0 skips page 1. The page being left may close the sheet in onKillActive, and
// then no other page is shown.
void SheetRun::turn(int target) {
    if (target == WizardPage::kStayOnPage || !open()) return;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    dispatch([&] { page.onKillActive(); });
    if (open()) showPage(target);
}

void SheetRun::pressTurn(GtkWidget* button, int (WizardPage::*handler)()) {
    // Enter and a posted Next arrive without a click, so the button's state has to be checked
    // here; GTK checks it only for clicks.
    if (!open() || current_ < 0 || !gtk_widget_is_sensitive(button)) return;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    // Remains in force if the handler sets nothing, and turn then does nothing.
    int target = WizardPage::kStayOnPage;
    dispatch([&] { target = (page.*handler)(); });
    // Outside the dispatch, so that the handler's event is over before the page is left.
    turn(target);
}

void SheetRun::pressNext() {
    pressTurn(next_, &WizardPage::onWizardNext);
}

void SheetRun::pressBack() {
    pressTurn(back_, &WizardPage::onWizardBack);
}

void SheetRun::pressFinish() {
    // Visibility is the test because applyButtons turns Finish on and off by showing and hiding
    // it.
    if (!open() || current_ < 0 || !gtk_widget_get_visible(finish_)) return;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    dispatch([&] { page.onWizardFinish(); });
    // The page cannot refuse here. If it closed the sheet in its handler, end() ignores this call
    // and the ending stays Closed.
    end(Ending::Finish);
}

// The page may have work to stop before the sheet can close.
void SheetRun::pressCancel() {
    if (!open()) return;
    // Without a current page there is nobody to ask, and the sheet is cancelled directly.
    if (current_ >= 0) {
        WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
        bool closes = true;
        dispatch([&] { closes = page.onQueryCancel(); });
        if (!closes) return;
    }
    end(Ending::Cancel);
}

// The first ending counts and later ones are ignored. The loop only stops turning here; control
// returns to run() once the present handler has finished.
void SheetRun::end(Ending ending) {
    if (!open()) return;
    ending_ = ending;
    if (loop_ != nullptr) g_main_loop_quit(loop_);
}

bool SheetRun::keyPressed(guint key, GdkModifierType modifiers) {
    if (!open()) return false;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
    const DialogKey meaning = classifyKey(key, modifiers, focus);
    switch (meaning) {
        case DialogKey::Cancel:
            pressCancel();
            return true;
        case DialogKey::Default:
            // Enter goes to whichever of the two buttons is showing. If Next is disabled,
            // pressNext does nothing and the key is still used up.
            if (gtk_widget_get_visible(finish_)) {
                pressFinish();
            } else {
                pressNext();
            }
            return true;
        case DialogKey::TabForward:
        case DialogKey::TabBackward: {
            // Page and sheet form one ring: the page's stops, then the buttons that can be used.
            // With Back and Next enabled that is the page, Back, Next, Cancel and round to the
            // page again. Hidden and disabled buttons are left out, as they could not take the
            // focus.
            std::vector<GtkWidget*> order;
            if (current_ >= 0) order = windows_[static_cast<std::size_t>(current_)]->tabOrder();
            for (GtkWidget* button : {back_, next_, finish_, cancel_}) {
                if (gtk_widget_is_sensitive(button) && gtk_widget_get_visible(button)) {
                    order.push_back(button);
                }
            }
            moveFocusAlong(order, focus, meaning == DialogKey::TabForward);
            return true;
        }
        case DialogKey::GroupNext:
        case DialogKey::GroupPrevious:
            if (current_ >= 0) {
                windows_[static_cast<std::size_t>(current_)]->chooseInGroup(
                    focus, meaning == DialogKey::GroupNext);
            }
            return true;
        case DialogKey::Other:
            break;
    }
    return false;
}

void SheetRun::setItemFont(Window& page, int id, const FontSpec& font) {
    for (const auto& window : windows_) {
        // Finds the page's own GtkDialogWindow by address. Slots of pages not yet created are null
        // and do not match.
        if (window.get() != &page) continue;
        GtkWidget* label = window->widget(id);
        if (label == nullptr || !GTK_IS_LABEL(label)) return;
        // A height of 24 on a display whose characters are 16 high gives 24 * 16 / 13, about 29.5
        // pixels for the cell. The factor 0.8 below makes that about 23.6 for the em, which Pango
        // takes multiplied by PANGO_SCALE.
        const double pixels = font.height * window->units().characterHeight / kTableFontHeight;
        PangoAttrList* attributes = pango_attr_list_new();
        const std::string face(font.face);
        // Pango reads a list of families, so serif stands in where the face is not installed.
        pango_attr_list_insert(attributes, pango_attr_family_new((face + ",serif").c_str()));
        // The height of a font entry is that of its character cell, a little above the
        // size of its em.
        pango_attr_list_insert(
            attributes, pango_attr_size_new_absolute(static_cast<int>(pixels * 0.8 * PANGO_SCALE)));
        // Zero or less means no wish and gives the normal weight. Others are limited to 100 to
        // 1000: 50 becomes 100 and 1200 becomes 1000.
        const int weight =
            font.weight <= 0 ? PANGO_WEIGHT_NORMAL : std::clamp(font.weight, 100, 1000);
        pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
        gtk_label_set_attributes(GTK_LABEL(label), attributes);
        // The label keeps its own reference to the list, and the list owns the attributes inserted
        // into it.
        pango_attr_list_unref(attributes);
    }
}

}  // namespace

void GtkWizardSheets::runSheet(std::string_view caption, std::span<WizardPage* const> pages) {
    (void)caption;  // the sheet shows the title of its current page instead
    // Lives on the stack for the length of the call: when run() returns, the destructor removes
    // the pages' windows and the sheet. The caller is not told how the sheet ended; the pages
    // learn it through their handlers.
    SheetRun run(pages);
    run.build();
    run.run();
}

}  // namespace zarn::ui::gtk
