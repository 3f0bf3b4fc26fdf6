#pragma once

#include <string>

#include "platform/shell.h"

namespace zarn::ui::gtk {

// The shell as the windows use it: a document (the user guide, a folder of About) opens
// with the desktop's default application for it, through GIO, which also works in a
// sandbox through its portal. A document the desktop has no application for, and the
// file association, are left to the program's own shell (xdg-open).
class DesktopShell final : public Shell {
public:
    explicit DesktopShell(Shell& program) : program_(program) {}
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

private:
    Shell& program_;
};

}  // namespace zarn::ui::gtk
