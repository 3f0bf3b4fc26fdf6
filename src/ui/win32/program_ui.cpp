/*
 * Puts a Win32Ui behind the ProgramUi interface, forwarding calls to the one it owns.
 */
#include "ui/win32/program_ui.h"

#include "ui/win32/win32_ui.h"

namespace zarn::ui::win32 {

namespace {

class Win32ProgramUi final : public ProgramUi {
public:
    // With a null name, GetModuleHandleA returns the handle of the process's executable, so no
    // instance handle has to be passed in.
    Win32ProgramUi() : ui_(GetModuleHandleA(nullptr)) {}

    Notices& notices() override { return ui_.notices(); }
    bool runMainWindow(JobContext context, const Folders& folders, ArgumentReader arguments,
                       WizardRunner* wizard) override {
        return ui_.runMainWindow(context, folders, std::move(arguments), wizard);
    }

private:
    Win32Ui ui_;
};

}  // namespace

std::unique_ptr<ProgramUi> makeProgramUi() {
    return std::make_unique<Win32ProgramUi>();
}

}  // namespace zarn::ui::win32
