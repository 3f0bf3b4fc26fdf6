#include "ui/renderer_ui.h"

#include <utility>

#include "ui/about_dialog.h"
#include "ui/renderer_main_host.h"

namespace zarn::ui {

RendererUi::RendererUi(std::unique_ptr<ModalDialogs> dialogs)
    : dialogs_(std::move(dialogs)), notices_(*dialogs_) {}

bool RendererUi::runMainWindow(JobContext context, const Folders& folders, ArgumentReader arguments,
                               WizardRunner* wizard) {
    DialogWindow* window = makeMainWindow();
    if (window == nullptr) return false;
    RendererMainWindowHost host(
        aboutDialogRunner(*dialogs_, context.platform, folders, systemName()),
        [this] { endMainLoop(); });
    MainWindow main(
        MainWindowPorts{context, notices_, *window, host, folders, std::move(arguments), wizard});
    runMainLoop(main, context.platform);
    return true;
}

}  // namespace zarn::ui
