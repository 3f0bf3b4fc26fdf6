#include "engine/job_progress.h"

#include <algorithm>

#include "engine/job_record.h"

namespace zarn {

std::uint32_t percentDone(const JobProgressReading& reading) {
    const auto progress = static_cast<std::uint32_t>(JobPhase::Progress);
    if (reading.phase >= static_cast<std::uint32_t>(JobPhase::Done)) return 100;
    if (reading.phase < progress) return 0;
    const std::uint32_t byPhase = reading.phase - progress;
    if (reading.bytesTotal == 0 || reading.bytesMoved >= reading.bytesTotal ||
        reading.segmentCount == 0) {
        return byPhase;
    }
    // The segments share the scale evenly by their data, while each one's span on the bar
    // is one segment's share wide: the bytes within the span move the bar by that ratio.
    // Before the first byte the bar waits at the span's start, so that it never steps back
    // once the bytes come.
    const std::uint32_t share = percentPerSegment(reading.segmentCount);
    const std::uint32_t spanStart = byPhase > share ? byPhase - share : 0;
    // In floating point: a part of a per cent counts where the span is narrower than the
    // segment's data share, and no product of a large count can overflow.
    const double byBytes =
        100.0 * static_cast<double>(reading.bytesMoved) / static_cast<double>(reading.bytesTotal);
    if (byBytes <= spanStart) return spanStart;
    const double value =
        spanStart + (byBytes - spanStart) * reading.segmentCount / (reading.segmentCount + 1.0);
    return std::min(static_cast<std::uint32_t>(value), byPhase);
}

std::uint32_t ShownProgress::update(const JobProgressReading& reading) {
    shown_ = std::max(shown_, percentDone(reading));
    return shown_;
}

}  // namespace zarn
