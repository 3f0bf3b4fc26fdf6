#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/segment_format.h"
#include "persist/folders.h"
#include "persist/settings_file.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"
#include "ui/headless/headless_dialogs.h"
#include "ui/headless/headless_shell.h"
#include "ui/headless/headless_window.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/notice_dialog.h"
#include "ui/notice_table.h"

namespace zarn::ui::testing {

using headless::HeadlessDialogs;
using headless::HeadlessShell;
using headless::HeadlessWindow;
using headless::NoticeResponse;
using headless::ShownDialog;
using zarn::testing::FailingPlatform;
using zarn::testing::TempFolder;

// A wizard that only notes how the window looked when it was asked to run.
class RecordingWizard final : public WizardRunner {
public:
    explicit RecordingWizard(HeadlessWindow& window) : window_(window) {}
    void runWizard(MainWindow& window) override {
        (void)window;
        ++runs;
        windowShownDuringRun = window_.isShown();
        if (onRun) onRun();
    }
    unsigned runs = 0;
    bool windowShownDuringRun = true;
    std::function<void()> onRun;

private:
    HeadlessWindow& window_;
};

// The main window on the headless renderer with real files in a temporary folder: the
// program's records, a platform whose Desktop is a folder of the test, notices through
// the real notice dialog, and a command line the test sets before open().
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        std::filesystem::create_directories(temp.path() / "Desktop");
        std::filesystem::create_directories(temp.path() / "data");
        std::filesystem::create_directories(temp.path() / "program");
        platform.setPlaces({.desktopFolder = desktop()});
        folders.programFolder = temp.file("program") + "/";
        folders.dataFolder = temp.file("data") + "/";
    }

    ~MainWindowTest() override { waitForWorker(); }

    [[nodiscard]] std::string desktop() const { return temp.file("Desktop"); }
    // A path inside a folder, with the separator of the system the program is built for.
    [[nodiscard]] std::string inside(const std::string& folder, const std::string& name) const {
        return folder + platform.pathSeparator() + name;
    }

    // Creates the window and runs its initialisation, as start-up does.
    void open() {
        main = std::make_unique<MainWindow>(
            MainWindowPorts{JobContext{platform, unowned, notice, job, settings, options}, notices,
                            window, shell, folders,
                            [this](std::uint32_t n, std::string& output) {
                                if (n >= arguments.size()) {
                                    output.clear();
                                    return false;
                                }
                                output = arguments[n];
                                return true;
                            },
                            &wizard});
        window.setEvents(main.get());
        main->onCreate();
        window.show();
        ASSERT_TRUE(window.fireTimer(kInitTimer));
    }

    // A source file of the given size filled with a pattern.
    std::string makeFile(const std::string& name, std::size_t size) {
        const std::string path = temp.file(name);
        zarn::testing::writeBytes(path, zarn::testing::patternBytes(size, 7));
        return path;
    }

    // Segment 1 of a set whose header says what the test wants; returns its path.
    std::string makeSegmentOne(const std::string& base, const SegmentHeader& header) {
        const std::string path = base + "0001.zrn";
        const auto bytes = encodeSegmentHeader(header);
        zarn::testing::writeBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return path;
    }

    // Loads a file by typing its whole path into the file field at once.
    void load(const std::string& path) { ASSERT_TRUE(window.replaceText(kFileField, path)); }

    // Runs the job timer until the job has ended, carrying the worker's window calls
    // over to this thread as the message loop would.
    void runJobToEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (window.timerPeriod(kJobTimer).has_value()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            window.pump();
            window.fireTimer(kJobTimer);
        }
        window.pump();
    }

    void waitForWorker() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (main && main->workerRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    [[nodiscard]] std::vector<std::string> notices2() const {
        std::vector<std::string> lines;
        for (const ShownDialog& shown : dialogs.shown())
            lines.push_back(shown.text(kNoticeLine2));
        return lines;
    }

    [[nodiscard]] bool settingsFileExists() const {
        return std::filesystem::exists(folders.dataFolder + kSettingsFileName);
    }

    TempFolder temp;
    FailingPlatform platform;
    HeadlessDialogs dialogs;
    DialogNotices notices{dialogs};
    // The program's notices, which have no owner; the windows own theirs.
    OwnedNotices unowned{notices, nullptr};
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    Folders folders;
    HeadlessShell shell;
    HeadlessWindow window{mainDialogTable()};
    RecordingWizard wizard{window};
    // arguments[1] is the command line's first argument; empty means none.
    std::vector<std::string> arguments{"Zarn.exe"};
    std::unique_ptr<MainWindow> main;
};

}  // namespace zarn::ui::testing
