#include "platform/terminal.h"

#include "platform/platform.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/posix/unfinished_file.h"

namespace zarn {

namespace {

constexpr int kStopLookMilliseconds = 100;

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            noteSystemError(errno);
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

class PosixTerminal final : public Terminal {
public:
    bool errorIsTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
    bool canAsk() override { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }
    void writeOutput(std::string_view text) override { (void)writeAll(STDOUT_FILENO, text); }
    void writeError(std::string_view text) override { (void)writeAll(STDERR_FILENO, text); }
    bool writeOutputBytes(std::string_view bytes) override {
        // A reader that went away (`| head`) is a failed write to say and clean up after,
        // not a signal that ends the process with the job's files left behind.
        (void)::signal(SIGPIPE, SIG_IGN);
        return writeAll(STDOUT_FILENO, bytes);
    }

    std::optional<std::string> readLine() override {
        // Read byte by byte so nothing typed after the line is taken from the terminal.
        // A job asked to stop takes no answer: the read gives up, which answers Cancel.
        // The signal may reach another thread, so the read looks for it now and then.
        std::string line;
        for (;;) {
            if (posix::stopRequestSignal() != 0) return std::nullopt;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&input, 1, kStopLookMilliseconds);
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
            char c = 0;
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (c == '\n') return line;
            line.push_back(c);
        }
    }
};

}  // namespace

std::unique_ptr<Terminal> makeSystemTerminal() {
    return std::make_unique<PosixTerminal>();
}

}  // namespace zarn
