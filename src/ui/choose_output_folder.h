#pragma once

#include "engine/job_context.h"
#include "platform/window.h"
#include "ui/main_window_host.h"

namespace zarn::ui {

// The output "Choose..." button of the main window and the wizard's destination page: the
// folder browser, then, when a folder was picked and an input is ready, the folder in the
// window's output field and the output resolution on it.
void ChooseOutputFolder(JobContext& context, MainWindowHost& host, Window& window);

}  // namespace zarn::ui
