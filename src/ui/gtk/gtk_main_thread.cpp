#include "ui/gtk/gtk_main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zarn::ui::gtk {

namespace {

std::thread::id mainThread;

struct WaitedCall {
    const std::function<void()>* call;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// An idle source rather than g_main_context_invoke: invoke runs the call on the calling
// thread whenever the main thread happens not to hold the context at that moment, and
// GTK must never be touched from the worker.
gboolean runWaitedCall(gpointer data) {
    auto* waited = static_cast<WaitedCall*>(data);
    (*waited->call)();
    {
        const std::lock_guard lock(waited->mutex);
        waited->done = true;
    }
    waited->ended.notify_all();
    return G_SOURCE_REMOVE;
}

gboolean runPostedCall(gpointer data) {
    auto* call = static_cast<std::function<void()>*>(data);
    (*call)();
    return G_SOURCE_REMOVE;
}

void deletePostedCall(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void recordMainThread() {
    mainThread = std::this_thread::get_id();
}

bool onMainThread() {
    return std::this_thread::get_id() == mainThread;
}

void runOnMainThread(const std::function<void()>& call) {
    if (onMainThread()) {
        call();
        return;
    }
    WaitedCall waited{&call, {}, {}, false};
    g_idle_add_full(G_PRIORITY_DEFAULT, runWaitedCall, &waited, nullptr);
    std::unique_lock lock(waited.mutex);
    waited.ended.wait(lock, [&] { return waited.done; });
}

void postToMainThread(std::function<void()> call) {
    g_idle_add_full(G_PRIORITY_DEFAULT, runPostedCall, new std::function<void()>(std::move(call)),
                    deletePostedCall);
}

}  // namespace zarn::ui::gtk
