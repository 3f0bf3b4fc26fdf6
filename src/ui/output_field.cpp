/*
 * Keeps the output field and the job's output folder in step, whether the folder was typed or
 * picked in the browser. When the resolution returns nothing, the field keeps its text.
 */
#include "ui/output_field.h"

#include "engine/output_resolution.h"
#include "ui/main_window.h"
#include "ui/shared_controls.h"

namespace zarn::ui {

void resolveOutputField(JobContext& context, Window& window) {
    if (const auto shown = resolveOutputFolder(context, window.itemText(kOutputField))) {
        window.setItemText(kOutputField, *shown);
    }
}

void chooseOutputFolder(JobContext& context, MainWindowHost& host, Window& window) {
    std::optional<std::string> folder = host.browseForFolder(window, kOutputBrowserTitle);
    if (!folder || !context.job.inputReady) return;
    if (folder->size() > kMaxFieldText) folder->resize(kMaxFieldText);
    window.setItemText(kOutputField, *folder);
    // Must follow setItemText, because the resolution reads the folder back from the field.
    resolveOutputField(context, window);
}

}  // namespace zarn::ui
