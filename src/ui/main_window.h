#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/input_inspection.h"
#include "engine/job_context.h"
#include "persist/folders.h"
#include "platform/window.h"
#include "ui/main_window_host.h"
#include "ui/window_events.h"

namespace zarn::ui {

// Reads command-line argument n into output as the tokenizer does; true when it was found.
using ArgumentReader = std::function<bool(std::uint32_t n, std::string& output)>;

// What the main window works with. The window and its host are the renderer's; the rest
// belongs to the program.
struct MainWindowPorts {
    JobContext context;
    Window& window;
    MainWindowHost& host;
    const Folders& folders;
    ArgumentReader arguments;
    // Null when the program has no wizard to offer.
    WizardRunner* wizard = nullptr;
};

// Texts typed into the window reach the records cut to this length.
inline constexpr std::size_t kMaxFieldText = 599;

inline constexpr std::string_view kReadMeName = "ReadMe.htm";
inline constexpr std::string_view kOutputBrowserTitle = "Select Output Folder:";
inline constexpr std::string_view kFinishedText = "Finished";
inline constexpr std::string_view kChecksumFailedText = "CRC Failed";
inline constexpr std::string_view kTooFewSegmentsText = "Must be at least two segments";
inline constexpr std::string_view kIdleCaption = "Zarn 1.5";

// The logic of the main window, written once for every renderer: it receives the window's
// events and acts through the ports. It keeps no state of its own beyond the running
// worker; everything else lives in the job record, the settings and the controls.
class MainWindow final : public WindowEvents, public InputDisplay {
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
    void onDestroy() override;

    // Starts the armed job on a worker thread and follows it with the job timer. The
    // start button and the wizard use it.
    void StartJob();
    void ApplyEnablingRules();

    // Whether a started worker is still running its routine.
    [[nodiscard]] bool workerRunning() const;

    // ---- InputDisplay
    Window& window() override { return window_; }
    void showLoading() override;
    void showSplitFile(std::uint64_t fileSize, std::string_view inputPath) override;
    void showDesktopOutput(std::string_view desktopFolder) override;
    void showSplitDisplay() override;
    void showJoinDisplay() override;
    void applyEnablingRules() override { ApplyEnablingRules(); }
    void showName(std::string_view sourceName) override;
    void showChecksum(std::uint32_t checksum) override;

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
    void sizeFieldCommand();
    void countFieldCommand();
    void wizardCommand();
    void destinationCommand();
    void checkChecksumCommand();
    void toggleOnTop();
    void jobTick();
    void endJob();
    void readOut();
    void saveSettingsNow();
    void showNotice(std::string_view line2);
    void inspectInput();

    JobContext context_;
    Window& window_;
    MainWindowHost& host_;
    const Folders& folders_;
    ArgumentReader arguments_;
    WizardRunner* wizard_;
    // Set by the worker thread as its last act; null while no worker was started.
    std::shared_ptr<std::atomic<bool>> workerEnded_;
    // The last worker started, kept past the job's end so that its end can still be seen.
    std::shared_ptr<std::atomic<bool>> lastWorkerEnded_;
    // Set while the output field's handler resolves the output folder.
    bool resolvingOutput_ = false;
};

}  // namespace zarn::ui
