#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/input_inspection.h"
#include "engine/job_context.h"
#include "engine/job_display.h"
#include "persist/folders.h"
#include "ui/main_window_host.h"
#include "ui/window.h"
#include "ui/window_events.h"
#include "ui/window_job.h"
#include "ui/window_notices.h"

namespace zarn::ui {

// Reads command-line argument n into output as the tokenizer does; true when it was found.
using ArgumentReader = std::function<bool(std::uint32_t n, std::string& output)>;

// Reads the first argument into path as a path to load; true when there is one. An
// option (isOptionArgument) is none, and leaves path empty as a missing argument does.
[[nodiscard]] bool takeFirstArgument(const ArgumentReader& arguments, std::string& path);

// What the main window works with. The window, its host and the notices are the
// renderer's; the rest belongs to the program. The window's jobs raise their notices
// through `notices`, owned by the window, whatever the context's notices are.
struct MainWindowPorts {
    JobContext context;
    WindowNotices& notices;
    Window& window;
    MainWindowHost& host;
    const Folders& folders;
    ArgumentReader arguments;
    // Null when the program has no wizard to offer.
    WizardRunner* wizard = nullptr;
};

// The window's notices, owned by it, counting those that are open: a path handed over
// finds the window busy while one is. The worker's questions open on its thread, the
// window's own notices on the window's.
class CountingNotices final : public Notices {
public:
    CountingNotices(WindowNotices& notices, Window* owner) : inner_(notices, owner) {}
    void run(NoticeState& state) override {
        open_.fetch_add(1);
        inner_.run(state);
        open_.fetch_sub(1);
    }
    void report(NoticeState& state) override { inner_.report(state); }
    [[nodiscard]] bool anyOpen() const { return open_.load() > 0; }

private:
    OwnedNotices inner_;
    std::atomic<int> open_{0};
};

inline constexpr std::string_view kBusyHandOverText = "Zarn is busy with a job.";

// Texts typed into the window reach the records cut to this length.
inline constexpr std::size_t kMaxFieldText = 599;

inline constexpr std::string_view kReadMeName = "ReadMe.htm";
inline constexpr std::string_view kOutputBrowserTitle = "Select Output Folder:";
inline constexpr std::string_view kFinishedText = "Finished";
inline constexpr std::string_view kChecksumFailedText = "CRC Failed";
inline constexpr std::string_view kTooFewSegmentsText = "Must be at least two segments";
inline constexpr std::string_view kIdleCaption = "Zarn 1.5";

// The logic of the main window, written once for every renderer: it receives the window's
// events and acts through the ports. It keeps little state of its own (the running
// worker, the input its display shows); everything else lives in the job record, the
// settings and the controls.
class MainWindow final : public WindowEvents, public InputDisplay, public JobDisplay {
public:
    explicit MainWindow(MainWindowPorts ports);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // ---- WindowEvents
    void onCreate() override;
    void onCommand(int id) override;
    void onTimer(int timerId) override;
    void onFilesDropped(std::span<const std::string> paths) override;
    bool onHorizontalScroll() override;
    bool onSystemCommand(int command) override;
    bool onCloseRequest() override;
    void onSessionEnd() override;
    void onDestroy() override;
    HandOverReply onHandOver(std::string_view path) override;

    // Starts the armed job on a worker thread and follows it with the job timer. The
    // start button and the wizard use it.
    void startJob();
    // The enabling rules: which controls the loaded input and the choices leave on.
    // Also the InputDisplay's last step of a join.
    void applyEnablingRules() override;
    // The wizard has closed, having worked on the records, and the rules follow what the
    // window holds.
    void wizardClosed();

    // Whether a started worker is still running its routine.
    [[nodiscard]] bool workerRunning() const { return job_.workerRunning(); }

    // ---- InputDisplay
    Notices& notices() override { return notices_; }
    [[nodiscard]] std::string outputFieldText() override;
    void showOutputFolder(std::string_view folder) override;
    void showLoading() override;
    void showSplitFile(std::uint64_t fileSize, std::string_view inputPath) override;
    void showDesktopOutput(std::string_view desktopFolder) override;
    void showSplitDisplay() override;
    void showJoinDisplay() override;
    void showName(std::string_view sourceName) override;
    // Also the JobDisplay's: the checksum a split computed.
    void showChecksum(std::uint32_t checksum) override;
    // The check and repair of a set with recovery files runs as a job of this window's.
    [[nodiscard]] bool takeSetRepair(const std::string& segmentBasePath) override;

    // ---- JobDisplay, called on the worker's thread
    void showStatus(std::string_view text) override;

private:
    void initialise();
    void fillLists();
    void registerTooltips();
    void startCommand();
    void cancelCommand();
    void chooseInputFile();
    void fileFieldCommand();
    void outputFieldCommand();
    void presetCommand();
    void wizardCommand();
    // The wizard in the window's place: the window is hidden while it runs.
    void runWizardInstead();
    void destinationCommand();
    void checkChecksumCommand();
    void verifyCommand();
    void toggleOnTop();
    void jobTick();
    void endJob();
    // Asks the running job to stop and has the window close once it has ended, so that
    // the job takes back what it made before the process ends.
    void closeAfterJob();
    void readOut();
    void saveSettingsNow();
    void showNotice(std::string_view line2);
    // The inspection of the input with this window, noting the input the window then holds.
    void loadInput();
    [[nodiscard]] bool holdsInput() const;
    // The job that rebuilds the set an inspection handed over, and the load after it.
    void startSetRepair();
    void loadRepairedInput();
    // A dialog of the window's own (a file or folder chooser, the about dialog, the
    // wizard) or a notice is open over it.
    [[nodiscard]] bool modalOpen() const;
    // The path a later start handed over, taken up when the window's answer has gone.
    void takeHandedPath();
    // Runs a dialog of the window's own, noting that it is open.
    template <typename Dialog>
    void runDialog(Dialog&& dialog) {
        ++dialogsOpen_;
        dialog();
        --dialogsOpen_;
    }

    Window& window_;
    // The notices of everything the window does, owned by it. Before context_, which
    // refers to it.
    CountingNotices notices_;
    JobContext context_;
    MainWindowHost& host_;
    const Folders& folders_;
    ArgumentReader arguments_;
    WizardRunner* wizard_;
    // The job on its worker thread, while the window follows it and past its end.
    WindowJob job_;
    // Set while the output field's handler resolves the output folder.
    bool resolvingOutput_ = false;
    // The path of the input the window's display shows as loaded, if any.
    std::optional<std::string> heldInput_;
    // The file field's text whose load raised a notice.
    std::optional<std::string> noticedPath_;
    // The set an inspection handed over to be rebuilt before it loads, and the input to
    // load once that is done.
    std::optional<std::string> pendingRepair_;
    std::string repairedInput_;
    // Set when the window is to close as soon as its job has ended.
    bool closingAfterJob_ = false;
    // Set once the window's initialisation has run.
    bool initialised_ = false;
    // The window's own dialogs open now, and whether the wizard, which hides the window,
    // is one of them.
    unsigned dialogsOpen_ = 0;
    bool wizardOpen_ = false;
    // A path a later start handed over, waiting for the hand-over timer.
    std::optional<std::string> handedPath_;
    // Set while the window says it is busy to a later start: the job's end waits for it.
    bool busyNoticeOpen_ = false;
};

}  // namespace zarn::ui
