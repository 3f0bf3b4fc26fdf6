#pragma once

#include <memory>
#include <string>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "platform/platform.h"
#include "ui/gtk/gtk_program_ui.h"
#include "ui/program_ui.h"

// The GTK windows of the Linux program live in a module of their own, which the program
// loads only when a window is to open, so that a batch job maps no toolkit library. This
// header is all the two share, and holds nothing of GTK.

namespace zarn::ui::gtk {

// What the module hands the program. The module holds the windows alone: the engine
// and everything else below them is the core library, which the program and the module
// share, so its state is one whichever of them calls it. Nothing but these calls and the
// objects passed through them crosses.
struct WindowModule {
    // The build the module came from (windowModuleBuild()); a program uses nothing else
    // of a module whose build is not its own.
    const char* build;
    std::unique_ptr<ProgramUi> (*startProgramUi)(std::string& whyNot);
    std::unique_ptr<Platform> (*makeDesktopPlatform)(Platform& program);
};

// The one symbol the module exports; its number changes with WindowModule.
inline constexpr const char* kWindowModuleEntry = "zarn_gtk_module_2";
using WindowModuleEntry = const WindowModule* (*)();

// The module's file name, beside the program in a build tree and in the private library
// folder of an installed copy.
inline constexpr const char* kWindowModuleFile = "zarn-gtk.so";

// What must be equal in the program and the module for the objects passed between them
// to mean the same: the version, the compiler, the sanitizers and the shapes of the
// records that cross.
[[nodiscard]] inline std::string windowModuleBuild() {
    std::string build = "Zarn " ZARN_VERSION ", " __VERSION__;
#if defined(__SANITIZE_ADDRESS__)
    build += ", sanitized";
#endif
    for (const std::size_t size :
         {sizeof(JobContext), sizeof(JobRecord), sizeof(SettingsRecord), sizeof(EngineOptions),
          sizeof(NoticeState), sizeof(Folders), sizeof(std::string), sizeof(ArgumentReader)}) {
        // Appended rather than " " + text: GCC 12 takes that for an overlapping copy.
        build.append(1, ' ').append(std::to_string(size));
    }
    return build;
}

}  // namespace zarn::ui::gtk
