#include "engine/viewed_file_hash.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/whole_file_hash.h"

namespace zarn {

namespace {

// The smallest page of any system this runs on: one read in each faults every page in.
constexpr std::size_t kFaultStride = 4096;
// Threads that fault views in ahead of the hash.
constexpr std::size_t kViewHelpers = 3;

// Has the view's pages mapped before the hash gets there. The kernel's work of mapping
// page after page costs more than hashing them (measured: about 0.15 s against 0.06 s for
// 1 GiB out of the page cache), and unlike the hash it can run on several threads.
void faultIn(const MappedBytes& view) {
    const std::span<const std::uint8_t> bytes = view.bytes();
    std::uint8_t seen = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kFaultStride) {
        seen ^= *static_cast<const volatile std::uint8_t*>(&bytes[at]);
    }
    static std::atomic<std::uint8_t> sink{0};
    sink.store(seen, std::memory_order_relaxed);
}

// One stretch of the file read at its offset through memory and hashed; false when it
// came short.
bool hashByReading(File& file, std::uint64_t offset, std::uint64_t count,
                   std::span<std::uint8_t> memory, WholeFileHash& hash) {
    const std::span<std::uint8_t> buffer = memory.first(std::min(memory.size(), kHashReadSize));
    if (buffer.empty()) return false;
    for (std::uint64_t done = 0; done < count;) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - done));
        if (file.readAt(offset + done, buffer.first(piece)) != piece) return false;
        hash.update(buffer.first(piece));
        done += piece;
    }
    return true;
}

// The caller hashes the views strictly in order; helper threads map the next ones and
// fault them in, and unmap those the hash is done with, so the unmapping does not hold the
// hash up either. The caller maps a view itself when no helper has claimed it yet, so
// without a thread to be had it simply maps and hashes in turn.
class ViewAheadHash {
public:
    ViewAheadHash(File& file, std::uint64_t length, const std::atomic<bool>* stop)
        : file_(file),
          length_(length),
          stop_(stop),
          windowCount_((length + kHashViewSize - 1) / kHashViewSize),
          slots_(kHashViewsAhead) {}
    ~ViewAheadHash() { stopHelpers(); }
    ViewAheadHash(const ViewAheadHash&) = delete;
    ViewAheadHash& operator=(const ViewAheadHash&) = delete;

    ViewedHash run(std::span<std::uint8_t> memory) {
        WholeFileHash hash;
        for (std::uint64_t window = 0; window < windowCount_; ++window) {
            if (stopRequested()) return {true, std::nullopt};
            std::unique_ptr<MappedBytes> view = takeView(window);
            if (!view) {
                // A file that gives no first view is read instead, from its start.
                if (window == 0) return {};
                if (!hashByReading(file_, offsetOf(window), lengthOf(window), memory, hash)) {
                    return {true, std::nullopt};
                }
            } else {
                hash.update(view->bytes());
                if (!view->intact()) return {true, std::nullopt};
            }
            if (window == 0) startHelpers();
            // A view hashed waits for a helper to unmap it only while few others do; past
            // that the hash unmaps it itself before the window counts as hashed, so the
            // mapped pages stay bounded however long the helpers are held up.
            {
                std::unique_lock lock(mutex_);
                if (view && (behind_ >= kHashViewsBehind || helpers_.empty())) {
                    lock.unlock();
                    view.reset();
                    lock.lock();
                }
                if (view) {
                    released_.push_back(std::move(view));
                    ++behind_;
                }
                ++hashed_;
            }
            changed_.notify_all();
        }
        return {true, hash.digest()};
    }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    struct Slot {
        // The window whose view (or refusal: no view) the slot holds; kNone while empty.
        std::uint64_t window = kNone;
        std::unique_ptr<MappedBytes> view;
    };

    std::uint64_t offsetOf(std::uint64_t window) const { return window * kHashViewSize; }
    std::size_t lengthOf(std::uint64_t window) const {
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(kHashViewSize, length_ - offsetOf(window)));
    }
    Slot& slotOf(std::uint64_t window) { return slots_[window % slots_.size()]; }
    bool stopRequested() const {
        return stop_ != nullptr && stop_->load(std::memory_order_relaxed);
    }

    // Maps the window and faults it in, the lock not held, then hands it to its slot.
    void prepare(std::uint64_t window) {
        std::unique_ptr<MappedBytes> view = file_.mapForReading(offsetOf(window), lengthOf(window));
        if (view) faultIn(*view);
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slotOf(window);
            slot.view = std::move(view);
            slot.window = window;
        }
        changed_.notify_all();
    }

    // The window's view once it is ready; null when the file gave none.
    std::unique_ptr<MappedBytes> takeView(std::uint64_t window) {
        std::unique_lock lock(mutex_);
        if (claimed_ == window) {
            ++claimed_;
            lock.unlock();
            prepare(window);
            lock.lock();
        }
        changed_.wait(lock, [&] { return slotOf(window).window == window; });
        Slot& slot = slotOf(window);
        slot.window = kNone;
        return std::move(slot.view);
    }

    void startHelpers() {
        for (std::size_t helper = 0; helper < kViewHelpers && helper + 1 < windowCount_; ++helper) {
            helpers_.push_back(
                std::async(std::launch::async | std::launch::deferred, [this] { runHelper(); }));
        }
    }

    void runHelper() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The next window's slot is free once the window as many before it is hashed.
            changed_.wait(lock, [this] {
                return done_ || !released_.empty() ||
                       (claimed_ < windowCount_ && claimed_ < hashed_ + slots_.size());
            });
            if (!released_.empty()) {
                std::unique_ptr<MappedBytes> behind = std::move(released_.back());
                released_.pop_back();
                lock.unlock();
                behind.reset();
                lock.lock();
                --behind_;
                continue;
            }
            if (done_) return;
            const std::uint64_t window = claimed_++;
            lock.unlock();
            if (!stopRequested()) prepare(window);
            lock.lock();
        }
    }

    void stopHelpers() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        for (std::future<void>& helper : helpers_) {
            if (helper.valid()) helper.wait();
        }
    }

    File& file_;
    const std::uint64_t length_;
    const std::atomic<bool>* const stop_;
    const std::uint64_t windowCount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<MappedBytes>> released_;
    // Views hashed and not yet unmapped: those in released_ and those a helper is
    // unmapping.
    std::size_t behind_ = 0;
    std::uint64_t claimed_ = 0;
    std::uint64_t hashed_ = 0;
    bool done_ = false;
    // Last, so that the helpers are gone before the state they use.
    std::vector<std::future<void>> helpers_;
};

}  // namespace

ViewedHash hashThroughViews(File& file, std::uint64_t length, std::span<std::uint8_t> memory,
                            const std::atomic<bool>* stop) {
    ViewAheadHash ahead(file, length, stop);
    return ahead.run(memory);
}

}  // namespace zarn
