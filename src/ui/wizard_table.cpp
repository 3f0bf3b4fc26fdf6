/*
 * Lays out the wizard's four pages as constant tables and answers lookups on them. Each page is an
 * array of controls, which pageTable combines with the size, font and style that the pages share;
 * kPageTables holds the results in sheet order, so a page number is an index. The preset choices
 * are kept once and feed both the method page's radio buttons and the search by id. Order within
 * an array counts, because group-start flags along it divide the radio buttons into groups. The
 * tables never change, so the references, spans and pointers handed out stay valid throughout the
 * run.
 */
#include "ui/wizard_table.h"

namespace zarn::ui {

namespace {

using K = ControlKind;

// Auto-scroll lets a path or key run longer than its field is wide.
constexpr std::uint32_t kTextFieldStyle = kStyleAutoScroll | kStyleBorder | kStyleTabStop;
constexpr std::uint32_t kNumberFieldStyle = kStyleDigitsOnly | kStyleBorder | kStyleTabStop;
constexpr std::uint32_t kRadio = kStyleNone;
// Only the first radio button is a tab stop, so Tab enters the group once and the arrow keys move
// within it.
constexpr std::uint32_t kFirstRadio = kStyleGroupStart | kStyleTabStop;
// The control after a radio group starts a group of its own, so the radio buttons
// before it exclude only each other.
constexpr std::uint32_t kAfterRadios = kStyleGroupStart | kStyleTabStop;

// Pages are made hidden: the sheet shows the active one.
constexpr std::uint32_t kPageStyle = kDialogCreatedHidden;
// The controls nearly fill this size: the rightmost end at x = 267, and the last line of the
// options page ends at 140 + 10 = 150. A smaller page would cut them off.
constexpr short kPageWidth = 270;
constexpr short kPageHeight = 150;

// The status line and the bar are placed around the buttons: the line ends at 9 + 200 = 209,
// before Choose at 214, and the bar starts at 58, after Close Wizard ends at 52. All four can
// therefore show at once during a rebuild.
constexpr std::array<Control, 10> kFileControls{{
    {file_page::kTitleText, K::StaticText, "Welcome To Zarn!", 8, 7, 259, 18},
    {kNoId, K::StaticText,
     "Zarn is an easy to use, compact and fast file splitter. Its primary function is to "
     "split ",
     6, 32, 261, 8, kStyleLineGoesOn},
    {kNoId, K::StaticText,
     "a file for distribution purposes only, however some files will be usable in the split", 6, 41,
     261, 8, kStyleLineGoesOn},
    {kNoId, K::StaticText, "form. All other files need to be re-combined prior to use.", 6, 50, 261,
     8},
    {kNoId, K::StaticText, "Choose file to Zarn or UnZarn", 9, 82, 187, 10},
    {file_page::kFileField, K::Edit, "", 5, 97, 260, 14, kTextFieldStyle},
    {file_page::kChooseButton, K::PushButton, "Choose", 214, 115, 50, 14, kStyleTabStop},
    {file_page::kCloseWizardButton, K::PushButton, "Close Wizard", 2, 134, 50, 14, kStyleTabStop},
    {file_page::kStatusText, K::StaticText, "", 9, 118, 200, 8, kStyleNone, true, false},
    {file_page::kProgressBar, K::ProgressBar, "", 58, 135, 206, 12, kStyleSmooth | kStyleBorder,
     true, false},
}};

// The ids run without a gap from kFirstPresetChoice to kLastPresetChoice and must keep matching
// them. The preset index cannot be computed from the id: 1109 selects 8, but 1110 selects 18.
constexpr std::array<PresetChoice, 9> kPresetChoices{{
    {1102, "EMail (900 KB)", 1},
    {1103, "Floppy (1.3 MB)", 2},
    {1104, "Super Floppy (100MB)", 3},
    {1105, "Zip 100 (99 MB)", 4},
    {1106, "Zip 250 (245 MB)", 5},
    {1107, "Zip 750 (745 MB)", 6},
    {1108, "CD 74 min (645MB)", 7},
    {1109, "CD 80 min (699MB)", 8},
    {1110, "DVD (4.5 GB)", 18},
}};

// The preset choices stand in one column, 13 units apart.
constexpr Control presetControl(std::size_t i) {
    // Choice 0 stands at y = 27 and choice 8 at 27 + 13 * 8 = 131. Only choice 0 starts a group,
    // so the others join it.
    const PresetChoice& choice = kPresetChoices[i];
    return {choice.id,
            K::AutoRadioButton,
            choice.caption,
            5,
            static_cast<short>(27 + 13 * i),
            100,
            10,
            i == 0 ? kFirstRadio : kRadio};
}

// Custom and Divide by number stand in a second column but have no group start, so they exclude
// the presets too. A group start on a field between them would split the choice in two. Adding a
// preset needs another presetControl line and a larger array size.
constexpr std::array<Control, 16> kMethodControls{{
    {kNoId, K::StaticText, "What will be the method of distibution / storing?", 6, 7, 187, 10},
    presetControl(0),
    presetControl(1),
    presetControl(2),
    presetControl(3),
    presetControl(4),
    presetControl(5),
    presetControl(6),
    presetControl(7),
    presetControl(8),
    {method_page::kCustomChoice, K::AutoRadioButton, "Custom", 110, 28, 39, 10, kRadio},
    {method_page::kSizeField, K::Edit, "", 123, 42, 40, 14, kNumberFieldStyle},
    {kNoId, K::StaticText, "KB", 166, 45, 12, 8},
    {method_page::kDivideChoice, K::AutoRadioButton, "Divide by number", 110, 69, 71, 10, kRadio},
    {method_page::kCountField, K::Edit, "", 123, 82, 40, 14, kNumberFieldStyle},
    {kNoId, K::StaticText, "files", 166, 85, 20, 8},
}};

// Ids are unique only within a page: 1014 is Desktop here and Divide by number on the method page,
// so an id means nothing without its page.
constexpr std::array<Control, 9> kDestinationControls{{
    {kNoId, K::StaticText, "Where do you want the Zarned / UnZarned files to go?", 6, 7, 187, 10},
    {destination_page::kDesktopChoice, K::AutoRadioButton, "Desktop", 5, 27, 43, 10, kFirstRadio},
    {destination_page::kSameFolderChoice, K::AutoRadioButton, "Same Directory as Source", 5, 40, 98,
     10, kRadio},
    {destination_page::kNamedOnDesktopChoice, K::AutoRadioButton, "Created Named Folder on Desktop",
     5, 53, 125, 10, kRadio},
    {destination_page::kNamedInFolderChoice, K::AutoRadioButton,
     "Created Named Folder in Selected Folder", 5, 66, 145, 10, kRadio},
    {destination_page::kSelectedFolderChoice, K::AutoRadioButton, "Selected Folder", 5, 79, 65, 10,
     kRadio},
    {destination_page::kRemovableMediaBox, K::AutoCheckBox,
     "Destination is on removable media. (i.e., a floppy.)", 7, 98, 191, 10, kAfterRadios},
    {destination_page::kOutputField, K::Edit, "", 3, 113, 263, 14, kTextFieldStyle},
    {destination_page::kChooseButton, K::PushButton, "Choose", 215, 130, 50, 14, kStyleTabStop},
}};

// The spinner touches its field: the field starts at 122 and is 26 wide, which gives the spinner's
// x of 148. Move or resize them together. The spinner writes its number into the field, and
// kStyleNoThousands keeps separators out of those digits.
constexpr std::array<Control, 13> kOptionsControls{{
    {kNoId, K::StaticText, "How do you want to UnZarn the file?", 6, 7, 187, 10},
    {options_page::kUseZarnChoice, K::AutoRadioButton, "Use Zarn", 5, 20, 47, 10, kFirstRadio},
    {options_page::kBatchFileChoice, K::AutoRadioButton,
     "Create BAT File so I do not need to use the Zarn program", 5, 33, 198, 10, kRadio},
    {options_page::kUseChecksumBox, K::AutoCheckBox, "Use CRC", 3, 45, 45, 10, kAfterRadios},
    {kNoId, K::StaticText, "Recovery volumes", 60, 46, 60, 10},
    {options_page::kRecoveryField, K::Edit, "", 122, 44, 26, 13,
     kStyleDigitsOnly | kStyleBorder | kStyleTabStop},
    {options_page::kRecoverySpinner, K::UpDown, "", 148, 44, 11, 13,
     kStyleAttachRight | kStyleArrowKeys | kStyleWritesBuddy | kStyleNoThousands},
    {options_page::kEncryptBox, K::AutoCheckBox, "Encrypt", 3, 57, 40, 10, kStyleTabStop},
    {kNoId, K::StaticText, "Encryption String. Don't forget it!", 43, 68, 102, 8},
    {options_page::kKeyField, K::Edit, "", 5, 81, 260, 14, kTextFieldStyle},
    {options_page::kDescriptionBox, K::AutoCheckBox, "Description", 3, 103, 51, 10, kStyleTabStop},
    {options_page::kDescriptionField, K::Edit, "", 5, 119, 259, 14, kTextFieldStyle},
    {kNoId, K::StaticText, "Press Finish to Zarn / UnZarn the File", 140, 140, 127, 10},
}};

constexpr DialogTable pageTable(int templateId, std::string_view title,
                                std::span<const Control> controls, std::uint32_t style) {
    // The controls come in as a view of an array, so pass one with static storage, like those
    // above. The given style is added to the hidden style and cannot replace it.
    return {"",          templateId,         title,   "", "MS Sans Serif", 8, kPageWidth,
            kPageHeight, kPageStyle | style, controls};
}

// The order must follow kFilePage to kOptionsPage, because the position is the page number. Only
// the file page accepts dropped files.
constexpr std::array<DialogTable, kWizardPageCount> kPageTables{{
    pageTable(file_page::kTemplateId, "Select File", kFileControls, kDialogAcceptsFiles),
    pageTable(method_page::kTemplateId, "Zarn Method", kMethodControls, kDialogNone),
    pageTable(destination_page::kTemplateId, "Select Destination", kDestinationControls,
              kDialogNone),
    pageTable(options_page::kTemplateId, "Options", kOptionsControls, kDialogNone),
}};

}  // namespace

const DialogTable& wizardPageTable(int page) {
    // There is no range check. WizardPage::kStayOnPage is -1, which the cast would turn into a
    // huge index, so callers must sort it out before they look up a page.
    return kPageTables[static_cast<std::size_t>(page)];
}

std::vector<int> wizardRadioGroup(int page) {
    const DialogTable& table = wizardPageTable(page);
    // The first radio button found stands for the whole group, which is enough because no page has
    // a second group. The file page has no radio button and falls through to the empty result.
    for (const Control& control : table.controls) {
        if (control.kind == ControlKind::AutoRadioButton) return radioGroupOf(table, control.id);
    }
    return {};
}

std::span<const PresetChoice> presetChoices() {
    return kPresetChoices;
}

const PresetChoice* findPresetChoice(int id) {
    // Other radio buttons of the method page, such as Custom with id 1011, match nothing and give
    // null, which tells a caller that no preset was chosen.
    for (const PresetChoice& choice : kPresetChoices) {
        if (choice.id == id) return &choice;
    }
    return nullptr;
}

}  // namespace zarn::ui
