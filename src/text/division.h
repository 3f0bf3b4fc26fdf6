#pragma once

#include <cstdint>

namespace zarn {

// Result of divide64By32: the quotient by the prescaled divisor, the remainder, and how
// many times the divisor was shifted right by 2 bits to fit 16 bits.
struct Division {
    std::uint64_t quotient = 0;
    std::uint32_t remainder = 0;
    std::uint32_t prescaleSteps = 0;
};

// 64-by-32-bit division whose divisor is first shifted right by 2 bits until it is at
// most 65535; the quotient is that of the shifted divisor. divisor must be at least 1.
[[nodiscard]] Division divide64By32(std::uint64_t dividend, std::uint32_t divisor);

}  // namespace zarn
