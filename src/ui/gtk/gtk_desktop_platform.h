#pragma once

#include <string>

#include "platform/forwarding_platform.h"

namespace zarn::ui::gtk {

// The platform as the windows use it: every call goes to the program's platform, but a
// document (the user guide, a folder of About) opens with the desktop's default
// application for it, through GIO, which also works in a sandbox through its portal. A
// document the desktop has no application for is left to the program's platform
// (xdg-open).
class DesktopPlatform final : public ForwardingPlatform {
public:
    explicit DesktopPlatform(Platform& inner) : ForwardingPlatform(inner) {}
    void openDocument(const std::string& path) override;
};

}  // namespace zarn::ui::gtk
