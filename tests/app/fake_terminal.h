/*
 * Lets a test play the user: lines queued with type() come back from readLine() in the same order,
 * and what is written collects in two strings for the test to inspect. One mutex guards the queue,
 * both texts and the count, so a test can type or look while another thread writes. The two flags
 * are set at construction and read without it.
 */
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace zarn::testing {

// A terminal that keeps what was written and answers from typed lines given in advance.
class FakeTerminal final : public Terminal {
public:
    FakeTerminal(bool errorIsTerminal, bool canAsk)
        : errorIsTerminal_(errorIsTerminal), canAsk_(canAsk) {}

    void type(std::string line) {
        const std::lock_guard lock(mutex_);
        typed_.push_back(std::move(line));
    }

    [[nodiscard]] std::string errorText() const {
        const std::lock_guard lock(mutex_);
        return error_;
    }
    [[nodiscard]] std::string outputText() const {
        const std::lock_guard lock(mutex_);
        return output_;
    }
    [[nodiscard]] int linesRead() const {
        const std::lock_guard lock(mutex_);
        return linesRead_;
    }

    bool errorIsTerminal() override { return errorIsTerminal_; }
    bool canAsk() override { return canAsk_; }
    void writeOutput(std::string_view text) override {
        const std::lock_guard lock(mutex_);
        output_ += text;
    }
    void writeError(std::string_view text) override {
        const std::lock_guard lock(mutex_);
        error_ += text;
    }
    std::optional<std::string> readLine() override {
        const std::lock_guard lock(mutex_);
        // An empty queue answers at once instead of waiting, and the call is not counted in
        // linesRead_.
        if (typed_.empty()) return std::nullopt;
        ++linesRead_;
        std::string line = typed_.front();
        typed_.pop_front();
        return line;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    bool errorIsTerminal_;
    bool canAsk_;
    std::deque<std::string> typed_;
    std::string error_;
    std::string output_;
    int linesRead_ = 0;
};

}  // namespace zarn::testing
