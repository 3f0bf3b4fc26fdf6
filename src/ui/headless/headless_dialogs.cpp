/*
 * Runs modal dialogs without a screen, start to finish inside runModal. It builds a
 * HeadlessWindow, lets the handler initialise it, records a snapshot and then has the next queued
 * responder, or a default click, act on it. The queue, the hook, the snapshots and the count of
 * unanswered dialogs are shared under mutex_, which is released before the hook or a responder is
 * called.
 */
#include "ui/headless/headless_dialogs.h"

#include "ui/notice_dialog.h"
#include "ui/notice_table.h"

namespace zarn::ui::headless {

namespace {

// Passes a modal dialog's events to its handler.
class HandlerEvents final : public WindowEvents {
public:
    HandlerEvents(DialogHandler& handler, HeadlessWindow& dialog)
        : handler_(handler), dialog_(dialog) {}
    void onCommand(int id) override { handler_.onCommand(dialog_, id); }
    void onTimer(int timerId) override { handler_.onTimer(dialog_, timerId); }

private:
    DialogHandler& handler_;
    HeadlessWindow& dialog_;
};

// Copies what can be read of the dialog after onInit, so the record stays valid once the window is
// gone.
ShownDialog snapshot(const DialogTable& table, const HeadlessWindow& dialog, Window* owner) {
    ShownDialog shown;
    shown.resourceId = table.resourceId;
    shown.name = std::string(table.name);
    shown.owner = owner;
    for (const Control& control : table.controls) {
        // A control without an id cannot be looked up in the window, so it has no entry.
        if (control.id == kNoId) continue;
        shown.texts[control.id] = dialog.itemText(control.id);
        if (dialog.isVisible(control.id)) shown.visible.insert(control.id);
    }
    shown.topmost = dialog.isTopmost();
    // Only timers with the ids 1 to 5 are looked for; one started under another id does not show
    // up in the snapshot.
    for (const int timer : {1, 2, 3, 4, 5}) {
        if (auto period = dialog.timerPeriod(timer)) shown.timers[timer] = *period;
    }
    // For a null owner, or one that is not a HeadlessWindow, ownerDisabled stays false.
    if (auto* headlessOwner = dynamic_cast<HeadlessWindow*>(owner)) {
        shown.ownerDisabled = headlessOwner->isModalDisabled();
    }
    return shown;
}

void clickFirstButton(HeadlessWindow& dialog) {
    for (const Control& control : dialog.table().controls) {
        if (control.kind == ControlKind::DefaultPushButton ||
            control.kind == ControlKind::PushButton) {
            // click refuses a disabled or hidden button, and the search goes on in table order. If
            // none can be clicked, the dialog stays open and runModal counts it as unanswered.
            if (dialog.click(control.id)) return;
        }
    }
}

}  // namespace

std::string ShownDialog::text(int id) const {
    const auto it = texts.find(id);
    // An id that was not recorded gives the same empty string as a control without text.
    return it == texts.end() ? std::string() : it->second;
}

HeadlessDialogs::Responder noticeResponder(NoticeResponse response) {
    // The response is captured by value, so the responder can wait in the queue after this call
    // has returned.
    return [response](HeadlessWindow& dialog) {
        // The focus timer has run by the time a person reacts.
        dialog.fireTimer(kNoticeFocusTimer);
        switch (response) {
            case NoticeResponse::ClickContinue:
                dialog.click(kNoticeContinue);
                break;
            case NoticeResponse::ClickCancel:
                dialog.click(kNoticeCancel);
                break;
            case NoticeResponse::PressEnter:
                dialog.pressEnter();
                break;
            case NoticeResponse::PressEscape:
                dialog.pressEscape();
                break;
            case NoticeResponse::WaitForTimeout:
                dialog.fireTimer(kNoticeAutoCloseTimer);
                break;
        }
    };
}

void HeadlessDialogs::queueResponder(Responder responder) {
    const std::lock_guard lock(mutex_);
    responders_.push_back(std::move(responder));
}

void HeadlessDialogs::queueNoticeResponse(NoticeResponse response) {
    queueResponder(noticeResponder(response));
}

void HeadlessDialogs::queueNoticeResponses(std::initializer_list<NoticeResponse> responses) {
    for (const NoticeResponse response : responses)
        queueNoticeResponse(response);
}

void HeadlessDialogs::setOnShow(std::function<void(const ShownDialog&)> onShow) {
    const std::lock_guard lock(mutex_);
    onShow_ = std::move(onShow);
}

void HeadlessDialogs::runModal(const DialogTable& table, DialogHandler& handler, Window* owner) {
    auto* headlessOwner = dynamic_cast<HeadlessWindow*>(owner);
    HeadlessWindow dialog(table);
    HandlerEvents events(handler, dialog);
    dialog.setEvents(&events);
    // Disabled before onInit, so that both the handler and the snapshot find the owner as it is
    // while a dialog is open.
    if (headlessOwner != nullptr) headlessOwner->setModalDisabled(true);
    handler.onInit(dialog);

    const ShownDialog shown = snapshot(table, dialog, owner);
    Responder responder;
    std::function<void(const ShownDialog&)> onShow;
    {
        const std::lock_guard lock(mutex_);
        shown_.push_back(shown);
        // The responder is taken out under the lock but called after it. Hook and responder can
        // therefore queue more answers, read the records or open a further dialog without blocking
        // on mutex_.
        if (!responders_.empty()) {
            responder = std::move(responders_.front());
            responders_.pop_front();
        }
        onShow = onShow_;
    }
    if (onShow) onShow(shown);
    if (responder) {
        responder(dialog);
    } else {
        clickFirstButton(dialog);
    }
    if (!dialog.dialogEnded()) {
        {
            const std::lock_guard lock(mutex_);
            ++unanswered_;
        }
        // Escape only sends a command; ending the dialog is up to the handler. runModal returns in
        // either case.
        dialog.pressEscape();
    }
    if (headlessOwner != nullptr) headlessOwner->setModalDisabled(false);
}

std::vector<ShownDialog> HeadlessDialogs::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t HeadlessDialogs::count() const {
    const std::lock_guard lock(mutex_);
    return shown_.size();
}

ShownDialog HeadlessDialogs::last() const {
    const std::lock_guard lock(mutex_);
    // Before the first dialog this is a default ShownDialog, with resourceId 0 and no texts.
    return shown_.empty() ? ShownDialog{} : shown_.back();
}

unsigned HeadlessDialogs::unansweredCount() const {
    const std::lock_guard lock(mutex_);
    return unanswered_;
}

std::size_t HeadlessDialogs::respondersLeft() const {
    const std::lock_guard lock(mutex_);
    return responders_.size();
}

}  // namespace zarn::ui::headless
