/*
 * Turns byte counts and run times into the short texts of a batch run's progress line.
 * progressLineText builds the line: it limits the bytes moved to the total, then joins the
 * percentage, sizes, rate and time left from the other functions. A size is formatted in two
 * steps, first the unit and then the number, so that a part can be shown in its whole's unit.
 * Nothing here keeps state between calls.
 */
#include "app/terminal_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/job_record.h"

namespace zarn {

// 1536 bytes in 500 ms is 3072 bytes a second, shown as "3.0 KB/s". Zero time returns early
// because it would be the divisor.
std::string rateText(std::uint64_t bytes, std::uint64_t milliseconds) {
    if (milliseconds == 0) return "0 B/s";
    double rate = static_cast<double>(bytes) * 1000.0 / static_cast<double>(milliseconds);
    constexpr std::array<const char*, 5> kUnits = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    std::size_t unit = 0;
    // Stops at the last unit, so a larger rate stays in TB/s with a longer number.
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

namespace {

constexpr std::array<const char*, 5> kSizeUnits = {"B", "KiB", "MiB", "GiB", "TiB"};

// The unit of 1024 that a size is shown in, and the number of bytes it stands for.
std::pair<std::size_t, double> sizeUnit(std::uint64_t bytes) {
    std::size_t unit = 0;
    double scale = 1.0;
    for (double whole = static_cast<double>(bytes); whole >= 1024.0 && unit + 1 < kSizeUnits.size();
         whole /= 1024.0) {
        // For 3 MiB, `whole` takes two steps down to 3, which leaves unit 2 and a scale of
        // 1048576.
        scale *= 1024.0;
        ++unit;
    }
    return {unit, scale};
}

std::string sizeNumberText(std::uint64_t bytes, std::size_t unit, double scale) {
    std::array<char, 32> text{};
    (void)std::snprintf(text.data(), text.size(), unit == 0 ? "%.0f" : "%.1f",
                        static_cast<double>(bytes) / scale);
    return text.data();
}

}  // namespace

std::string sizeText(std::uint64_t bytes) {
    const auto [unit, scale] = sizeUnit(bytes);
    return sizeNumberText(bytes, unit, scale) + " " + kSizeUnits[unit];
}

std::string partOfWholeText(std::uint64_t part, std::uint64_t whole) {
    const auto [unit, scale] = sizeUnit(whole);
    // A part too small to show in the whole's unit keeps its own.
    if (unit > 0 && static_cast<double>(part) / scale < 0.1) {
        // 10 MiB of 10 GiB is about 0.0098 in GiB and would print as "0.0", so each size gets its
        // own unit.
        return sizeText(part) + " of " + sizeText(whole);
    }
    return sizeNumberText(part, unit, scale) + " of " + sizeText(whole);
}

std::string durationText(std::uint64_t seconds) {
    std::array<char, 32> text{};
    const std::uint64_t hours = seconds / 3600;
    const auto minutes = static_cast<unsigned>((seconds / 60) % 60);
    const auto rest = static_cast<unsigned>(seconds % 60);
    if (hours > 0) {
        (void)std::snprintf(text.data(), text.size(), "%llu:%02u:%02u",
                            static_cast<unsigned long long>(hours), minutes, rest);
    } else {
        (void)std::snprintf(text.data(), text.size(), "%u:%02u", minutes, rest);
    }
    return text.data();
}

std::string progressLineText(const ProgressReading& reading) {
    std::array<char, 32> percent{};
    (void)std::snprintf(percent.data(), percent.size(), "%3u%%",
                        static_cast<unsigned>(percentDone(reading)));
    std::string line = percent.data();
    const std::uint64_t total = reading.bytesTotal;
    // Keeps `total - done` below from wrapping round, as both are unsigned.
    const std::uint64_t done =
        total == 0 ? reading.bytesMoved : std::min(reading.bytesMoved, total);
    if (total != 0) line += "  " + partOfWholeText(done, total);
    line += "  " + rateText(done, reading.elapsedMilliseconds);
    // Without a total nothing can be estimated, and zero bytes done would be a division by zero.
    if (total == 0 || done == 0 || done == total) return line;
    // At the rate so far; rounded up, so that a job never shows 0:00 left while it runs.
    const double left = static_cast<double>(total - done) *
                        static_cast<double>(reading.elapsedMilliseconds) /
                        static_cast<double>(done) / 1000.0;
    // With 3 of 4 GiB moved in 2000 ms, `left` is about 0.67 and shows as 0:01.
    line += "  " + durationText(static_cast<std::uint64_t>(std::ceil(left))) + " left";
    return line;
}

}  // namespace zarn
