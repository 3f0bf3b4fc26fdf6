#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/failing_platform.h"
#include "support/temp_folder.h"
#include "ui/gtk/gtk_program_ui.h"

namespace zarn::ui::gtk {
namespace {

// The desktop's folders pointed elsewhere for one test, and back afterwards.
class DesktopFolders {
public:
    explicit DesktopFolders(const std::string& folder) {
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from an empty one, so the destructor can unset it
            // again rather than leave it empty.
            saved_[name] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~DesktopFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    DesktopFolders(const DesktopFolders&) = delete;
    DesktopFolders& operator=(const DesktopFolders&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A desktop without any application for the document: it goes to the program's own
// opener instead of being dropped.
TEST(DesktopPlatformTest, ADocumentWithoutApplicationGoesToTheProgramsOpener) {
    zarn::testing::TempFolder temp;
    const std::string nowhere = temp.file("empty");
    std::filesystem::create_directories(nowhere);
    const DesktopFolders folders(nowhere);
    const std::string document = temp.file("guide.zarn-nothing-opens-this");
    zarn::testing::writeBytes(document, {1, 2, 3});

    zarn::testing::FailingPlatform program;
    const std::unique_ptr<Platform> desktop = makeDesktopPlatform(program);
    desktop->openDocument(document);
    ASSERT_EQ(program.openedDocuments().size(), 1u);
    EXPECT_EQ(program.openedDocuments().front(), document);
    // The rest of the shell is the program's own.
    desktop->registerFileAssociation("/opt/zarn");
    EXPECT_EQ(program.registeredFolders(), std::vector<std::string>{"/opt/zarn"});
}

}  // namespace
}  // namespace zarn::ui::gtk
