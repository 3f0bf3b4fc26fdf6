/*
 * Checks that a control's text is read as an unsigned 32-bit number, with 0 for text that does not
 * fit, and that a number is written back with its digits grouped, both on a fake window.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "support/fake_ports.h"

namespace zarn {
namespace {

TEST(FieldNumber, ReadsDigitsBetweenBlanksAndZeroForAnythingElse) {
    const struct {
        const char* text;
        std::uint32_t number;
    } cases[] = {{"512", 512},      {"  42 ", 42}, {"", 0},    {"   ", 0},
                 {"12a", 0},        {"-3", 0},     {"4 2", 0}, {"4294967295", 4294967295u},
                 {"4294967296", 0}, {"007", 7}};
    for (const auto& c : cases) {
        testing::FakeWindow window;
        window.setItemText(1007, c.text);
        EXPECT_EQ(fieldNumber(window, 1007), c.number) << "'" << c.text << "'";
    }
}

TEST(GroupedNumberField, WritesTheGroupedTextIntoTheControl) {
    testing::FakeWindow window;
    setGroupedNumber(window, 1005, 5368709120u);
    setGroupedNumber(window, 1006, 12);
    EXPECT_EQ(window.itemText(1005), "5, 368, 709, 120");
    EXPECT_EQ(window.itemText(1006), "12");
    // One history entry: the control gets the finished text in a single write.
    EXPECT_EQ(window.textHistory(1005).size(), 1u);
}

}  // namespace
}  // namespace zarn
