#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/notices.h"
#include "ui/dialog_window.h"
#include "ui/headless/headless_window.h"

namespace zarn::ui::headless {

// How the person at the screen answers a notice.
enum class NoticeResponse {
    ClickContinue,
    ClickCancel,
    PressEnter,
    PressEscape,
    // Nobody answers: the auto-close timer runs out.
    WaitForTimeout,
};

// A modal dialog as it looked when it opened, after its initialisation.
struct ShownDialog {
    int resourceId = 0;
    std::string name;
    Window* owner = nullptr;
    std::map<int, std::string> texts;
    std::set<int> visible;
    bool topmost = false;
    std::map<int, unsigned> timers;
    // Whether the owner was disabled while the dialog was open.
    bool ownerDisabled = false;

    [[nodiscard]] std::string text(int id) const;
    [[nodiscard]] bool isVisible(int id) const { return visible.count(id) != 0; }
};

// Modal dialogs run in memory. Each dialog is answered by the next queued responder, which
// acts on the dialog as a user would; with none queued, the default responder clicks the
// dialog's first button. A responder that leaves the dialog open is a test error: it is
// recorded and the dialog is closed with Escape. Usable from any thread.
class HeadlessDialogs final : public ModalDialogs {
public:
    using Responder = std::function<void(HeadlessWindow& dialog)>;

    void queueResponder(Responder responder);
    void queueNoticeResponse(NoticeResponse response);
    void queueNoticeResponses(std::initializer_list<NoticeResponse> responses);
    // Runs before the responder for every dialog, e.g. to check what the worker did.
    void setOnShow(std::function<void(const ShownDialog&)> onShow);

    void runModal(const DialogTable& table, DialogHandler& handler, Window* owner) override;

    [[nodiscard]] std::vector<ShownDialog> shown() const;
    [[nodiscard]] std::size_t count() const;
    [[nodiscard]] ShownDialog last() const;
    // Dialogs that their responder did not close.
    [[nodiscard]] unsigned unansweredCount() const;
    [[nodiscard]] std::size_t respondersLeft() const;

private:
    mutable std::mutex mutex_;
    std::deque<Responder> responders_;
    std::function<void(const ShownDialog&)> onShow_;
    std::vector<ShownDialog> shown_;
    unsigned unanswered_ = 0;
};

// The responder that answers a notice as the response says.
[[nodiscard]] HeadlessDialogs::Responder noticeResponder(NoticeResponse response);

}  // namespace zarn::ui::headless
