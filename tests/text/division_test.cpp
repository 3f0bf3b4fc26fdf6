/*
 * Checks divide64By32 against a table of worked divisions, comparing the quotient, the remainder
 * and the number of prescale steps. A failed comparison prints the dividend and divisor, so the
 * row can be found.
 */
#include "text/division.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zarn {
namespace {

// Quotient and remainder belong to the full dividend over the divisor left after the shifts, two
// bits a step: 65536 becomes 16384, so 1048576 gives 64 and not 16.
struct DivisionCase {
    std::uint64_t dividend;
    std::uint32_t divisor;
    std::uint64_t quotient;
    std::uint32_t remainder;
    std::uint32_t steps;
};

TEST(Divide64By32, DividesByThePrescaledDivisor) {
    const DivisionCase cases[] = {
        {UINT64_MAX, 10, 1844674407370955161u, 5, 0},
        {0, 7, 0, 0, 0},
        {10000000, 900, 11111, 100, 0},
        {5368709120u, 1400, 3834792, 320, 0},
        {9300000000u, 65535, 141908, 59220, 0},
        // 65536 is shifted once to 16384.
        {1u << 20, 65536, 64, 0, 1},
        {3000000000u, 100001, 120000, 0, 1},                  // 100001 becomes 25000
        {70314547226u, 76127, 3694737, 7379, 1},              // 76127 becomes 19031
        {UINT64_MAX, 0xFFFFFFFFu, 0x1000100010001ull, 0, 8},  // becomes 65535 after 8 shifts
        {1, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const Division d = divide64By32(c.dividend, c.divisor);
        EXPECT_EQ(d.quotient, c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(d.remainder, c.remainder) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(d.prescaleSteps, c.steps) << c.dividend << " / " << c.divisor;
    }
}

}  // namespace
}  // namespace zarn
