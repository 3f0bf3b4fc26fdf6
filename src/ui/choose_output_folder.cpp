/*
 * Puts a picked folder, cut to the field's limit in bytes, into the output field before output
 * resolution runs; without a folder or a ready input the field stays as it was.
 */
#include "ui/choose_output_folder.h"

#include "engine/output_resolution.h"
#include "ui/main_window.h"

namespace zarn::ui {

void ChooseOutputFolder(JobContext& context, MainWindowHost& host, Window& window) {
    std::optional<std::string> folder = host.browseForFolder(window, kOutputBrowserTitle);
    if (!folder || !context.job.inputReady) return;
    if (folder->size() > kMaxFieldText) folder->resize(kMaxFieldText);
    window.setItemText(kOutputField, *folder);
    OutputResolution(context, &window);
}

}  // namespace zarn::ui
