#pragma once

#include <functional>
#include <type_traits>

namespace zarn::ui::gtk {

// GTK may be used only on the thread that started it. The window logic's ports, however,
// are called from the worker thread too (captions, notices); such calls are carried to the
// main loop here and the caller waits until they have run there.
void recordMainThread();
[[nodiscard]] bool onMainThread();

// Runs call on the main thread and returns once it has run. On the main thread it runs at
// once. The main loop must be running (or be run) for a call from another thread to end.
void runOnMainThread(const std::function<void()>& call);

// The same for a call with a result.
template <typename Call>
auto callOnMainThread(Call&& call) -> std::invoke_result_t<Call> {
    using Result = std::invoke_result_t<Call>;
    if constexpr (std::is_void_v<Result>) {
        runOnMainThread(call);
    } else {
        Result result{};
        runOnMainThread([&] { result = call(); });
        return result;
    }
}

// Queues call for the main loop without waiting for it.
void postToMainThread(std::function<void()> call);

}  // namespace zarn::ui::gtk
