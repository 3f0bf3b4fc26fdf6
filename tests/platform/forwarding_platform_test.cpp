#include "platform/forwarding_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

// A shell that only remembers what it was asked.
class RecordingShell final : public Shell {
public:
    explicit RecordingShell(std::vector<std::string>& calls) : calls_(calls) {}
    void registerFileAssociation(const std::string& programFolder) override {
        calls_.push_back("associate " + programFolder);
    }
    void openDocument(const std::string& path) override { calls_.push_back("open " + path); }

private:
    std::vector<std::string>& calls_;
};

// A platform whose shell is another object: the shell's calls go there and nowhere else,
// while the files, the process and the places still reach the inner platform.
TEST(ForwardingPlatformTest, AReplacedShellTakesOnlyTheShellsCalls) {
    TempFolder temp;
    FailingPlatform inner;
    inner.setPlaces({.desktopFolder = temp.path().string()});
    std::vector<std::string> shellCalls;
    ForwardingPlatform platform(inner, std::make_unique<RecordingShell>(shellCalls));

    platform.openDocument("guide.html");
    platform.registerFileAssociation("/opt/zarn");
    EXPECT_EQ(shellCalls, (std::vector<std::string>{"open guide.html", "associate /opt/zarn"}));
    EXPECT_TRUE(inner.openedDocuments().empty());
    EXPECT_TRUE(inner.registeredFolders().empty());

    EXPECT_EQ(platform.desktopFolder(), temp.path().string());
    EXPECT_EQ(platform.errorText(kInjectedErrorCode), kInjectedErrorText);
    inner.failNext(Operation::Open);
    EXPECT_EQ(platform.createFile(temp.file("a.bin"), CreateAccess::Write, kAttributeNormal),
              nullptr);
    EXPECT_NE(platform.createFile(temp.file("a.bin"), CreateAccess::Write, kAttributeNormal),
              nullptr);
    EXPECT_EQ(inner.calls(Operation::Open), 2u);
}

// Every role of an inner platform it owns, which lives as long as it does.
TEST(ForwardingPlatformTest, AnOwnedInnerPlatformServesEveryRole) {
    TempFolder temp;
    auto owned = std::make_unique<FailingPlatform>();
    FailingPlatform& inner = *owned;
    ForwardingPlatform platform(std::move(owned));

    platform.openDocument("guide.html");
    EXPECT_EQ(inner.openedDocuments(), std::vector<std::string>{"guide.html"});
    EXPECT_TRUE(platform.createFolder(temp.file("made")));
    EXPECT_EQ(inner.calls(Operation::CreateFolder), 1u);
    EXPECT_EQ(platform.pathSeparator(), inner.pathSeparator());
}

}  // namespace
}  // namespace zarn::testing
