#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_module.h"
#include "posix/program_runner.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using namespace std::chrono_literals;

// A copy of the program in bin/ of a folder of the test, with a display named that does
// not exist: the windows are loaded, and GTK, once loaded, says it cannot open it.
class WindowModuleTest : public testing::ProgramCopyTest {
protected:
    [[nodiscard]] fs::path besideProgram() const {
        return temp.path() / "bin" / ui::gtk::kWindowModuleFile;
    }

    [[nodiscard]] std::map<std::string, std::string> withDisplay() const {
        std::map<std::string, std::string> environment = home.environment();
        environment["DISPLAY"] = ":9999";
        return environment;
    }

    // The toolkit keeps its caches (fontconfig's among them) until the process ends, so a
    // sanitized program that loaded it is not asked for a leak report.
    ProgramRun runWindowStart(const std::string& which) {
        std::map<std::string, std::string> environment = withDisplay();
        environment["ASAN_OPTIONS"] = "detect_leaks=0";
        return testing::runProgram(which, {}, environment, work());
    }
};

constexpr const char* kGtkFailed = "zarn: no window opened: GTK could not open the display\n";

TEST_F(WindowModuleTest, TheWindowsComeFromTheModuleBesideTheProgram) {
    fs::copy_file(ZARN_WINDOW_MODULE_PATH, besideProgram());

    const ProgramRun start = runWindowStart(program());

    EXPECT_EQ(start.exitCode, 2) << start.error;
    EXPECT_NE(start.error.find(kGtkFailed), std::string::npos) << start.error;
}

// The real path of the program counts, not the name it was started by.
TEST_F(WindowModuleTest, AProgramStartedThroughALinkFindsTheModuleBesideItsFile) {
    fs::copy_file(ZARN_WINDOW_MODULE_PATH, besideProgram());
    const fs::path link = temp.path() / "elsewhere" / "zarn";
    fs::create_directories(link.parent_path());
    fs::create_symlink(program(), link);

    const ProgramRun start = runWindowStart(link.string());

    EXPECT_EQ(start.exitCode, 2) << start.error;
    EXPECT_NE(start.error.find(kGtkFailed), std::string::npos) << start.error;
}

TEST_F(WindowModuleTest, AnInstalledCopyLoadsItsWindowsFromItsLibraryFolder) {
    const fs::path prefix = temp.path() / "prefix";
    const ProgramRun install = testing::runProgram(
        ZARN_CMAKE_COMMAND, {"--install", ZARN_BUILD_DIR, "--prefix", prefix.string()},
        home.environment(), work());
    ASSERT_EQ(install.exitCode, 0) << install.error << install.output;
    ASSERT_FALSE(fs::exists(prefix / "bin" / ui::gtk::kWindowModuleFile));

    const ProgramRun start = runWindowStart((prefix / "bin" / "zarn").string());

    EXPECT_EQ(start.exitCode, 2) << start.error;
    EXPECT_NE(start.error.find(kGtkFailed), std::string::npos) << start.error;
}

// A module that cannot be used leaves the program as one built without windows: it says
// which file and why, shows the usage and ends with 2.
TEST_F(WindowModuleTest, AModuleThatCannotBeUsedIsNamedWithTheReason) {
    const std::string beside = besideProgram().string();
    const std::string installed =
        (temp.path() / ZARN_INSTALLED_MODULE_DIR / ui::gtk::kWindowModuleFile).string();
    struct Case {
        const char* what;
        std::string copiedFrom;  // empty: nothing beside the program
        std::string says;
    };
    const std::vector<Case> cases = {
        {"none", "",
         installed + " cannot be loaded: " + installed +
             ": cannot open shared object file: No such file or directory"},
        {"not a module", "text", beside + " cannot be loaded: " + beside + ": "},
        {"no entry", ZARN_FOREIGN_ENTRYLESS_MODULE,
         beside + " is not one of this program: " + beside +
             ": undefined symbol: " + ui::gtk::kWindowModuleEntry},
        {"another build", ZARN_FOREIGN_BUILD_MODULE,
         beside + " belongs to another build (Zarn 0.9, another compiler; this program is Zarn "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(besideProgram());
        if (c.copiedFrom == "text") {
            std::ofstream(besideProgram()) << "not a module\n";
        } else if (!c.copiedFrom.empty()) {
            fs::copy_file(c.copiedFrom, besideProgram());
        }

        const ProgramRun start = runWindowStart(program());

        EXPECT_EQ(start.exitCode, 2) << start.error;
        EXPECT_EQ(start.error.rfind("zarn: no window opened: the window module " + c.says, 0), 0u)
            << start.error;
        EXPECT_NE(start.error.find("Usage: zarn"), std::string::npos) << start.error;
    }
}

// A batch job never loads the windows, even with a display and the module at hand: while
// it waits for an answer, no GTK library is mapped into it.
TEST_F(WindowModuleTest, ABatchJobMapsNoGtkLibrary) {
    fs::copy_file(ZARN_WINDOW_MODULE_PATH, besideProgram());
    const std::string source = (work() / "clip.bin").string();
    testing::writeBytes(source, testing::patternBytes(100'000, 3));
    const std::vector<std::string> split = {"/o=" + work().string(), "/i=" + source, "/q"};
    ASSERT_EQ(testing::runProgram(program(), split, withDisplay(), work()).exitCode, 0);

    testing::TerminalRun job(program(), split, withDisplay(), work());
    ASSERT_TRUE(job.waitFor("Continue or Cancel?", 10s)) << job.shown();
    std::ifstream maps("/proc/" + std::to_string(job.pid()) + "/maps");
    std::stringstream mapped;
    mapped << maps.rdbuf();
    job.type("cancel");
    EXPECT_EQ(job.finish(10s), 99) << job.shown();

    ASSERT_NE(mapped.str().find(program()), std::string::npos) << mapped.str();
    EXPECT_EQ(mapped.str().find(ui::gtk::kWindowModuleFile), std::string::npos) << mapped.str();
    EXPECT_EQ(mapped.str().find("libgtk"), std::string::npos) << mapped.str();
    EXPECT_EQ(mapped.str().find("libglib"), std::string::npos) << mapped.str();
}

// Outside input never chooses the file: a program whose own path cannot be told, or is
// not absolute, looks nowhere.
TEST(WindowModulePlaces, AreFoundFromTheProgramsOwnFolderOnly) {
    EXPECT_TRUE(windowModulePlaces("").empty());
    EXPECT_TRUE(windowModulePlaces("zarn").empty());
    EXPECT_TRUE(windowModulePlaces("bin/zarn").empty());
    const std::vector<std::string> places = windowModulePlaces("/opt/zarn/bin/zarn");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], std::string("/opt/zarn/bin/") + ui::gtk::kWindowModuleFile);
    EXPECT_EQ(places[1].rfind("/opt/zarn/", 0), 0u) << places[1];
    EXPECT_EQ(places[1].find(".."), std::string::npos) << places[1];
}

}  // namespace
}  // namespace zarn
