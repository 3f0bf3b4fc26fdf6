#include "text/division.h"

namespace zarn {

Division divide64By32(std::uint64_t dividend, std::uint32_t divisor) {
    Division result;
    // The prescaling is part of the result, not a detail: segment counts for sizes above
    // 65535 KB come out of the shifted divisor, and stored plans depend on that.
    while (divisor > 0xFFFFu) {
        divisor >>= 2;
        ++result.prescaleSteps;
    }
    // A zero divisor is a caller's error; dividing by 1 instead keeps the process alive.
    if (divisor == 0) divisor = 1;
    result.quotient = dividend / divisor;
    result.remainder = static_cast<std::uint32_t>(dividend % divisor);
    return result;
}

}  // namespace zarn
