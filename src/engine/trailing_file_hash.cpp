#include "engine/trailing_file_hash.h"

#include <algorithm>
#include <memory>
#include <span>

#include "engine/whole_file_hash.h"

namespace zarn {

namespace {

// The most of the file seen through one view at a time.
constexpr std::size_t kTrailingViewSize = std::size_t{4} << 20;

}  // namespace

// Without a thread to be had, the reading runs at finish() instead, on the caller's
// thread: the same digest, only later.
TrailingFileHash::TrailingFileHash(Platform& platform, File& file)
    : file_(file), buffer_(platform.allocateZeroed(kHashReadSize)) {
    if (!buffer_) return;
    result_ = std::async(std::launch::async | std::launch::deferred, [this] { return follow(); });
}

TrailingFileHash::~TrailingFileHash() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (result_.valid()) result_.wait();
}

void TrailingFileHash::written(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        readable_ = std::max(readable_, bytes);
    }
    changed_.notify_all();
}

std::optional<WholeFileDigest> TrailingFileHash::finish(std::uint64_t length) {
    {
        const std::lock_guard lock(mutex_);
        length_ = length;
    }
    changed_.notify_all();
    if (!result_.valid()) return std::nullopt;
    return result_.get();
}

std::optional<WholeFileDigest> TrailingFileHash::follow() {
    const std::span<std::uint8_t> buffer(buffer_.get(), kHashReadSize);
    WholeFileHash hash;
    std::uint64_t hashed = 0;
    for (;;) {
        std::uint64_t end = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || length_ || readable_ > hashed; });
            if (stop_) return std::nullopt;
            end = length_ ? *length_ : readable_;
            if (length_ && end <= hashed) {
                // Every byte of the finished file is in; a file shorter than what was
                // already read back has changed under us.
                if (end < hashed) return std::nullopt;
                return hash.digest();
            }
        }
        // Read without the lock, so the writer is never held up; only the stop is looked at
        // on the way.
        while (hashed < end) {
            // What is down already is hashed from a view of the file where there is
            // enough of it: the written pages themselves, with no copy.
            const std::uint64_t left = end - hashed;
            if (left >= buffer.size()) {
                const auto stretch =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, kTrailingViewSize));
                if (const std::unique_ptr<MappedBytes> view =
                        file_.mapForReading(hashed, stretch)) {
                    hash.update(view->bytes());
                    if (!view->intact()) return std::nullopt;
                    hashed += stretch;
                    if (stopRequested()) return std::nullopt;
                    continue;
                }
            }
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            const std::size_t got = file_.readAt(hashed, buffer.first(piece));
            if (got != piece) return std::nullopt;
            hash.update(buffer.first(got));
            hashed += got;
            if (stopRequested()) return std::nullopt;
        }
    }
}

bool TrailingFileHash::stopRequested() {
    const std::lock_guard lock(mutex_);
    return stop_;
}

}  // namespace zarn
