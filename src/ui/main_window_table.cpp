/*
 * Describes the main window as constant data: its controls with their positions, styles and
 * starting states, the entries of its lists, and its tooltips. The accessors at the end hand this
 * data out by reference or span, so the tables are not copied and the results stay valid while the
 * program runs. The tables are tied together by control id. State that changes is not kept here:
 * applyEnablingRules switches controls and direction tooltips at run time.
 */
#include "ui/main_window_table.h"

#include "planning/size_planner.h"

namespace zarn::ui {

namespace {

using K = ControlKind;

constexpr std::uint32_t kEditStyle = kStyleAutoScroll | kStyleBorder | kStyleTabStop;
// Shared by the count, size and recovery fields. Restricting input to digits does not rule out an
// empty field, so code that reads one has to cope with that; recoveryVolumesIn returns 0 for it.
constexpr std::uint32_t kNumberStyle = kStyleDigitsOnly | kStyleBorder | kStyleTabStop;
// In kControls each spinner directly follows its number field: kCountSpinner after kCountField,
// kSizeSpinner after kSizeField, kRecoverySpinner after kRecoveryField. Move such a pair together
// when reordering the table.
constexpr std::uint32_t kSpinnerStyle =
    kStyleAttachRight | kStyleArrowKeys | kStyleWritesBuddy | kStyleNoThousands;

// Template order is Tab order. Off-by-default controls are switched on by the enabling
// rules once an input is loaded.
constexpr std::array<Control, 45> kControls{{
    {kFileField, K::Edit, "", 8, 11, 237, 13, kEditStyle},
    {kInputChooseButton, K::PushButton, "Choose...", 208, 25, 35, 12, kStyleTabStop},
    {kUseDescriptionBox, K::AutoCheckBox, "Use", 10, 53, 26, 10, kStyleTabStop, false},
    {kDescriptionField, K::Edit, "", 40, 52, 203, 13, kEditStyle, false},
    {kEncryptBox, K::AutoCheckBox, "Encrypt", 10, 83, 37, 10, kStyleTabStop, false},
    {kKeyField, K::Edit, "", 50, 82, 194, 14, kEditStyle, false},
    {kPresetList, K::DropDownList, "", 10, 116, 70, 169, kStyleTabStop | kStyleVScroll, false},
    {kCountField, K::Edit, "", 111, 116, 45, 14, kNumberStyle, false},
    {kCountSpinner, K::UpDown, "", 158, 116, 6, 13, kSpinnerStyle},
    {kSizeField, K::Edit, "", 184, 116, 45, 14, kNumberStyle, false},
    {kSizeSpinner, K::UpDown, "", 223, 116, 11, 13, kSpinnerStyle},
    {kCountSlider, K::Trackbar, "", 8, 136, 237, 20,
     kStyleNoTicks | kStyleBothSides | kStyleTabStop, false},
    {kRebuildMethodList, K::DropDownList, "", 62, 157, 60, 58, kStyleTabStop, false},
    {kNoId, K::StaticText, "Recovery volumes", 138, 159, 60, 10},
    {kRecoveryField, K::Edit, "", 200, 157, 30, 14, kNumberStyle, false},
    {kRecoverySpinner, K::UpDown, "", 230, 157, 11, 14, kSpinnerStyle},
    {kDestinationList, K::DropDownList, "", 77, 186, 75, 70, kStyleTabStop, false},
    {kOutputField, K::Edit, "", 7, 202, 197, 13, kEditStyle, false},
    {kOutputChooseButton, K::PushButton, "Choose...", 209, 201, 35, 14, kStyleTabStop, false},
    {kUseChecksumBox, K::AutoCheckBox, "Use CRC", 10, 233, 42, 10, kStyleTabStop},
    {kCheckChecksumButton, K::PushButton, "Check CRC", 55, 231, 42, 14, kStyleTabStop},
    {kChecksumField, K::Edit, "", 100, 231, 60, 13,
     kStyleReadOnly | kStyleAutoScroll | kStyleBorder | kStyleTabStop},
    {kMemoryList, K::DropDownList, "", 169, 232, 75, 60, kStyleTabStop},
    {kNoId, K::StaticText, "KB", 233, 118, 9, 10},
    {kHelpButton, K::PushButton, "Help", 201, 258, 45, 14, kStyleTabStop},
    {kAboutButton, K::PushButton, "About", 27, 275, 45, 14, kStyleTabStop},
    {kWizardButton, K::PushButton, "Wizard", 77, 275, 45, 14, kStyleTabStop},
    {kVerifyButton, K::PushButton, "Verify", 124, 275, 27, 14, kStyleTabStop, false},
    {kCancelButton, K::PushButton, "Cancel", 153, 275, 45, 14, kStyleTabStop},
    {kStartButton, K::DefaultPushButton, "Decide!", 201, 275, 45, 14, kStyleTabStop, false},
    {kNoId, K::GroupBox, "CRC", 3, 220, 160, 33},
    {kNoId, K::Icon, "", 4, 265, 21, 20, kStyleNone, true, true, kProgramIcon},
    {kNoId, K::GroupBox, "File To Zarn/UnZarn", 3, 1, 245, 39},
    {kNoId, K::GroupBox, "Output Destination", 3, 177, 245, 42},
    {kNoId, K::GroupBox, "Description", 3, 42, 245, 28},
    {kNoId, K::GroupBox, "Output Format", 3, 102, 245, 73},
    {kNoId, K::StaticText, "Number", 83, 118, 25, 10},
    {kNoId, K::StaticText, "Size", 165, 118, 13, 10},
    {kSizeText, K::StaticText, "0", 115, 27, 60, 9, kStyleRightAligned},
    {kSizeUnitText, K::StaticText, "Bytes", 180, 27, 24, 10},
    {kNameField, K::StaticText, "No File", 7, 27, 105, 10},
    {kNoId, K::StaticText, "UnZarn using", 12, 159, 46, 10},
    {kNoId, K::GroupBox, "Encryption", 3, 72, 245, 28},
    {kProgressBar, K::ProgressBar, "", 27, 257, 220, 14, kStyleSmooth | kStyleBorder, true, false},
    {kNoId, K::GroupBox, "Memory", 165, 220, 83, 33},
}};

// The 250 by 292 area has to hold every entry of kControls. The lowest buttons start at 275 and
// are 14 high, so they end at 289, and the wide group boxes start at 3 and end at 248. That leaves
// 3 units below and 2 at the right, so a control added past either edge needs a larger dialog.
constexpr DialogTable kMainDialog{
    "MAINDIALOG",
    0,
    "Zarn",
    "Zarn",
    "MS Sans Serif",
    8,
    250,
    292,
    kDialogSystemMenu | kDialogMinimiseBox | kDialogCentred | kDialogAcceptsFiles |
        kDialogCreatedHidden,
    kControls,
};

// applyEnablingRules compares the selected row with the integer value of RebuildMethod::Program,
// so the rows must keep the order of that enum's values. Swapping them would enable the
// description controls for the wrong method.
constexpr std::array<std::string_view, 2> kRebuildMethods{"Zarn", "BAT file"};
// The array size is written out: an added entry does not compile until the number is raised, while
// a removed entry with the number unchanged leaves an empty last row.
constexpr std::array<std::string_view, 4> kDestinations{"Folder", "Floppy", "Named Folder",
                                                        "Same as Source"};
constexpr std::array<std::string_view, 3> kMemoryModes{"Maximum", "Physical", "Half"};

// kStartButton and kOutputField have no entry here; their texts come from kDirectionTooltips.
// kOutputChooseButton and kFileField are in both tables, and applyEnablingRules sets their
// direction text.
constexpr std::array<Tooltip, 23> kTooltips{{
    {kCancelButton, "Abandon Job and Quit"},
    {kInputChooseButton, "Select File to Zarn or UnZarn"},
    {kFileField, "File for Zarning or UnZarning"},
    {kDescriptionField, "Description of the File"},
    {kSizeField, "Maximum Size in KBytes of Each Zarned Segment"},
    {kUseDescriptionBox, "Selects if you want to use a description"},
    {kEncryptBox,
     "Selects if you want to Encrypt the Zarned File (This is not high security, but it will "
     "prevent casual file ID)"},
    {kKeyField, "Encryption String - up to 32 characters"},
    {kOutputChooseButton, "Select Folder for Zarned File"},
    {kDestinationList, "Where the output will go"},
    {kCountField, "Number of Zarned Segments"},
    {kRebuildMethodList, "Rebuilding method. Use 'BAT File' only if size is a ultra important."},
    {kPresetList, "Quick 'Size' setting (Has not other effect)"},
    {kHelpButton, "Opens up the ReadMe file"},
    {kAboutButton, "Zarn Info"},
    {kWizardButton, "Enables the Wizard next time Zarn starts"},
    {kUseChecksumBox, "Enables CRC comparison when Zarning && UnZarning"},
    {kChecksumField, "CRC of the last tested file"},
    {kCheckChecksumButton, "Checks the CRC of the current file when in Zarn mode"},
    {kCountSlider, "Quick set slide"},
    {kMemoryList, "How much memory Zarn will try to use"},
    {kRecoveryField,
     "PAR 2.0 recovery volumes written beside the set: each rebuilds one lost or damaged segment"},
    {kVerifyButton, "Checks every segment of the loaded set against its recovery volumes"},
}};

// Each row is the id, the split text, then the join text. Both texts have the same type, so
// swapping them would still compile. With splitMode set, kStartButton gets "Start Zarning",
// otherwise "Start UnZarning".
constexpr std::array<DirectionTooltip, 4> kDirectionTooltips{{
    {kOutputChooseButton, "Select Folder for Zarned File", "Select Folder for Restored File"},
    {kOutputField, "Output Folder for Zarned File", "Output Folder for Restored File"},
    {kStartButton, "Start Zarning", "Start UnZarning"},
    {kFileField, "File to be Zarned", "File to be UnZarned"},
}};

// The preset list shows the planner's preset names, so the two cannot drift apart.
std::array<std::string_view, kPresetCount> presetNames() {
    std::array<std::string_view, kPresetCount> names{};
    // Row i of the list is preset i, so a selected row can serve directly as an index into
    // kPresets. The views refer to the planner's text and hold no copy of it.
    for (std::size_t i = 0; i < kPresetCount; ++i)
        names[i] = kPresets[i].listText;
    return names;
}

}  // namespace

const DialogTable& mainDialogTable() {
    return kMainDialog;
}

std::span<const std::string_view> presetListEntries() {
    // Built on the first call and kept from then on. The static is what keeps the returned span
    // valid; a span over an ordinary local array would dangle once the function returned.
    static const std::array<std::string_view, kPresetCount> names = presetNames();
    return names;
}

std::span<const std::string_view> rebuildMethodEntries() {
    return kRebuildMethods;
}
std::span<const std::string_view> destinationEntries() {
    return kDestinations;
}
std::span<const std::string_view> memoryEntries() {
    return kMemoryModes;
}
std::span<const Tooltip> mainWindowTooltips() {
    return kTooltips;
}
// applyEnablingRules walks this whole span, so a row added to kDirectionTooltips takes effect
// without a change there.
std::span<const DirectionTooltip> directionTooltips() {
    return kDirectionTooltips;
}

}  // namespace zarn::ui
