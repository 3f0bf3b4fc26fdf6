/*
 * Writes what an inspection or a job has found into the main window's controls. Values come from
 * the arguments, the job record or the settings, and the job record is only read here. The split
 * display also starts planning: it writes the count and size fields with their handlers on, so
 * onCommand carries the numbers into the job.
 */
#include <algorithm>

#include "planning/size_planner.h"
#include "text/text_routines.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/window.h"

namespace zarn::ui {

namespace {

inline constexpr std::size_t kShownNameLength = 30;
inline constexpr std::uint64_t kSliderMaximum = 10000;

}  // namespace

// The placeholder stays until showSplitFile or showJoinDisplay writes the real size.
void MainWindow::showLoading() {
    window_.setItemText(kSizeText, "XXX");
}

void MainWindow::showSplitFile(std::uint64_t fileSize, std::string_view inputPath) {
    setGroupedNumber(window_, kSizeText, fileSize);
    window_.setItemText(kFileField, inputPath);
}

void MainWindow::showDesktopOutput(std::string_view desktopFolder) {
    window_.setItemText(kOutputField, desktopFolder);
}

void MainWindow::showSplitDisplay() {
    JobRecord& job = context_.job;
    window_.checkItem(kUseDescriptionBox, context_.settings.useDescription != 0);
    window_.setItemText(kStartButton, "Go Zarn!");
    applyEnablingRules();

    const int preset = window_.selectedListItem(kPresetList);
    const PresetPlan plan =
        preset < 0 ? PresetPlan{} : presetSize(job.fileSize, static_cast<std::uint32_t>(preset));
    // The count is written with its handler on, as the size after it is.
    if (plan.oneSegment) setFieldNumber(window_, kCountField, 1);
    // With no preset size, 5,000,000 bytes give 5,000,000 >> 10 = 4882 KB; 700 bytes give 0,
    // raised to 1.
    std::uint32_t size = plan.segmentSizeKB;
    if (size == 0) {
        // No preset size ("Manual", or a file under 1 KB): the whole file in KB, which
        // plans one segment; the field holds KB, never bytes.
        size = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(job.fileSize >> 10, 1, 0xFFFFFFFFu));
    }
    // The size field's own handler plans the count from it.
    setFieldNumber(window_, kSizeField, size);

    // The slider's position is a segment count, so the range allows at most one segment per whole
    // KB: 4882 KB ends at 4882, 20480 KB at 10000. The lower bound keeps the range valid for files
    // under 1 KB.
    const std::uint64_t maximum = std::clamp<std::uint64_t>(job.fileSize >> 10, 1, kSliderMaximum);
    window_.setRange(kCountSlider, 1, static_cast<std::uint32_t>(maximum));
}

void MainWindow::showJoinDisplay() {
    const JobRecord& job = context_.job;
    const bool useDescription = context_.settings.useDescription != 0;
    window_.setItemText(kFileField, job.inputPath);
    // readOut later copies this field into the job, so a description hidden here is also dropped
    // from the record.
    window_.setItemText(kDescriptionField, useDescription ? job.description : std::string());
    setGroupedNumber(window_, kSizeText, job.fileSize);
    window_.checkItem(kUseDescriptionBox, useDescription);
    window_.checkItem(kEncryptBox, job.encrypt);
    window_.setItemText(kStartButton, "Go UnZarn!");
}

void MainWindow::showName(std::string_view sourceName) {
    // The length counts bytes, and a name of exactly 30 already goes through rightText.
    window_.setItemText(kNameField, sourceName.size() >= kShownNameLength
                                        ? rightText(sourceName, kShownNameLength)
                                        : std::string(sourceName));
}

std::string MainWindow::outputFieldText() {
    return window_.itemText(kOutputField);
}

void MainWindow::showOutputFolder(std::string_view folder) {
    window_.setItemText(kOutputField, folder);
}

// The text stays in the caption until endJob puts kIdleCaption back.
void MainWindow::showStatus(std::string_view text) {
    window_.setCaption(text);
}

void MainWindow::showChecksum(std::uint32_t checksum) {
    window_.setItemText(kChecksumField, unsignedDecimalText(checksum));
}

}  // namespace zarn::ui
