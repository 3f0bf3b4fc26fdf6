#include "engine/steady_share.h"

#include <algorithm>

namespace zarn {

double SteadyShare::update(std::uint64_t done, std::uint64_t total) {
    done = std::min(done, total);
    if (total != total_) {
        total_ = total;
        baseShare_ = shown_;
        // Nothing shown yet: the counters as they stand are the plan from the start.
        baseDone_ = shown_ > 0 ? done : 0;
    }
    if (total_ > 0 && done == total_) {
        // The work is over, whatever share the plan gave it: a reserve given back at the
        // end leaves nothing for the bar to wait for.
        shown_ = 1.0;
    } else if (total_ > baseDone_) {
        const double left = static_cast<double>(total_ - baseDone_);
        const std::uint64_t since = done > baseDone_ ? done - baseDone_ : 0;
        const double share = baseShare_ + (1.0 - baseShare_) * static_cast<double>(since) / left;
        shown_ = std::clamp(share, shown_, 1.0);
    }
    return shown_;
}

}  // namespace zarn
