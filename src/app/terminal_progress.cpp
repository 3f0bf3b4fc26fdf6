#include "app/terminal_progress.h"

#include <array>
#include <cstdio>

#include "engine/job_record.h"

namespace zarn {

std::string rateText(std::uint64_t bytes, std::uint64_t milliseconds) {
    if (milliseconds == 0) return "0 B/s";
    double rate = static_cast<double>(bytes) * 1000.0 / static_cast<double>(milliseconds);
    constexpr std::array<const char*, 5> kUnits = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    std::size_t unit = 0;
    while (rate >= 1024.0 && unit + 1 < kUnits.size()) {
        rate /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    if (unit == 0) {
        (void)std::snprintf(text.data(), text.size(), "%.0f %s", rate, kUnits[unit]);
    } else {
        (void)std::snprintf(text.data(), text.size(), "%.1f %s", rate, kUnits[unit]);
    }
    return text.data();
}

std::string progressLineText(const ProgressReading& reading) {
    std::array<char, 32> percent{};
    (void)std::snprintf(percent.data(), percent.size(), "%3u%%",
                        static_cast<unsigned>(percentDone(reading)));
    std::string line = percent.data();
    if (reading.segment != 0) {
        line += "  segment " + std::to_string(reading.segment) + " of " +
                std::to_string(reading.segmentCount);
    }
    line += "  " + rateText(reading.bytesMoved, reading.elapsedMilliseconds);
    return line;
}

}  // namespace zarn
