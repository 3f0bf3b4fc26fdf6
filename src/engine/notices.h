#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zarn {

enum class NoticeMode : std::uint32_t { Plain = 0, Confirm = 1, TextView = 3 };

enum class NoticeAnswer : std::uint32_t { NoAnswer = 0, Continue = 1, Cancel = 2 };

// The next notice to show, and how the last one ended. Callers set what differs from the
// defaults, run it through Notices, and read `answer`. Closing resets every field but
// `answer`. An empty line shows as an empty line.
struct NoticeState {
    std::string line1;
    std::string line2;
    std::string line3;
    std::string line4;
    // For a failure: the file it concerns and the system's reason ("path: reason"),
    // shown below the other lines.
    std::string reason;
    NoticeMode mode = NoticeMode::Plain;
    std::uint32_t autoCloseSeconds = 0;
    // A job's question gives up, answering Cancel, once this is set: the job was asked to
    // stop from outside (an interrupt, a hang-up) while the question waited.
    const std::atomic<bool>* giveUpWhen = nullptr;
    NoticeAnswer answer = NoticeAnswer::NoAnswer;
    // A question that may also be answered "Continue for all further files of this job"
    // where the notices can take that answer (a terminal); `answeredForAll` then tells,
    // beside `answer` Continue, that it was. Closing keeps `answeredForAll` as `answer`.
    bool offersForAll = false;
    bool answeredForAll = false;

    // Back to the defaults, keeping `answer` and `answeredForAll` for the caller.
    void reset() {
        line1.clear();
        line2.clear();
        line3.clear();
        line4.clear();
        reason.clear();
        mode = NoticeMode::Plain;
        autoCloseSeconds = 0;
        offersForAll = false;
        giveUpWhen = nullptr;
    }
};

// Shows one notice modally and returns when it has closed. An implementation already
// knows the window its notices belong to (or that there is none): the engine only says
// what to show. It sets state.answer and resets the other fields before returning.
class Notices {
public:
    virtual ~Notices() = default;
    virtual void run(NoticeState& state) = 0;
    // An error or refusal of a job run quietly: shown only where that holds nothing up
    // (standard error), and by default not at all. Resets the state as run does; the
    // answer is NoAnswer.
    virtual void report(NoticeState& state);
};

}  // namespace zarn
