/*
 * Keeps the about dialog as constant data and supplies the handler that brings it to life. The
 * function from aboutDialogRunner builds a fresh AboutDialog for each run and hands it to runModal
 * with the table, so the folder paths are read at that moment. During the run onInit fills in the
 * system line, and onCommand opens a folder or ends the dialog.
 */
#include "ui/about_dialog.h"

#include <array>

#include "ui/main_window_table.h"

namespace zarn::ui {

namespace {

using K = ControlKind;

// The system text stands empty here because its content is known only at run time; onInit finds
// the control by its id.
constexpr std::array<Control, 10> kControls{{
    {kNoId, K::Icon, "", 8, 8, 21, 20, kStyleNone, true, true, kProgramIcon},
    {kAboutVersionText, K::StaticText, "Zarn 1.5", 38, 8, 150, 10},
    {kNoId, K::StaticText, "File splitter and joiner", 38, 19, 150, 10},
    {kNoId, K::StaticText,
     "Help: the Help button of the main window opens the user guide, ReadMe.htm, beside "
     "the program.",
     38, 32, 150, 26},
    {kAboutLicenceText, K::StaticText, kAboutLicence, 38, 60, 150, 18},
    {kAboutSystemText, K::StaticText, "", 38, 80, 150, 18},
    {kAboutProgramFolderButton, K::PushButton, "Program Folder", 8, 104, 60, 14, kStyleTabStop},
    {kAboutDataFolderButton, K::PushButton, "Data Folder", 72, 104, 60, 14, kStyleTabStop},
    {kAboutOk, K::DefaultPushButton, "OK", 148, 104, 45, 14, kStyleTabStop},
    {kNoId, K::GroupBox, "", 3, 0, 194, 100},
}};

constexpr DialogTable kAboutDialog{
    "",
    0,
    "About Zarn",
    "",
    "MS Sans Serif",
    8,
    200,
    124,
    kDialogSystemMenu | kDialogModalFrame | kDialogCentred,
    kControls,
};

}  // namespace

const DialogTable& aboutDialogTable() {
    return kAboutDialog;
}

void AboutDialog::onInit(DialogWindow& dialog) {
    dialog.setItemText(kAboutSystemText, "Running on " + systemName_);
}

void AboutDialog::onCommand(DialogWindow& dialog, int id) {
    switch (id) {
        // No button in the table carries kAboutClose; its value 2 is the command Escape sends.
        case kAboutOk:
        case kAboutClose:
            dialog.endDialog();
            break;
        case kAboutProgramFolderButton:
            platform_.openDocument(programFolder_);
            break;
        case kAboutDataFolderButton:
            platform_.openDocument(dataFolder_);
            break;
        default:
            break;
    }
}

std::function<void(Window&)> aboutDialogRunner(ModalDialogs& dialogs, Platform& platform,
                                               const Folders& folders, std::string systemName) {
    // The dialogs, platform and folders are held by reference and must outlive the returned
    // function; the system name is its own copy.
    return [&dialogs, &platform, &folders, systemName = std::move(systemName)](Window& owner) {
        AboutDialog about(platform, folders.programFolder, folders.dataFolder, systemName);
        dialogs.runModal(aboutDialogTable(), about, &owner);
    };
}

}  // namespace zarn::ui
