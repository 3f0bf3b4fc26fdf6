/*
 * Decides which main window controls can be used and which direction tooltips they show, from the
 * job, the settings and the selected rebuild method. Every control it governs is written on each
 * call, so it needs no record of the earlier state and can be repeated after any change.
 */
#include "ui/main_window.h"
#include "ui/main_window_table.h"

namespace zarn::ui {

void MainWindow::applyEnablingRules() {
    const JobRecord& job = context_.job;
    const SettingsRecord& settings = context_.settings;
    // FieldHandlersOff clears this same flag while it lives, so a call made inside such a guard
    // would disable the controls as if no file were loaded.
    const bool loaded = job.inputReady;
    const bool split = loaded && job.splitMode;

    // The texts follow splitMode alone, so they are set even before an input is ready.
    for (const DirectionTooltip& tooltip : directionTooltips()) {
        window_.setTooltip(tooltip.id, job.splitMode ? tooltip.split : tooltip.join);
    }

    window_.enableItem(kUseChecksumBox, loaded);
    for (int id : {kCountSlider, kSizeField, kPresetList, kRebuildMethodList, kDestinationList,
                   kCheckChecksumButton, kCountField}) {
        window_.enableItem(id, split);
    }
    window_.enableItem(kStartButton, loaded);
    window_.enableItem(kRecoveryField, split);
    window_.enableItem(kRecoverySpinner, split);
    window_.enableItem(kVerifyButton, loaded && !job.splitMode);
    const bool outputChoosable =
        loaded && settings.destinationKind != DestinationKind::SameAsSource;
    window_.enableItem(kOutputChooseButton, outputChoosable);
    window_.enableItem(kOutputField, outputChoosable);
    window_.enableItem(kEncryptBox, loaded);
    window_.enableItem(kKeyField, loaded && job.encrypt);
    // The list, not the stored setting: the user may just have picked another method.
    const bool programFormat =
        window_.selectedListItem(kRebuildMethodList) == static_cast<int>(RebuildMethod::Program);
    window_.enableItem(kUseDescriptionBox, split && programFormat);
    window_.enableItem(kDescriptionField, split && programFormat && settings.useDescription != 0);
}

}  // namespace zarn::ui
