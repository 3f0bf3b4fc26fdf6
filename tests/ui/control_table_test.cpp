/*
 * Checks how radio buttons are grouped in dialog tables and how a headless click uses those
 * groups. kControls is a small table with two groups for radioGroupOf, while wizardRadioGroup is
 * asked about the real wizard pages. CheckRecorder listens to a window built from the small table
 * and notes the check states at the moment a command arrives.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/control_table.h"
#include "ui/headless/headless_window.h"
#include "ui/window_events.h"
#include "ui/wizard_table.h"

namespace zarn::ui {
namespace {

using K = ControlKind;

// Two radio groups with a check box and a field between them: a group runs to the next
// control that opens one, whatever lies between.
constexpr std::array<Control, 7> kControls{{
    {11, K::AutoRadioButton, "A", 0, 0, 10, 10, kStyleGroupStart | kStyleTabStop},
    {12, K::AutoRadioButton, "B", 0, 10, 10, 10},
    {13, K::Edit, "", 0, 20, 10, 10, kStyleTabStop},
    {14, K::AutoRadioButton, "C", 0, 30, 10, 10},
    {15, K::AutoCheckBox, "box", 0, 40, 10, 10, kStyleGroupStart | kStyleTabStop},
    {16, K::AutoRadioButton, "D", 0, 50, 10, 10},
    {17, K::AutoRadioButton, "E", 0, 60, 10, 10},
}};
constexpr DialogTable kTable{"", 0, "t", "", "MS Sans Serif", 8, 100, 100, kDialogNone, kControls};

TEST(ControlTableTest, RadioGroupRunsFromOneGroupStartToTheNext) {
    // The group opened by 11 ends before 15. The field 13 lies inside it but is left out, and 14
    // still belongs.
    EXPECT_EQ(radioGroupOf(kTable, 12), (std::vector<int>{11, 12, 14}));
    EXPECT_EQ(radioGroupOf(kTable, 14), (std::vector<int>{11, 12, 14}));
    EXPECT_EQ(radioGroupOf(kTable, 17), (std::vector<int>{16, 17}));
    // An edit field, a check box that itself opens a group, and kNoId give no group.
    EXPECT_TRUE(radioGroupOf(kTable, 13).empty());
    EXPECT_TRUE(radioGroupOf(kTable, 15).empty());
    EXPECT_TRUE(radioGroupOf(kTable, kNoId).empty());
}

TEST(ControlTableTest, WizardGroupsHoldTheirPagesChoicesOnly) {
    EXPECT_TRUE(wizardRadioGroup(kFilePage).empty());
    // The expected size follows presetChoices, with two further buttons in the same group, so the
    // number of presets is not fixed here.
    EXPECT_EQ(wizardRadioGroup(kMethodPage).size(), presetChoices().size() + 2);
    EXPECT_EQ(wizardRadioGroup(kDestinationPage),
              (std::vector<int>{
                  destination_page::kDesktopChoice, destination_page::kSameFolderChoice,
                  destination_page::kNamedOnDesktopChoice, destination_page::kNamedInFolderChoice,
                  destination_page::kSelectedFolderChoice}));
    EXPECT_EQ(wizardRadioGroup(kOptionsPage),
              (std::vector<int>{options_page::kUseZarnChoice, options_page::kBatchFileChoice}));
}

// Records the check states each command finds.
class CheckRecorder final : public WindowEvents {
public:
    explicit CheckRecorder(headless::HeadlessWindow& window) : window_(window) {}
    void onCommand(int id) override {
        seen.push_back({id, window_.isItemChecked(11), window_.isItemChecked(12),
                        window_.isItemChecked(14), window_.isItemChecked(16)});
    }
    void onTimer(int) override {}
    struct Seen {
        int id;
        bool a, b, c, d;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;

private:
    headless::HeadlessWindow& window_;
};

// Starts with 11 and 16 checked. Clicking 14 must clear 11 and leave 16, which is in the other
// group, and the recorder must already find it so: a command sent before the change would record
// 11 as checked.
TEST(ControlTableTest, HeadlessClickOnRadioSelectsItAndClearsItsGroupBeforeTheCommand) {
    headless::HeadlessWindow window(kTable);
    CheckRecorder recorder(window);
    window.setEvents(&recorder);
    window.checkItem(11, true);
    window.checkItem(16, true);
    ASSERT_TRUE(window.click(14));
    ASSERT_TRUE(window.click(14));  // a second click keeps it selected
    // Two commands for two clicks: the checkItem calls above report none, and a click on a
    // selected button still does.
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0], (CheckRecorder::Seen{14, false, false, true, true}));
    EXPECT_EQ(recorder.seen[1], (CheckRecorder::Seen{14, false, false, true, true}));
}

}  // namespace
}  // namespace zarn::ui
