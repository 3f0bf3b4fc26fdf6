// A later start hands its path to the running copy through a Unix socket beside the
// single-instance lock. The socket needs no session bus, so it works the same under a
// bare X server, over ssh and in a desktop session; the lock folder is the user's own
// (mode 0700), the socket itself is made owner-only, and the receiver still checks
// that the peer runs as the same user before it reads a byte.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/posix_platform_state.h"

namespace zarn {

namespace {

using Clock = std::chrono::steady_clock;

// A message is the magic, the path's length in four little-endian bytes and the path;
// the answer is a HandOverReply in four little-endian bytes.
constexpr std::array<char, 8> kMagic{'Z', 'A', 'R', 'N', 'H', 'N', 'D', '1'};
constexpr std::size_t kHeaderBytes = kMagic.size() + 4;
// How long a later start waits for the window's answer, and how long the receiver waits
// for a message once a peer has connected: a peer that stalls holds up no one for long.
constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr auto kMessageWait = std::chrono::seconds(2);
constexpr int kBacklog = 8;

std::string socketPathBeside(const std::string& lockPath) {
    const std::size_t slash = lockPath.rfind('/');
    if (slash == std::string::npos) return {};
    return lockPath.substr(0, slash + 1) + "zarn.socket";
}

// False when the path does not fit a socket address (108 bytes on Linux).
bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits until the descriptor is ready for events or the deadline has passed.
bool waitUntil(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Moves size bytes over the connection, a piece each time it is ready (events: POLLOUT
// to send, POLLIN to receive), until all are through, the deadline passes, or the
// connection fails or closes. move moves what is left from `done` on and returns what
// send or recv did.
template <typename Move>
bool moveAll(int descriptor, short events, std::size_t size, Clock::time_point deadline,
             Move move) {
    std::size_t done = 0;
    while (done < size) {
        if (!waitUntil(descriptor, events, deadline)) return false;
        const ssize_t moved = move(done);
        if (moved < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (moved <= 0) return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

bool sendAll(int descriptor, const char* data, std::size_t size, Clock::time_point deadline) {
    return moveAll(descriptor, POLLOUT, size, deadline, [&](std::size_t done) {
        return ::send(descriptor, data + done, size - done, MSG_NOSIGNAL);
    });
}

bool receiveAll(int descriptor, char* data, std::size_t size, Clock::time_point deadline) {
    return moveAll(descriptor, POLLIN, size, deadline, [&](std::size_t done) {
        return ::recv(descriptor, data + done, size - done, MSG_DONTWAIT);
    });
}

void putWord(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::uint32_t wordAt(const char* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// The running copy works in a folder of its own: a relative path is made whole here.
std::string absolutePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) return std::string(path);
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder + std::string(path);
}

// One connection: a peer of another user is dropped unread; a message that is not whole,
// too long or late gets no answer.
void serveOne(int connection, const HandOverTaker& take) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof(peer) || peer.uid != ::geteuid()) {
        return;
    }
    const Clock::time_point deadline = Clock::now() + kMessageWait;
    std::array<char, kHeaderBytes> header{};
    if (!receiveAll(connection, header.data(), header.size(), deadline)) return;
    if (std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) return;
    const std::uint32_t length = wordAt(header.data() + kMagic.size());
    if (length > kMaxHandedPathBytes) return;
    std::string path(length, '\0');
    if (!receiveAll(connection, path.data(), path.size(), deadline)) return;
    std::array<char, 4> answer{};
    putWord(answer.data(), static_cast<std::uint32_t>(take(path)));
    (void)sendAll(connection, answer.data(), answer.size(), Clock::now() + kMessageWait);
}

void serveHandOvers(int listener, const HandOverTaker& take) {
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) return;
            // Out of descriptors or memory for a moment: try again a little later
            // rather than spin.
            if (errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        serveOne(connection, take);
        ::close(connection);
    }
}

}  // namespace

HandOverReply SystemPlatform::handOverToRunningCopy(std::string_view path) {
    const std::string whole = absolutePath(path);
    if (whole.size() > kMaxHandedPathBytes) return HandOverReply::Refused;
    sockaddr_un address{};
    if (!socketAddress(socketPathBeside(instanceLockName()), address))
        return HandOverReply::NoAnswer;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return HandOverReply::NoAnswer;
    int status = 0;
    do {
        status =
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (status != 0 && errno == EINTR);
    HandOverReply reply = HandOverReply::NoAnswer;
    if (status == 0) {
        std::string message(kMagic.begin(), kMagic.end());
        message.resize(kHeaderBytes);
        putWord(message.data() + kMagic.size(), static_cast<std::uint32_t>(whole.size()));
        message += whole;
        const Clock::time_point deadline = Clock::now() + kAnswerWait;
        std::array<char, 4> answer{};
        if (sendAll(descriptor, message.data(), message.size(), deadline) &&
            receiveAll(descriptor, answer.data(), answer.size(), deadline)) {
            reply = handOverReplyFrom(wordAt(answer.data()));
        }
    }
    ::close(descriptor);
    return reply;
}

bool SystemPlatform::receiveHandOvers(HandOverTaker take) {
    if (state_->instanceLock < 0 || state_->handOverListener >= 0 || !take) return false;
    const std::string path = socketPathBeside(instanceLockName());
    sockaddr_un address{};
    if (!socketAddress(path, address)) return false;
    // This copy holds the lock, so a socket there is one an earlier copy left behind.
    // Anything else at that name is not ours to remove.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0) return false;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener, kBacklog) != 0) {
        ::close(listener);
        return false;
    }
    state_->handOverListener = listener;
    startThread([listener, take = std::move(take)] { serveHandOvers(listener, take); });
    return true;
}

}  // namespace zarn
