#include "ui/posting_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn::ui {
namespace {

// A sheet that writes down what it carries out, and when.
class RecordingSheet final : public PostingSheet {
public:
    std::vector<std::string> log;
    bool taking = true;

    void close() override {}
    void setItemFont(Window&, int, const FontSpec&) override {}

private:
    [[nodiscard]] bool takesPosted() const override { return taking; }
    void showButtons(unsigned buttons) override {
        log.push_back("buttons " + std::to_string(buttons));
    }
    void pressPostedNext() override { log.push_back("next"); }
};

// Posted during an event, nested ones included, the buttons and then Next come once the
// outermost event is over, whatever order they were posted in; the buttons posted last
// are the ones shown.
TEST(PostingSheetTest, WhatAnEventPostsComesAfterTheOutermostEventInOrder) {
    RecordingSheet sheet;
    sheet.dispatch([&] {
        sheet.postNext();
        sheet.setWizardButtons(kWizardNext);
        sheet.dispatch([&] { sheet.setWizardButtons(kWizardBack | kWizardNext); });
        sheet.log.push_back("inner event over");
    });
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"inner event over", "buttons 3", "next"}));
}

// Outside any event a post is carried out at once, and only once.
TEST(PostingSheetTest, APostOutsideAnEventHappensAtOnce) {
    RecordingSheet sheet;
    sheet.setWizardButtons(kWizardFinish);
    EXPECT_EQ(sheet.log, std::vector<std::string>{"buttons 4"});
    sheet.postNext();
    sheet.dispatch([] {});
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"buttons 4", "next"}));
}

// A sheet that takes nothing more (it has closed) is not pressed after its event.
TEST(PostingSheetTest, ASheetThatTakesNoMorePostsIsLeftAlone) {
    RecordingSheet sheet;
    sheet.dispatch([&] {
        sheet.postNext();
        sheet.taking = false;
    });
    EXPECT_TRUE(sheet.log.empty());
}

}  // namespace
}  // namespace zarn::ui
