#include <algorithm>

#include "planning/size_planner.h"
#include "text/text_routines.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"

namespace zarn::ui {

namespace {

inline constexpr std::size_t kShownNameLength = 30;
inline constexpr std::uint64_t kSliderMaximum = 10000;

}  // namespace

void MainWindow::showLoading() {
    window_.setItemText(kSizeText, "XXX");
}

void MainWindow::showSplitFile(std::uint64_t fileSize, std::string_view inputPath) {
    SetGroupedNumber(window_, kSizeText, fileSize);
    window_.setItemText(kFileField, inputPath);
}

void MainWindow::showDesktopOutput(std::string_view desktopFolder) {
    window_.setItemText(kOutputField, desktopFolder);
}

void MainWindow::showSplitDisplay() {
    JobRecord& job = context_.job;
    window_.checkItem(kUseDescriptionBox, context_.settings.useDescription != 0);
    window_.setItemText(kStartButton, "Go Zarn!");
    ApplyEnablingRules();

    const int preset = window_.selectedListItem(kPresetList);
    PlanningFields fields{job.fileSize, job.segmentSizeKB, job.segmentCount};
    std::uint32_t size =
        preset < 0 ? 0 : presetSize(fields, &window_, static_cast<std::uint32_t>(preset));
    if (size == 0) {
        // No preset size ("Manual", or a file under 1 KB): the whole file in KB, which
        // plans one segment; the field holds KB, never bytes.
        size = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(job.fileSize >> 10, 1, 0xFFFFFFFFu));
    }
    // The size field's own handler plans the count from it.
    setFieldNumber(window_, kSizeField, size);

    const std::uint64_t maximum = std::clamp<std::uint64_t>(job.fileSize >> 10, 1, kSliderMaximum);
    window_.setRange(kCountSlider, 1, static_cast<std::uint32_t>(maximum));
}

void MainWindow::showJoinDisplay() {
    const JobRecord& job = context_.job;
    const bool useDescription = context_.settings.useDescription != 0;
    window_.setItemText(kFileField, job.inputPath);
    window_.setItemText(kDescriptionField, useDescription ? job.description : std::string());
    SetGroupedNumber(window_, kSizeText, job.fileSize);
    window_.checkItem(kUseDescriptionBox, useDescription);
    window_.checkItem(kEncryptBox, job.encrypt);
    window_.setItemText(kStartButton, "Go UnZarn!");
}

void MainWindow::showName(std::string_view sourceName) {
    window_.setItemText(kNameField, sourceName.size() >= kShownNameLength
                                        ? RightText(sourceName, kShownNameLength)
                                        : std::string(sourceName));
}

void MainWindow::showChecksum(std::uint32_t checksum) {
    window_.setItemText(kChecksumField, UnsignedDecimalText(checksum));
}

}  // namespace zarn::ui
