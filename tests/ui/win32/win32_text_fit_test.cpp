/*
 * Builds a small dialog of three chained lines and a button, runs fitTexts on it, and reads back
 * from the windows what each line shows and where it stands. Both cases share one layout and
 * differ in whether the first line fits its box. Words are compared without regard to spacing, so
 * that a moved break does not count as a changed text.
 */
#include "ui/win32/win32_text_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "ui/control_table.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {
namespace {

// FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK plainDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Runs of white space become one space and the ends are trimmed: "one  two " gives "one two".
std::string wordsOf(const std::string& text) {
    std::string words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

// A paragraph of three lines broken by hand in boxes 90 units wide, which a button on their
// right keeps from growing. Where a line is too long for its box the words are dealt out
// again over the same boxes, in their order, each line within its box; where every line
// fits, the table's breaks stand.
TEST(Win32TextFit, AParagraphBrokenByHandIsBrokenAnewOnlyWhereALineIsTooLong) {
    const struct {
        const char* what;
        std::array<const char*, 3> lines;
        bool brokenAnew;
    } cases[] = {
        {"a line too long", {"one two three four five six seven eight ", "nine", "ten"}, true},
        {"every line fits", {"one two", "three", "four"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two lines carry the mark that the text goes on; the third ends the paragraph.
        // The boxes end at 96 and the button begins at 100, beside all three.
        const std::array<Control, 4> controls{{
            {kNoId, ControlKind::StaticText, c.lines[0], 6, 6, 90, 8, kStyleLineGoesOn},
            {kNoId, ControlKind::StaticText, c.lines[1], 6, 15, 90, 8, kStyleLineGoesOn},
            {kNoId, ControlKind::StaticText, c.lines[2], 6, 24, 90, 8},
            {1, ControlKind::PushButton, "OK", 100, 4, 40, 30},
        }};
        const DialogTable table{"", 0,   "Fit", "",          "MS Sans Serif",
                                8,  150, 40,    kDialogNone, controls};
        const DialogTemplate dialogTemplate(table);
        HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate.get(),
                                                 nullptr, plainDialog, 0);
        ASSERT_NE(dialog, nullptr);
        fitTexts(dialog, table);

        std::vector<HWND> lines;
        // Children come in the order of the table, so the first three are the lines and the button
        // is left out.
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr && lines.size() < 3;
             child = GetWindow(child, GW_HWNDNEXT)) {
            lines.push_back(child);
        }
        ASSERT_EQ(lines.size(), 3u);
        std::string expected;
        std::string shown;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Control& line = controls[i];
            expected += std::string(c.lines[i]) + " ";
            const std::string text = textOf(lines[i]);
            shown += text + " ";
            const TextRoom room = textRoom(lines[i], ControlKind::StaticText);
            EXPECT_LE(room.needed, room.available) << text;
            // In a paragraph broken anew only the first line is sure to change. What the others
            // hold depends on how many words the font lets stay above them.
            if (!c.brokenAnew || i == 0) {
                EXPECT_EQ(wordsOf(text) == wordsOf(c.lines[i]), !c.brokenAnew) << i << ": " << text;
            }
            // The table's dialog units become pixels by the dialog's font, and the window's screen
            // position is turned into the same client coordinates. The right edge is not compared.
            RECT box{line.x, line.y, line.x + line.width, line.y + line.height};
            MapDialogRect(dialog, &box);
            RECT placed{};
            GetWindowRect(lines[i], &placed);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(placed.left, box.left) << i;
            EXPECT_EQ(placed.top, box.top) << i;
            EXPECT_EQ(placed.bottom, box.bottom) << i;
        }
        // Joined together, the lines must show the words once each and in order, wherever the
        // breaks fell.
        EXPECT_EQ(wordsOf(shown), wordsOf(expected));
        DestroyWindow(dialog);
    }
}

}  // namespace
}  // namespace zarn::ui::win32
