#pragma once

#include <array>
#include <string_view>

#include "ui/control_table.h"
#include "ui/shared_controls.h"
#include "ui/window.h"
#include "ui/window_job.h"

namespace zarn::ui {

// Control ids of the main window. The file, output, size, count and checksum fields carry
// the ids shared with the wizard pages (ui/shared_controls.h).
inline constexpr int kStartButton = 1;
inline constexpr int kCancelButton = 2;
inline constexpr int kHelpButton = 3;
inline constexpr int kAboutButton = 1000;
inline constexpr int kInputChooseButton = 1001;
inline constexpr int kOutputChooseButton = 1003;
inline constexpr int kDescriptionField = 1005;
inline constexpr int kPresetList = 1006;
inline constexpr int kSizeUnitText = 1008;
inline constexpr int kRebuildMethodList = 1009;
inline constexpr int kWizardButton = 1010;
inline constexpr int kUseChecksumBox = 1011;
inline constexpr int kSizeText = 1013;
inline constexpr int kEncryptBox = 1014;
inline constexpr int kKeyField = 1015;
inline constexpr int kUseDescriptionBox = 1016;
inline constexpr int kDestinationList = 1017;
inline constexpr int kCheckChecksumButton = 1019;
inline constexpr int kNameField = 1020;
inline constexpr int kCountSpinner = 1022;
inline constexpr int kSizeSpinner = 1023;
inline constexpr int kCountSlider = 1024;
inline constexpr int kMemoryList = 1025;
// The recovery volumes a split writes, the same ids on the wizard's options page.
inline constexpr int kRecoveryField = 1026;
inline constexpr int kRecoverySpinner = 1027;
inline constexpr int kVerifyButton = 1028;

// The system-menu item that flips the topmost state.
inline constexpr int kOnTopToggleCommand = 5000;
inline constexpr std::string_view kOnTopToggleText = "On Top Toggle";

// Timers of the main window besides the job's (ui/window_job.h).
inline constexpr int kInitTimer = 5;
inline constexpr unsigned kInitTimerMilliseconds = 1;
// A path a later start handed over is taken up on this timer, once the start has its
// answer.
inline constexpr int kHandOverTimer = 6;
inline constexpr unsigned kHandOverTimerMilliseconds = 1;

// Icons.
inline constexpr int kProgramIcon = 500;
inline constexpr int kHourglassIcon = 501;
inline constexpr int kSegmentFileIcon = 502;

// The preset selected when the window opens: "EMail".
inline constexpr int kInitialPreset = 1;

// Spinner ranges.
inline constexpr unsigned kCountSpinnerLow = 2;
inline constexpr unsigned kSizeSpinnerLow = 1;
inline constexpr unsigned kSpinnerHigh = 32767;

[[nodiscard]] const DialogTable& mainDialogTable();

// The texts of the four lists, in list order.
[[nodiscard]] std::span<const std::string_view> presetListEntries();
[[nodiscard]] std::span<const std::string_view> rebuildMethodEntries();
[[nodiscard]] std::span<const std::string_view> destinationEntries();
[[nodiscard]] std::span<const std::string_view> memoryEntries();

// Tooltips registered when the window opens, in registration order.
[[nodiscard]] std::span<const Tooltip> mainWindowTooltips();

// The tooltips that follow the direction of the loaded job.
struct DirectionTooltip {
    int id;
    std::string_view split;
    std::string_view join;
};
[[nodiscard]] std::span<const DirectionTooltip> directionTooltips();

}  // namespace zarn::ui
