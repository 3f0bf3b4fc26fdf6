#pragma once

#include "app/command_line.h"
#include "app/terminal_screen.h"
#include "engine/job_context.h"
#include "persist/folders.h"

namespace zarn {

// One running program: its records, its folders and the ports it works through. The
// process entry makes one; a test makes its own with fakes.
struct Program {
    Program(Platform& platformPort, Notices& noticesPort, TerminalScreen& screenPort,
            const ArgumentSource& argumentSource)
        : platform(platformPort),
          notices(noticesPort),
          screen(screenPort),
          arguments(argumentSource) {}

    Platform& platform;
    Notices& notices;
    TerminalScreen& screen;
    const ArgumentSource& arguments;

    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;

    // The engine's view of this program.
    [[nodiscard]] JobContext jobContext() {
        return JobContext{platform, notices, notice, job, settings, options};
    }
};

}  // namespace zarn
