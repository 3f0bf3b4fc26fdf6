#include "engine/notices.h"

namespace zarn {

void Notices::report(NoticeState& state) {
    state.answer = NoticeAnswer::NoAnswer;
    state.reset();
}

}  // namespace zarn
