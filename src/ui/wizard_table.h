#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/control_table.h"
#include "ui/shared_controls.h"
#include "ui/window.h"

namespace zarn::ui {

// The four pages of the wizard, in sheet order.
inline constexpr int kFilePage = 0;
inline constexpr int kMethodPage = 1;
inline constexpr int kDestinationPage = 2;
inline constexpr int kOptionsPage = 3;
inline constexpr int kWizardPageCount = 4;

inline constexpr std::string_view kWizardCaption = "Zarn 1.5";

// Control ids of each page. The file, size, count and output fields carry the ids of
// their main-window counterparts (ui/shared_controls.h), so the window logic that fills
// them serves a page as it does the main window.
namespace file_page {
inline constexpr int kTemplateId = 1112;
inline constexpr int kTitleText = 3003;
inline constexpr int kFileField = ::zarn::kFileField;
inline constexpr int kChooseButton = 1001;
inline constexpr int kCloseWizardButton = 1000;
// Shown while the page checks and repairs a set with recovery files: what the job does, and its
// bar (the main window's id, kProgressBar).
inline constexpr int kStatusText = 3004;
inline constexpr int kProgressBar = ::zarn::kProgressBar;
}  // namespace file_page

namespace method_page {
inline constexpr int kTemplateId = 1113;
inline constexpr int kFirstPresetChoice = 1102;
inline constexpr int kLastPresetChoice = 1110;
inline constexpr int kCustomChoice = 1011;
inline constexpr int kSizeField = ::zarn::kSizeField;
inline constexpr int kDivideChoice = 1014;
inline constexpr int kCountField = ::zarn::kCountField;
// What the size field holds when the page is made: not a preset's value, so "EMail"
// chosen by the user plans differently.
inline constexpr std::uint32_t kStartSizeKB = 900;
}  // namespace method_page

namespace destination_page {
inline constexpr int kTemplateId = 1114;
inline constexpr int kDesktopChoice = 1014;
inline constexpr int kSameFolderChoice = 1015;
inline constexpr int kNamedOnDesktopChoice = 1016;
inline constexpr int kNamedInFolderChoice = 1017;
inline constexpr int kSelectedFolderChoice = 1018;
inline constexpr int kRemovableMediaBox = 1012;
inline constexpr int kOutputField = ::zarn::kOutputField;
inline constexpr int kChooseButton = 1003;
}  // namespace destination_page

namespace options_page {
inline constexpr int kTemplateId = 1115;
inline constexpr int kUseZarnChoice = 1019;
inline constexpr int kBatchFileChoice = 1020;
inline constexpr int kUseChecksumBox = 1011;
inline constexpr int kEncryptBox = 1021;
inline constexpr int kKeyField = 1023;
inline constexpr int kDescriptionBox = 1022;
inline constexpr int kDescriptionField = 3002;
inline constexpr int kRecoveryField = 1026;
inline constexpr int kRecoverySpinner = 1027;
// What Finish takes of the two fields, at most.
inline constexpr std::size_t kMaxKeyText = 299;
inline constexpr std::size_t kMaxDescription = 249;
}  // namespace options_page

// A font made for one control.
struct FontSpec {
    std::string_view face;
    int height;
    int weight;
};

// The "Welcome To Zarn!" line of the file page.
inline constexpr FontSpec kWizardTitleFont{"Times New Roman", 30, 50};

// A preset choice of the method page and the planner's preset it selects.
struct PresetChoice {
    int id;
    std::string_view caption;
    std::uint32_t presetIndex;
};

// page is one of kFilePage to kOptionsPage.
[[nodiscard]] const DialogTable& wizardPageTable(int page);
// The one radio group of a page, in table order; empty for the file page.
[[nodiscard]] std::vector<int> wizardRadioGroup(int page);
[[nodiscard]] std::span<const PresetChoice> presetChoices();
// The preset choice with this id, or null.
[[nodiscard]] const PresetChoice* findPresetChoice(int id);

}  // namespace zarn::ui
