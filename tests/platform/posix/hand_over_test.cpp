#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "scoped_environment.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TempFolder;

// Two copies of the program in one test: the first holds the lock and takes hand-overs,
// the second hands its path over, through the socket in the runtime folder of the test.
// The runtime folder is one of the test's own with a short name: a socket's path has
// room for 107 bytes, which a folder named after a test can pass.
class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zarn-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        environment.set("HOME", temp.file("home"));
        environment.set("XDG_CONFIG_HOME", temp.file("config"));
        environment.set("XDG_RUNTIME_DIR", runtime);
        fs::create_directories(temp.path() / "home");
    }
    void TearDown() override {
        running.reset();
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }

    // The first copy, answering every path with reply and noting what it was handed.
    void startRunningCopy(HandOverReply reply) {
        running = makeSystemPlatform();
        ASSERT_TRUE(running->claimSingleInstance());
        ASSERT_TRUE(running->receiveHandOvers([this, reply](std::string_view path) {
            const std::lock_guard lock(mutex);
            handed.emplace_back(path);
            return reply;
        }));
    }

    [[nodiscard]] std::vector<std::string> handedPaths() {
        const std::lock_guard lock(mutex);
        return handed;
    }

    [[nodiscard]] std::string socketPath() const { return runtime + "/zarn.socket"; }

    // Sends raw bytes as a peer would and says whether any answer came back.
    [[nodiscard]] bool answeredRaw(const std::string& bytes) const {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath();
        std::memcpy(address.sun_path, path.data(), path.size());
        EXPECT_EQ(
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        (void)::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // The receiver closes a connection it does not answer; past its own wait at the
        // latest.
        timeval wait{3, 0};
        (void)::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        char answer[4];
        const ssize_t got = ::recv(descriptor, answer, sizeof(answer), MSG_WAITALL);
        ::close(descriptor);
        return got > 0;
    }

    TempFolder temp;
    std::string runtime;
    ScopedEnvironment environment;
    std::unique_ptr<Platform> running;
    std::mutex mutex;
    std::vector<std::string> handed;
};

std::string lengthWord(std::uint32_t length) {
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFFu);
    return word;
}

TEST_F(HandOver, TheRunningCopyGetsTheWholePathAndItsAnswerComesBack) {
    startRunningCopy(HandOverReply::Busy);
    const auto later = makeSystemPlatform();
    EXPECT_FALSE(later->claimSingleInstance());

    EXPECT_EQ(later->handOverToRunningCopy("/data/film.0002.zrn"), HandOverReply::Busy);
    // A relative path is made whole in the later start's own folder.
    EXPECT_EQ(later->handOverToRunningCopy("film.0003.zrn"), HandOverReply::Busy);
    EXPECT_EQ(later->handOverToRunningCopy(""), HandOverReply::Busy);

    const std::string here = fs::current_path().string();
    EXPECT_EQ(handedPaths(),
              (std::vector<std::string>{"/data/film.0002.zrn", here + "/film.0003.zrn", ""}));
    // Only its owner may even connect.
    struct stat status {};
    ASSERT_EQ(::lstat(socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HandOver, WithNobodyListeningTheAnswerIsNoneAndALeftSocketIsReplaced) {
    const auto later = makeSystemPlatform();
    EXPECT_EQ(later->handOverToRunningCopy("/data/film.0002.zrn"), HandOverReply::NoAnswer);

    // What a copy that was killed leaves: a socket nobody listens on.
    startRunningCopy(HandOverReply::Loading);
    running.reset();
    ASSERT_TRUE(fs::exists(socketPath()));
    EXPECT_EQ(later->handOverToRunningCopy("/data/film.0002.zrn"), HandOverReply::NoAnswer);

    startRunningCopy(HandOverReply::Loading);
    EXPECT_EQ(later->handOverToRunningCopy("/data/film.0002.zrn"), HandOverReply::Loading);
}

TEST_F(HandOver, SomethingElseAtTheSocketsNameIsLeftAlone) {
    { std::ofstream(socketPath()) << "mine"; }
    running = makeSystemPlatform();
    ASSERT_TRUE(running->claimSingleInstance());
    EXPECT_FALSE(running->receiveHandOvers([](std::string_view) { return HandOverReply::Busy; }));
    EXPECT_TRUE(fs::is_regular_file(socketPath()));
}

TEST_F(HandOver, ASocketPathTooLongForTheSystemMeansNoHandOversNotAFailure) {
    const std::string deep = runtime + "/" + std::string(100, 'd');
    fs::create_directories(deep);
    environment.set("XDG_RUNTIME_DIR", deep);
    running = makeSystemPlatform();
    ASSERT_TRUE(running->claimSingleInstance());
    EXPECT_FALSE(running->receiveHandOvers([](std::string_view) { return HandOverReply::Busy; }));
    EXPECT_EQ(makeSystemPlatform()->handOverToRunningCopy("/data/film.0002.zrn"),
              HandOverReply::NoAnswer);
}

TEST_F(HandOver, ReceivingNeedsTheLock) {
    running = makeSystemPlatform();
    EXPECT_FALSE(running->receiveHandOvers([](std::string_view) { return HandOverReply::Busy; }));
    EXPECT_FALSE(fs::exists(socketPath()));
}

TEST_F(HandOver, AMessageOutOfBoundsOrNotWholeGetsNoAnswerAndTheNextOneDoes) {
    startRunningCopy(HandOverReply::Loading);
    const std::string magic = "ZARNHND1";
    // Too long: refused on the length alone, before a byte of the path is read.
    EXPECT_FALSE(answeredRaw(magic + lengthWord(kMaxHandedPathBytes + 1) + "/x"));
    EXPECT_FALSE(answeredRaw("ZARNHND2" + lengthWord(2) + "/x"));
    // Cut short: the receiver waits a moment, then gives up on it.
    EXPECT_FALSE(answeredRaw(magic + lengthWord(10) + "/x"));
    EXPECT_TRUE(handedPaths().empty());

    EXPECT_TRUE(answeredRaw(magic + lengthWord(2) + "/x"));
    const auto later = makeSystemPlatform();
    EXPECT_EQ(later->handOverToRunningCopy(std::string(kMaxHandedPathBytes, 'a')),
              HandOverReply::Refused)
        << "the later start does not send what the receiver would refuse";
    EXPECT_EQ(handedPaths(), std::vector<std::string>{"/x"});
}

}  // namespace
}  // namespace zarn
