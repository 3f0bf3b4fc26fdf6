#pragma once

#include <string>
#include <vector>

#include "ui/gtk/gtk_module.h"

namespace zarn {

// The places the window module is looked for, in order, found from the program's own
// file (the real path the system started, never the environment or the current
// folder): beside the program, as in a build tree, then the private library folder of
// an installed copy.
[[nodiscard]] std::vector<std::string> windowModulePlaces(const std::string& programFile);

// Loads the window module of the program at programFile, once a window is to open. Null
// when there is none, it cannot be loaded, or it belongs to another build; whyNot then
// names the file and says why, for the user.
[[nodiscard]] const ui::gtk::WindowModule* loadWindowModule(const std::string& programFile,
                                                            std::string& whyNot);

}  // namespace zarn
