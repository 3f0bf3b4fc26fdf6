#pragma once

#include <atomic>
#include <cstdint>

namespace zarn {

// How far a running job has got, for a watcher on another thread: the terminal's
// progress line, the window's timer. Only the worker writes it.
struct JobProgress {
    // Data bytes moved between the whole file and the segments so far.
    std::atomic<std::uint64_t> bytesMoved{0};
    // Data bytes the job moves in all, once the worker knows it; 0 while it does not.
    std::atomic<std::uint64_t> bytesTotal{0};
    // The segment being moved, 0 before the first.
    std::atomic<std::uint32_t> segment{0};
    // Segments the job has, once the worker knows it.
    std::atomic<std::uint32_t> segmentCount{0};

    void reset() {
        bytesMoved.store(0);
        bytesTotal.store(0);
        segment.store(0);
        segmentCount.store(0);
    }
};

// What a watcher read of a job at one moment: its phase value and its progress.
struct JobProgressReading {
    std::uint32_t phase = 0;
    std::uint32_t segment = 0;
    std::uint32_t segmentCount = 0;
    std::uint64_t bytesMoved = 0;
    std::uint64_t bytesTotal = 0;
};

// The share of the progress scale that one segment of a job of count segments takes.
[[nodiscard]] constexpr std::uint32_t percentPerSegment(std::uint32_t count) {
    return 100 / (count + 1);
}

// The percentage done, 0 to 100, that a watcher shows. The phase moves once a segment: its
// progress value is where the segment's span on the scale ends, one segment's share past
// where it begins. Inside that span the bytes moved carry the value on, so that a long
// segment does not stand still; before its first byte the value waits at the span's start.
// Where the worker has told no totals, and once all the data has moved (the integrity
// record, the recovery volumes), the phase is all there is to go by.
[[nodiscard]] std::uint32_t percentDone(const JobProgressReading& reading);

// What a progress bar shows of one job: percentDone, but never less than it showed
// before. The parts of a job count by different measures (the bytes of the data, then the
// phase alone while the recovery volumes are written; the check of a set, then its join),
// and where one measure hands over to the next the value can drop; a bar that moves back
// looks like work undone.
class ShownProgress {
public:
    [[nodiscard]] std::uint32_t update(const JobProgressReading& reading);
    // A new job starts from 0.
    void reset() { shown_ = 0; }

private:
    std::uint32_t shown_ = 0;
};

}  // namespace zarn
