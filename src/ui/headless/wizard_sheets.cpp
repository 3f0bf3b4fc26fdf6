/*
 * Runs a wizard in memory, with a queued driver pressing the buttons in place of a user. Each page
 * gets its HeadlessWindow when first shown and keeps it, contents included, when the wizard turns
 * away and back. A press calls the current page's handler, whose answer picks the next page. The
 * sheet's ending starts as Open; once it changes, page events and further presses are ignored.
 */
#include "ui/headless/wizard_sheets.h"

namespace zarn::ui::headless {

// Passes a page window's events to its page, through the sheet so that what they post
// is carried out afterwards.
class HeadlessSheet::PageEvents final : public WindowEvents {
public:
    PageEvents(HeadlessSheet& sheet, WizardPage& page) : sheet_(sheet), page_(page) {}
    void onCommand(int id) override {
        // Windows can still send events while the sheet is being ended; the page no longer hears
        // them.
        if (sheet_.ending_ != SheetEnding::Open) return;
        sheet_.dispatch([&] { page_.onCommand(id); });
    }
    void onTimer(int timerId) override {
        if (sheet_.ending_ != SheetEnding::Open) return;
        sheet_.dispatch([&] { page_.onTimer(timerId); });
    }
    void onFilesDropped(std::span<const std::string> paths) override {
        if (sheet_.ending_ != SheetEnding::Open) return;
        sheet_.dispatch([&] { page_.onFilesDropped(paths); });
    }

private:
    HeadlessSheet& sheet_;
    WizardPage& page_;
};

HeadlessSheet::HeadlessSheet(std::string caption, std::span<WizardPage* const> pages)
    : caption_(std::move(caption)), pages_(pages.begin(), pages.end()) {
    // Both lists run parallel to the pages. An empty slot means that the page has not been shown
    // yet.
    windows_.resize(pages_.size());
    events_.resize(pages_.size());
}

HeadlessSheet::~HeadlessSheet() {
    for (auto& window : windows_) {
        // Detached first, so that no window can call a receiver that is destroyed along with the
        // sheet.
        if (window) window->setEvents(nullptr);
    }
}

void HeadlessSheet::open() {
    if (!pages_.empty()) showPage(0);
}

void HeadlessSheet::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    const auto i = static_cast<std::size_t>(index);
    // A negative index means that no page has been shown yet.
    if (current_ >= 0) windows_[static_cast<std::size_t>(current_)]->hide();
    if (!windows_[i]) {
        windows_[i] = std::make_unique<HeadlessWindow>(pages_[i]->table());
        events_[i] = std::make_unique<PageEvents>(*this, *pages_[i]);
        // Receiver and tooltip window must be in place before onCreate: tooltips set there would
        // otherwise be dropped, and commands caused by filling edit fields would not reach the
        // page.
        windows_[i]->setEvents(events_[i].get());
        windows_[i]->createTooltipWindow();
        dispatch([&] { pages_[i]->onCreate(*windows_[i], *this); });
    }
    // Set before onSetActive, so current() already gives the new page there. During onCreate it
    // still means the previous one.
    current_ = index;
    shown_.push_back(index);
    dispatch([&] { pages_[i]->onSetActive(); });
    windows_[i]->show();
}

// Staying sends no onKillActive. Otherwise the old page hears of it before the new one is created
// or activated.
void HeadlessSheet::turn(int target) {
    if (target == WizardPage::kStayOnPage) return;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    dispatch([&] { page.onKillActive(); });
    showPage(target);
}

void HeadlessSheet::end(SheetEnding ending) {
    // Changed before the windows are destroyed, so that events sent during destruction are
    // dropped.
    ending_ = ending;
    for (auto& window : windows_) {
        if (window) window->destroy();
    }
}

void HeadlessSheet::close() {
    // An ending already reached is kept.
    if (ending_ == SheetEnding::Open) end(SheetEnding::Closed);
}

void HeadlessSheet::setItemFont(Window& page, int id, const FontSpec& font) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // The window's address tells which page is meant. The slot is filled before onCreate, so
        // fonts can be set there.
        if (windows_[i].get() == &page) fonts_[{static_cast<int>(i), id}] = font;
    }
}

// True means that the button could be pressed, not that the page turned.
bool HeadlessSheet::pressTurn(unsigned button, int (WizardPage::*handler)()) {
    if (ending_ != SheetEnding::Open || (buttons_ & button) == 0) return false;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    int target = WizardPage::kStayOnPage;
    dispatch([&] { target = (page.*handler)(); });
    // The handler may have closed the sheet, in which case its answer no longer counts.
    if (ending_ == SheetEnding::Open) turn(target);
    return true;
}

bool HeadlessSheet::pressNext() {
    return pressTurn(kWizardNext, &WizardPage::onWizardNext);
}

bool HeadlessSheet::pressBack() {
    return pressTurn(kWizardBack, &WizardPage::onWizardBack);
}

bool HeadlessSheet::pressFinish() {
    if (ending_ != SheetEnding::Open || (buttons_ & kWizardFinish) == 0) return false;
    WizardPage& page = *pages_[static_cast<std::size_t>(current_)];
    dispatch([&] { page.onWizardFinish(); });
    // If the handler closed the sheet itself, that ending stays.
    if (ending_ == SheetEnding::Open) end(SheetEnding::Finish);
    return true;
}

bool HeadlessSheet::pressCancel() {
    if (ending_ != SheetEnding::Open) return false;
    if (current_ >= 0) {
        bool closes = true;
        dispatch([&] { closes = pages_[static_cast<std::size_t>(current_)]->onQueryCancel(); });
        // The press did happen even though the page refused to close, hence true.
        if (!closes) return true;
    }
    end(SheetEnding::Cancel);
    return true;
}

// Null for an index out of range and for a page not shown yet.
HeadlessWindow* HeadlessSheet::page(int index) const {
    if (index < 0 || index >= static_cast<int>(windows_.size())) return nullptr;
    return windows_[static_cast<std::size_t>(index)].get();
}

// Needs a page to have been shown; there is no test for it.
HeadlessWindow& HeadlessSheet::current() const {
    return *windows_[static_cast<std::size_t>(current_)];
}

std::optional<FontSpec> HeadlessSheet::font(int page, int id) const {
    const auto it = fonts_.find({page, id});
    return it == fonts_.end() ? std::nullopt : std::optional<FontSpec>(it->second);
}

void HeadlessWizardSheets::queueDriver(Driver driver) {
    drivers_.push_back(std::move(driver));
}

void HeadlessWizardSheets::runSheet(std::string_view caption, std::span<WizardPage* const> pages) {
    ++runs_;
    HeadlessSheet sheet{std::string(caption), pages};
    // Opened before the driver runs, so the driver finds the first page ready.
    sheet.open();
    Driver driver;
    if (!drivers_.empty()) {
        // Each run uses up one driver, in the order they were queued.
        driver = std::move(drivers_.front());
        drivers_.pop_front();
    }
    if (driver) {
        driver(sheet);
        // Counted before cancelUnasked, while it still shows that the driver left the sheet open.
        if (sheet.ending() == SheetEnding::Open) ++unended_;
    }
    sheet.cancelUnasked();
    // Copied because the sheet ends with this call.
    lastEnding_ = sheet.ending();
}

}  // namespace zarn::ui::headless
