#pragma once

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>

#include "engine/integrity_record.h"
#include "platform/platform.h"

namespace zarn {

// XXH3-128 of a file that the caller writes from its start, computed from the file
// itself: a thread of its own reads back, at their positions, the bytes that the
// caller's writes have put down, while the caller goes on writing. So the file is
// checked as it stands on disk, yet at its end only the last bytes remain to be read.
class TrailingFileHash {
public:
    // file must stay open until finish() has returned or this is destroyed.
    TrailingFileHash(Platform& platform, File& file);
    // Stops the reading thread and waits for it.
    ~TrailingFileHash();
    TrailingFileHash(const TrailingFileHash&) = delete;
    TrailingFileHash& operator=(const TrailingFileHash&) = delete;

    // The file's first `bytes` bytes have been written and may be read back.
    void written(std::uint64_t bytes);
    // After the last write: the digest of the file's first `length` bytes, its whole
    // length as it now stands. Nothing when they could not all be read back (a file that
    // cannot be read at a position, a failed read, no reading memory); the caller then
    // has to read the file itself. The first call only.
    [[nodiscard]] std::optional<WholeFileDigest> finish(std::uint64_t length);

private:
    std::optional<WholeFileDigest> follow();
    bool stopRequested();

    File& file_;
    ZeroedMemory buffer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t readable_ = 0;
    std::optional<std::uint64_t> length_;
    bool stop_ = false;
    // Last, so that the thread is gone before the state it uses.
    std::future<std::optional<WholeFileDigest>> result_;
};

}  // namespace zarn
