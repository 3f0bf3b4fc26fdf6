// Any bytes as a Windows command line: every argument number gets a status that fits
// the line, and the option values read from it stay in their bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/options.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const bool oddQuotes = std::count(line.begin(), line.end(), '"') % 2 != 0;

    bool ended = false;
    // One more argument than the line has separators, and one past that.
    const auto limit = static_cast<std::uint32_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }) + 2);
    for (std::uint32_t n = 0; n <= limit; ++n) {
        std::string output = "untouched";
        const zarn::ArgumentStatus status = zarn::commandLineArgument(line, n, output);
        if (oddQuotes) {
            check(status == zarn::ArgumentStatus::UnbalancedQuotes && output == "untouched");
            continue;
        }
        check(status != zarn::ArgumentStatus::UnbalancedQuotes);
        // Once the line has ended, it stays ended.
        if (ended) check(status == zarn::ArgumentStatus::NoSuchArgument);
        if (status == zarn::ArgumentStatus::NoSuchArgument) ended = true;
        check((status == zarn::ArgumentStatus::Found) == !output.empty());
        check(output.find('"') == std::string::npos);
        check(output.size() <= line.size());
        if (status == zarn::ArgumentStatus::Found) {
            const std::uint32_t kb = zarn::segmentSizeFromOption(output);
            check(kb >= 1 && kb <= zarn::kMaxOptionSegmentKB);
        }
    }
    if (!oddQuotes) {
        std::string output;
        check(zarn::commandLineArgument(line, limit + 1, output) ==
              zarn::ArgumentStatus::NoSuchArgument);
    }
    (void)zarn::parseDecimal(line);
    return 0;
}
