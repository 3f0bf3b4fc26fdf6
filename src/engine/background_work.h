#pragma once

#include <atomic>
#include <future>
#include <utility>

namespace zarn {

// A result worked out on a thread of its own, so that the work overlaps what the job's
// thread does meanwhile; where no thread can be had, the work runs when the result is
// waited for. Destroying it before wait() asks the work to stop (stopFlag) and waits
// for it. The work is handed everything it uses when it starts, so that it makes no
// platform calls of its own: an abandoned job may leave it running after the platform
// is gone.
template <typename Result>
class BackgroundWork {
public:
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork() {
        stop_.store(true, std::memory_order_relaxed);
        if (result_.valid()) result_.wait();
    }

    // Waits for the result; the first call only, a value-initialised one after that.
    [[nodiscard]] Result wait() { return result_.valid() ? result_.get() : Result{}; }

protected:
    BackgroundWork() = default;

    template <typename Work>
    void start(Work work) {
        result_ = std::async(std::launch::async | std::launch::deferred, std::move(work));
    }
    // A result had at once, on the caller's thread.
    void finished(Result value) {
        std::promise<Result> now;
        now.set_value(std::move(value));
        result_ = now.get_future();
    }
    [[nodiscard]] const std::atomic<bool>* stopFlag() const { return &stop_; }

private:
    std::atomic<bool> stop_{false};
    std::future<Result> result_;
};

}  // namespace zarn
