#pragma once

#include "engine/engine_options.h"
#include "engine/job_record.h"
#include "engine/notices.h"
#include "persist/settings_record.h"
#include "platform/platform.h"

namespace zarn {

// What the engine works with: the program's records and its ports. The Program owns
// them; a test builds its own.
struct JobContext {
    Platform& platform;
    Notices& notices;
    NoticeState& notice;
    JobRecord& job;
    SettingsRecord& settings;
    EngineOptions& options;
};

}  // namespace zarn
