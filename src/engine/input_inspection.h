#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/job_context.h"

namespace zarn {

// Who runs the check and repair of a set with recovery files, which reads the whole set
// before segment 1's header can be trusted, as a job of its own with progress and a way
// to stop it (and inspects the input again once it is done); false leaves it to the
// inspection, on the caller's thread.
class SetRepairTaker {
public:
    virtual ~SetRepairTaker() = default;
    [[nodiscard]] virtual bool takeSetRepair(const std::string& segmentBasePath) = 0;
};

// The window steps of an inspection: what a window shows of a loaded input. The main
// window and the wizard's first page implement it; the batch run passes none.
class InputDisplay : public SetRepairTaker {
public:
    ~InputDisplay() override = default;
    // Notices owned by the window the input is shown on.
    virtual Notices& notices() = 0;
    // The output field as it reads now, and the folder it is to show instead.
    [[nodiscard]] virtual std::string outputFieldText() = 0;
    virtual void showOutputFolder(std::string_view folder) = 0;
    // Entry: the size text shows "XXX".
    virtual void showLoading() = 0;
    // Split step 3: grouped size and the file field.
    virtual void showSplitFile(std::uint64_t fileSize, std::string_view inputPath) = 0;
    // Split step 4: the output field receives the Desktop folder.
    virtual void showDesktopOutput(std::string_view desktopFolder) = 0;
    // Split step 6: description box, start caption, enabling rules, size field, slider.
    virtual void showSplitDisplay() = 0;
    // Join step 9: file field, description, size text, boxes, start caption.
    virtual void showJoinDisplay() = 0;
    // Join step 11.
    virtual void applyEnablingRules() = 0;
    // Finish: the name field (only after a successful load) and the checksum field.
    virtual void showName(std::string_view sourceName) = 0;
    virtual void showChecksum(std::uint32_t checksum) = 0;
    // A set with recovery files is checked and repaired from them before it can be loaded.
    // A window that runs that as a job of its own takes it here.
    [[nodiscard]] bool takeSetRepair(const std::string& segmentBasePath) override {
        (void)segmentBasePath;
        return false;
    }
};

// Looks at job.inputPath and prepares the job record for a split or a join of it.
// display is null when there is no window; repairs (the display, when not given) may take
// the check and repair of a set with recovery files.
void inspectInput(JobContext& context, InputDisplay* display);
void inspectInput(JobContext& context, InputDisplay* display, SetRepairTaker* repairs);

// Whether a command-line argument is one of the batch options (/i=, /I=, /o=, /s=, and
// anything that begins with /q), as the option reader takes them: such an argument is
// never a path for a window to load.
[[nodiscard]] bool isOptionArgument(std::string_view argument);

}  // namespace zarn
