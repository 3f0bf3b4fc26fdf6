#pragma once

#include "engine/job_context.h"
#include "ui/main_window_host.h"
#include "ui/window.h"

namespace zarn::ui {

// The output field of the main window and of the wizard's destination page.

// Resolves the output folder from the field and shows the folder the resolution made:
// at once, or, while the field has the focus, not under the user's caret (it is shown
// when the field loses the focus or the job starts).
enum class OutputFieldWrite { UnlessTyping, Now };
void resolveOutputField(JobContext& context, Window& window,
                        OutputFieldWrite write = OutputFieldWrite::UnlessTyping);

// The output "Choose..." button: the folder browser, then, when a folder was picked and
// an input is ready, the folder in the output field and the output resolution on it.
void chooseOutputFolder(JobContext& context, MainWindowHost& host, Window& window);

}  // namespace zarn::ui
