#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/input_inspection.h"
#include "engine/job_context.h"
#include "engine/job_display.h"
#include "persist/folders.h"
#include "ui/main_window.h"
#include "ui/main_window_host.h"
#include "ui/window_job.h"
#include "ui/wizard_sheet.h"
#include "ui/wizard_table.h"

namespace zarn::ui {

// What the pages of one wizard run share: the program's records and ports, and a count
// of the inputs the file page has taken, by which later pages see that the file changed
// after they were made.
struct WizardRun {
    JobContext context;
    WindowNotices& notices;
    MainWindowHost& shell;
    const Folders& folders;
    const ArgumentReader& arguments;
    unsigned inputsTaken = 0;
};

// What every page has: its table, its window and sheet once made, and the radio group.
class WizardPageBase : public WizardPage {
public:
    WizardPageBase(WizardRun& run, int index) : run_(run), index_(index) {}

    [[nodiscard]] const DialogTable& table() const override { return wizardPageTable(index_); }
    void onCreate(Window& page, WizardSheet& sheet) override;

protected:
    virtual void created() = 0;
    // Selects one radio button of the page's group and clears the others.
    void selectRadio(int id);
    [[nodiscard]] bool isRadio(int id) const;
    [[nodiscard]] JobRecord& job() { return run_.context.job; }
    [[nodiscard]] SettingsRecord& settings() { return run_.context.settings; }
    [[nodiscard]] char separator() const { return run_.context.platform.pathSeparator(); }
    // The controls act only while no job is armed: once Finish has armed one, the
    // notifications of a closing sheet must not re-plan it.
    [[nodiscard]] bool belowArmed() const;

    WizardRun& run_;
    Window* page_ = nullptr;
    WizardSheet* sheet_ = nullptr;

private:
    int index_;
};

// Page 1: the file to split or join, "Close Wizard", and files dropped on it. A set with
// recovery files is checked and repaired here as a job, with its status and bar on the page; the
// sheet's Cancel stops it. A rebuild that Next started goes on to the next page once the
// set loads; after a stop or a failure the page stays, with the notice.
class WizardFilePage final : public WizardPageBase, public InputDisplay, public JobDisplay {
public:
    explicit WizardFilePage(WizardRun& run) : WizardPageBase(run, kFilePage) {}

    void onSetActive() override;
    void onKillActive() override;
    [[nodiscard]] int onWizardNext() override;
    void onCommand(int id) override;
    void onFilesDropped(std::span<const std::string> paths) override;
    void onTimer(int timerId) override;
    [[nodiscard]] bool onQueryCancel() override;

    // ---- InputDisplay: the page has only the file field of the main window's controls.
    Notices& notices() override { return *notices_; }
    [[nodiscard]] std::string outputFieldText() override { return page_->itemText(kOutputField); }
    void showOutputFolder(std::string_view folder) override {
        page_->setItemText(kOutputField, folder);
    }
    void showLoading() override {}
    void showSplitFile(std::uint64_t fileSize, std::string_view inputPath) override;
    void showDesktopOutput(std::string_view desktopFolder) override { (void)desktopFolder; }
    void showSplitDisplay() override { showDirectionTooltip(); }
    void showJoinDisplay() override;
    void applyEnablingRules() override { showDirectionTooltip(); }
    void showName(std::string_view sourceName) override { (void)sourceName; }
    // Also the JobDisplay's, which a rebuild never calls.
    void showChecksum(std::uint32_t checksum) override { (void)checksum; }
    [[nodiscard]] bool takeSetRepair(const std::string& segmentBasePath) override;

    // ---- JobDisplay, called on the worker's thread
    void showStatus(std::string_view text) override;

private:
    void created() override;
    // The job that rebuilds the set an inspection handed over, and the load after it.
    void startSetRepair();
    void endSetRepair();
    void enableFileChoice(bool enabled);
    void chooseFile();
    void closeWizard();
    // Clears the ready flag and inspects job.inputPath with this page as the window.
    void inspect();
    void offerNext();
    void showDirectionTooltip();

    // The path of the input the page last saw taken, to tell a path typed since, and the
    // last typed path that could not be taken.
    std::string inspectedPath_;
    std::string failedPath_;
    // The notices of the inspections and of the rebuild, owned by the page once it is made.
    std::optional<OwnedNotices> notices_;
    // The set handed over to be rebuilt, the input to load once it is whole, and the job
    // while it runs (the sheet stays open until it has ended).
    std::optional<std::string> pendingRepair_;
    std::string repairedInput_;
    WindowJob repairJob_;
    bool repairing_ = false;
    // The rebuild was started by Next, which the page presses again once the set loads.
    bool nextOnceRepaired_ = false;
};

// Page 2: the segment size, from a preset, typed, or from a number of segments.
class WizardMethodPage final : public WizardPageBase {
public:
    explicit WizardMethodPage(WizardRun& run) : WizardPageBase(run, kMethodPage) {}

    void onSetActive() override;
    [[nodiscard]] int onWizardNext() override { return kDestinationPage; }
    [[nodiscard]] int onWizardBack() override { return kFilePage; }
    void onCommand(int id) override;

private:
    void created() override;
    void sizeFieldCommand();
    void countFieldCommand();
    void presetCommand(std::uint32_t presetIndex);
    void writeStartSize();
    // Plans the current choice again for a file taken after the last plan.
    void planAgain();

    // The choice the fields were last planned by; the page's own start counts as none.
    int plannedBy_ = 0;
    unsigned plannedFor_ = 0;
};

// Page 3: where the segments or the rebuilt file go.
class WizardDestinationPage final : public WizardPageBase {
public:
    explicit WizardDestinationPage(WizardRun& run) : WizardPageBase(run, kDestinationPage) {}

    void onSetActive() override;
    void onKillActive() override;
    [[nodiscard]] int onWizardNext() override { return kOptionsPage; }
    [[nodiscard]] int onWizardBack() override;
    void onCommand(int id) override;

private:
    void created() override;
    void choose(int id);
    void enableFolderChoice(bool enabled);
    // Resolves the output folder on this page and remembers for which input it did.
    void resolve();
    // Follows a file taken after the page last resolved the folder.
    void resolveAgain();

    unsigned resolvedFor_ = 0;
    // The output field before and after the page last resolved it, so that a named
    // folder appended for an earlier file can be replaced.
    std::string namedBase_;
    std::string namedResult_;
};

// Page 4: the rebuild method, checksum, scrambling and description; Finish.
class WizardOptionsPage final : public WizardPageBase {
public:
    explicit WizardOptionsPage(WizardRun& run) : WizardPageBase(run, kOptionsPage) {}

    void onSetActive() override;
    [[nodiscard]] int onWizardBack() override { return kDestinationPage; }
    void onWizardFinish() override;
    void onCommand(int id) override;

private:
    void created() override;
    void useZarnCommand();
    void batchFileCommand();
};

}  // namespace zarn::ui
