// The entry of the window module: the one symbol it exports (see the version script
// beside this file), which hands the program what it needs to open the windows.

#include "ui/gtk/gtk_module.h"
#include "ui/gtk/gtk_program_ui.h"

extern "C" __attribute__((visibility("default"))) const zarn::ui::gtk::WindowModule*
zarn_gtk_module_2() {
    static const std::string build = zarn::ui::gtk::windowModuleBuild();
    static const zarn::ui::gtk::WindowModule module{build.c_str(), &zarn::ui::gtk::startProgramUi,
                                                    &zarn::ui::gtk::makeDesktopPlatform};
    return &module;
}
