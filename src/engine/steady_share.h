#pragma once

#include <cstdint>

namespace zarn {

// The share of a piece of work done, as a progress bar shows it, from counters of bytes done
// and bytes in all whose total may change while the work runs: an estimate made exact, work
// found on the way (damage that only reading shows), a reserve given back. The share never
// goes back: each time the total changes, the work left from there on moves it over the
// width left, and it reaches 1 only when done reaches the total.
class SteadyShare {
public:
    // The share, 0 to 1, once the counters read done of total.
    [[nodiscard]] double update(std::uint64_t done, std::uint64_t total);

private:
    double shown_ = 0;
    // Where the share stood, and the bytes done, when the total last changed.
    double baseShare_ = 0;
    std::uint64_t baseDone_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace zarn
