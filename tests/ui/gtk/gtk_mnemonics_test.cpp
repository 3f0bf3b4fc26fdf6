#include "ui/gtk/gtk_mnemonics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "ui/main_window_table.h"

namespace zarn::ui::gtk {
namespace {

// GTK only moves the focus among controls that share a letter, so each letter works one
// control, and each is in its control's caption, where it can be shown.
TEST(GtkMnemonicsTest, EachLetterOfTheMainWindowIsInItsCaptionAndUsedOnce) {
    std::set<char> letters;
    for (const Mnemonic& mnemonic : mainWindowMnemonics()) {
        const char letter = static_cast<char>(std::tolower(mnemonic.letter));
        EXPECT_TRUE(letters.insert(letter).second) << "'" << mnemonic.letter << "' twice";
        EXPECT_NE(withMnemonic(mnemonic.caption, mnemonic.letter).find('_'), std::string::npos)
            << mnemonic.caption << " has no '" << mnemonic.letter << "'";
        // A label or group box names the control it hands the focus to.
        EXPECT_EQ(mnemonic.id == kNoId, mnemonic.target != kNoId) << mnemonic.caption;
    }
}

TEST(GtkMnemonicsTest, TheCaptionComesBackWhole) {
    const struct {
        const char* caption;
        char letter;
        const char* marked;
    } cases[] = {
        {"Use CRC", 'R', "Use C_RC"},      {"Output Destination", 'i', "Output Dest_ination"},
        {"Decide!", 'G', "Decide!"},       {"Go UnZarn!", 'G', "_Go UnZarn!"},
        {"file_name", 'n', "file___name"}, {"", 'x', ""},
        {"Cancel", 'l', "Cance_l"},        {"zip", 'Z', "_zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withMnemonic(c.caption, c.letter), c.marked) << c.caption;
        EXPECT_EQ(withoutMnemonic(withMnemonic(c.caption, c.letter)), c.caption) << c.caption;
    }
}

}  // namespace
}  // namespace zarn::ui::gtk
