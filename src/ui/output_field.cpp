#include "ui/output_field.h"

#include "engine/output_resolution.h"
#include "ui/main_window.h"
#include "ui/shared_controls.h"

namespace zarn::ui {

void resolveOutputField(JobContext& context, Window& window, OutputFieldWrite write) {
    const auto shown = resolveOutputFolder(context, window.itemText(kOutputField));
    if (!shown) return;
    // A named folder written into the field while the user types there would put the
    // name under the caret after every key (a deleted letter comes back with the name
    // behind it); the job's folder is taken now and shown once the field is left.
    if (write == OutputFieldWrite::UnlessTyping && window.hasFocus(kOutputField)) return;
    window.setItemText(kOutputField, *shown);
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
