#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/control_table.h"
#include "ui/window.h"
#include "ui/wizard_table.h"

namespace zarn::ui {

// The wizard buttons a page offers, combined by adding.
inline constexpr unsigned kWizardBack = 1;
inline constexpr unsigned kWizardNext = 2;
inline constexpr unsigned kWizardFinish = 4;

// What a page asks of the sheet that holds it.
class WizardSheet {
public:
    virtual ~WizardSheet() = default;
    // Posted: the sheet shows these buttons once the page's current event is over, so a
    // page may set them while it becomes active.
    virtual void setWizardButtons(unsigned buttons) = 0;
    // Posted too, behind any buttons posted before it: the sheet presses Next as the user
    // would, once the page's current event is over. For a page that offers Next.
    virtual void postNext() = 0;
    // Destroys the sheet's window: the run ends without Finish.
    virtual void close() = 0;
    // Gives a control of the page a font made for it, which lives as long as the page.
    virtual void setItemFont(Window& page, int id, const FontSpec& font) = 0;
};

// The logic of one page, called by the renderer for the page's events. A page is made
// the first time it is shown in a run (onCreate); it never refuses to be shown or left.
class WizardPage {
public:
    virtual ~WizardPage() = default;

    [[nodiscard]] virtual const DialogTable& table() const = 0;
    // The page's dialog exists; page and sheet stay valid for the rest of the run.
    virtual void onCreate(Window& page, WizardSheet& sheet) = 0;
    // The page is about to be shown.
    virtual void onSetActive() = 0;
    // The page is about to be left for another page.
    virtual void onKillActive() {}
    // Next or Back was pressed: the page to go to, or kStayOnPage.
    [[nodiscard]] virtual int onWizardNext() { return kStayOnPage; }
    [[nodiscard]] virtual int onWizardBack() { return kStayOnPage; }
    // Finish was pressed; the sheet closes afterwards.
    virtual void onWizardFinish() {}
    // Every notification of a control, keyed on its id alone.
    virtual void onCommand(int id) = 0;
    virtual void onFilesDropped(std::span<const std::string> paths) { (void)paths; }
    // A timer the page started on its window.
    virtual void onTimer(int timerId) { (void)timerId; }
    // The sheet's Cancel (its button, Escape or the close box) on this page: false keeps
    // the sheet open, for a page that has work of its own to stop first.
    [[nodiscard]] virtual bool onQueryCancel() { return true; }

    static constexpr int kStayOnPage = -1;
};

// What a renderer offers for the wizard: a modal property sheet in wizard style, without
// owner, over the pages in order, starting on the first. It returns once the sheet has
// closed by Finish, by its own Cancel, or by a page's close().
class WizardSheetRunner {
public:
    virtual ~WizardSheetRunner() = default;
    virtual void runSheet(std::string_view caption, std::span<WizardPage* const> pages) = 0;
};

}  // namespace zarn::ui
