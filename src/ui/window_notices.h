#pragma once

#include "engine/notices.h"
#include "ui/window.h"

namespace zarn {

// Notices as a renderer shows them: modal over an owner window, or over none. The
// engine's Notices port knows no window, so the window logic hands it OwnedNotices, bound
// to the window the notices belong to.
class WindowNotices {
public:
    virtual ~WindowNotices() = default;
    virtual void runOwned(NoticeState& state, Window* owner) = 0;
};

class OwnedNotices final : public Notices {
public:
    OwnedNotices(WindowNotices& notices, Window* owner) : notices_(notices), owner_(owner) {}
    void run(NoticeState& state) override { notices_.runOwned(state, owner_); }

private:
    WindowNotices& notices_;
    Window* owner_;
};

}  // namespace zarn
