// The real program with its GTK window, on the X server the test runs on, stopped by a
// signal (as a desktop's session or a `kill` sends it) while its job stands mid-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "posix/program_runner.h"
#include "support/temp_folder.h"
#include "ui/gtk/gtk_module.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct WindowStop {
    const char* name;
    int signalNumber;
    int exitCode;
};

void PrintTo(const WindowStop& c, std::ostream* out) {
    *out << c.name;
}

// The real program with its window, on an X server of the test's own, in a home and a
// runtime folder of the test's own.
class WindowProgram : public testing::ProgramCopyTest {
protected:
    void SetUp() override {
        // Run on an X server of their own (the ctest entry app_window_program_tests),
        // never on whatever display the caller has.
        const char* display = std::getenv("DISPLAY");
        if (std::getenv("ZARN_WINDOW_PROGRAM_TESTS") == nullptr || display == nullptr) {
            GTEST_SKIP() << "not on an X server of their own";
        }
        environment = home.environment();
        // The hand-over socket lives in the runtime folder, and a socket's path has room
        // for 107 bytes only, which a folder named after a test can pass.
        std::string runtime = (fs::temp_directory_path() / "zarn-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
        shortRuntime = runtime;
        environment["XDG_RUNTIME_DIR"] = runtime;
        environment["DISPLAY"] = display;
        environment["GDK_BACKEND"] = "x11";
        environment["GSK_RENDERER"] = "cairo";
        environment["NO_AT_BRIDGE"] = "1";
        // The toolkit keeps its caches until the process ends; a sanitized program that
        // loaded it is not asked for a leak report.
        environment["ASAN_OPTIONS"] = "detect_leaks=0";
        fs::copy_file(ZARN_WINDOW_MODULE_PATH, temp.path() / "bin" / ui::gtk::kWindowModuleFile);
        // Settings beside the program: no wizard, the program's own segments, written
        // beside the source.
        std::vector<std::uint8_t> settings = {'Z', 'A', 'R', 'N', '1', '5', '0', '0'};
        for (const std::uint32_t word : {0u, 0u, 3u, 0u, 0u, 0u, 2u}) {
            for (int i = 0; i < 4; ++i)
                settings.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
        settings.resize(58, 0);
        testing::writeBytes((temp.path() / "bin" / "dZarn.dat").string(), settings);
    }

    void TearDown() override {
        if (shortRuntime.empty()) return;
        std::error_code ignored;
        fs::remove_all(shortRuntime, ignored);
    }

    // Runs the real-input tool with the words; true when it sent them.
    bool send(const std::vector<std::string>& words) {
        return testing::runProgram(ZARN_REAL_INPUT_TOOL, words, environment, work()).exitCode == 0;
    }

    bool sendWithin(const std::vector<std::string>& words, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!send(words)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // Whether a window of that title is on the display, as the X server lists them
    // (xwininfo, of x11-utils), without touching the focus.
    bool windowShownWithin(const std::string& title, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const testing::ProgramRun listing =
                testing::runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, environment, work());
            if (listing.output.find('"' + title + '"') != std::string::npos) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(100ms);
        }
    }

    std::map<std::string, std::string> environment;
    std::string shortRuntime;
};

class WindowProgramTest : public WindowProgram, public ::testing::WithParamInterface<WindowStop> {};

// Double-clicking a second file while Zarn runs: the later start hands the file to the
// running window, which loads it when idle and says it is busy while a question is up;
// a later start without a file brings the window forward. Each later start ends at once,
// saying what became of it.
TEST_F(WindowProgram, ASecondStartHandsItsFileToTheRunningWindow) {
    testing::TerminalRun first(program(), {}, environment, work());
    ASSERT_TRUE(sendWithin({"activate", "title=Zarn"}, 20s)) << first.shown();

    const std::string source = (work() / "clip.mkv").string();
    testing::writeBytes(source, testing::patternBytes(48 * 1024 * 1024, 6));
    testing::writeBytes((work() / "clip0002.zrn").string(), {1, 2, 3});
    // Given as the file manager's folder would not be: relative to the later start's own.
    const testing::ProgramRun handed =
        testing::runProgram(program(), {"clip.mkv"}, environment, work());
    EXPECT_EQ(handed.exitCode, 0) << handed.error;
    EXPECT_EQ(handed.error, "zarn: handed clip.mkv to the Zarn window that is running\n");

    // The window loaded it: Enter starts its split, which stands at the question about
    // the older segment 2.
    ASSERT_TRUE(send({"activate", "title=Zarn"}));
    ASSERT_TRUE(send({"key", "Return"}));
    ASSERT_TRUE(windowShownWithin("Zarning File 2", 20s)) << first.shown();

    const std::string other = (work() / "other.avi").string();
    testing::writeBytes(other, testing::patternBytes(1000, 2));
    const testing::ProgramRun busy = testing::runProgram(program(), {other}, environment, work());
    EXPECT_EQ(busy.exitCode, 75);
    EXPECT_EQ(busy.error,
              "zarn: the Zarn window that is running is busy with a job or a question; " + other +
                  " was not loaded (open it again once that has ended)\n");

    const testing::ProgramRun bare = testing::runProgram(program(), {}, environment, work());
    EXPECT_EQ(bare.exitCode, 75);
    EXPECT_NE(bare.error.find("its window was brought to the front"), std::string::npos)
        << bare.error;

    // An option is no file: answered as before (here without a display of its own, where
    // the notice of a copy already running would wait for a click).
    std::map<std::string, std::string> noDisplay = environment;
    noDisplay.erase("DISPLAY");
    const testing::ProgramRun option = testing::runProgram(program(), {"/q"}, noDisplay, work());
    EXPECT_EQ(option.exitCode, 75);
    EXPECT_NE(option.error.find("another copy of Zarn is running"), std::string::npos)
        << option.error;

    first.sendSignal(SIGTERM);
    EXPECT_EQ(first.finish(20s), 143) << first.shown();
}

// A split from the window stands at the question about an older segment 2, segment 1
// written. Signalled, the question gives up, the job takes segment 1 back and leaves the
// older segment as it was, the window closes and the program ends with 128 + the signal.
// (A close request to the window while its question is up is the toolkit's to hold back:
// the question is modal. The close box during a job's data moves is tested in the window
// tests.)
TEST_P(WindowProgramTest, AJobStoppedMidWayTakesBackAndTheProgramEnds) {
    const WindowStop& c = GetParam();
    const std::string source = (work() / "clip.mkv").string();
    testing::writeBytes(source, testing::patternBytes(48 * 1024 * 1024, 6));
    testing::writeBytes((work() / "clip0002.zrn").string(), {1, 2, 3});

    testing::TerminalRun zarn(program(), {source}, environment, work());
    ASSERT_TRUE(sendWithin({"activate", "title=Zarn"}, 20s)) << zarn.shown();
    // Enter starts the job of the loaded file, once the window has loaded it; pressed
    // again only while the job has made nothing, so that it never answers the question.
    const fs::path first = work() / "clip0001.zrn";
    for (int attempt = 0; attempt < 10 && !fs::exists(first); ++attempt) {
        ASSERT_TRUE(send({"key", "Return"}));
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!fs::exists(first) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(first)) << zarn.shown();
    // The caption names segment 2 while its question waits.
    ASSERT_TRUE(windowShownWithin("Zarning File 2", 20s)) << zarn.shown();
    zarn.sendSignal(c.signalNumber);
    EXPECT_EQ(zarn.finish(20s), c.exitCode) << zarn.shown();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"clip.mkv", "clip0002.zrn"}));
    EXPECT_EQ(testing::readBytes((work() / "clip0002.zrn").string()),
              (std::vector<std::uint8_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowProgramTest,
                         ::testing::Values(WindowStop{"sigterm", SIGTERM, 143},
                                           WindowStop{"sigint", SIGINT, 130},
                                           WindowStop{"sighup", SIGHUP, 129}),
                         [](const ::testing::TestParamInfo<WindowStop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zarn
