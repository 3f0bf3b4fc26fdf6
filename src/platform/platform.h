#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/process_memory.h"
#include "platform/shell.h"

namespace zarn {

// Everything the program asks of the operating system, as the front ends and the engine
// see it: the union of the ports cut by role. One implementation per system is compiled
// in; tests wrap it in a version that can make any call fail. Code that needs one role
// alone takes that port (the recovery module's files go through recovery/recovery_files.h).
class Platform : public FileSystem, public ProcessAndMemory, public Places, public Shell {
public:
    ~Platform() override;
};

// The platform of the system this program was built for.
[[nodiscard]] std::unique_ptr<Platform> makeSystemPlatform();

}  // namespace zarn
