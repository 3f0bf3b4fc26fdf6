#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/headless/headless_window.h"
#include "ui/posting_sheet.h"

namespace zarn::ui::headless {

// How a wizard run ended.
enum class SheetEnding {
    Open,
    Finish,
    Cancel,
    // A page destroyed the sheet.
    Closed,
};

// One run of the wizard's property sheet in memory. Each page's window is made the first
// time the page is shown, as the real sheet does, and the buttons that pages post take
// effect once the event that posted them is over. The user actions refuse (return false)
// what a user could not do: press a button the sheet does not offer, or act on a sheet
// that has closed.
class HeadlessSheet final : public PostingSheet {
public:
    HeadlessSheet(std::string caption, std::span<WizardPage* const> pages);
    ~HeadlessSheet() override;
    HeadlessSheet(const HeadlessSheet&) = delete;
    HeadlessSheet& operator=(const HeadlessSheet&) = delete;

    // Shows the first page.
    void open();

    // ---- WizardSheet
    void close() override;
    void setItemFont(Window& page, int id, const FontSpec& font) override;

    // ---- what a user does
    bool pressNext();
    bool pressBack();
    bool pressFinish();
    // The sheet's Cancel button, its Escape key or its close box. The page may keep the
    // sheet open (true all the same: the press was made).
    bool pressCancel();
    // Ends an open sheet as cancelled whatever its page says: the run is over.
    void cancelUnasked() {
        if (ending_ == SheetEnding::Open) end(SheetEnding::Cancel);
    }

    // ---- what a test looks at
    // The page's window, or null while the page has not been made in this run.
    [[nodiscard]] HeadlessWindow* page(int index) const;
    // The page's window; the page must have been made.
    [[nodiscard]] HeadlessWindow& current() const;
    [[nodiscard]] int currentPage() const { return current_; }
    [[nodiscard]] unsigned buttons() const { return buttons_; }
    [[nodiscard]] SheetEnding ending() const { return ending_; }
    [[nodiscard]] const std::string& caption() const { return caption_; }
    // The pages in the order they were shown, repeats included.
    [[nodiscard]] const std::vector<int>& shownPages() const { return shown_; }
    [[nodiscard]] std::optional<FontSpec> font(int page, int id) const;

private:
    class PageEvents;

    void showPage(int index);
    void turn(int target);
    // Next or Back, while the sheet shows that button: the page's handler says where the
    // sheet turns to.
    bool pressTurn(unsigned button, int (WizardPage::*handler)());
    void end(SheetEnding ending);
    // ---- PostingSheet
    void showButtons(unsigned buttons) override { buttons_ = buttons; }
    void pressPostedNext() override { (void)pressNext(); }

    std::string caption_;
    std::vector<WizardPage*> pages_;
    std::vector<std::unique_ptr<HeadlessWindow>> windows_;
    std::vector<std::unique_ptr<PageEvents>> events_;
    std::map<std::pair<int, int>, FontSpec> fonts_;
    std::vector<int> shown_;
    unsigned buttons_ = 0;
    int current_ = -1;
    SheetEnding ending_ = SheetEnding::Open;
};

// The wizard's sheet runner in memory. Each run is driven by the next queued driver,
// which acts on the sheet as a user would; with none queued nobody is there and the sheet
// is cancelled. A driver that leaves the sheet open is a test error: it is counted and the
// sheet is cancelled.
class HeadlessWizardSheets final : public WizardSheetRunner {
public:
    using Driver = std::function<void(HeadlessSheet& sheet)>;

    void queueDriver(Driver driver);
    void runSheet(std::string_view caption, std::span<WizardPage* const> pages) override;

    [[nodiscard]] unsigned runs() const { return runs_; }
    [[nodiscard]] unsigned unendedCount() const { return unended_; }
    [[nodiscard]] SheetEnding lastEnding() const { return lastEnding_; }
    [[nodiscard]] std::size_t driversLeft() const { return drivers_.size(); }

private:
    std::deque<Driver> drivers_;
    unsigned runs_ = 0;
    unsigned unended_ = 0;
    SheetEnding lastEnding_ = SheetEnding::Open;
};

}  // namespace zarn::ui::headless
