#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "recovery/md5.h"
#include "recovery/packets.h"
#include "recovery/recovery_files.h"

namespace zarn::recovery {

// One file read by a pass. Its bytes from offset on are cut into slices of the pass's slice
// size; slice number i of the source is column firstColumn + i of the factor table.
struct PassSource {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::size_t firstColumn = 0;
    // Whether the pass hashes the bytes (input files) or only accumulates them (recovery data).
    bool hashed = true;
    // The whole file from offset 0, however long it is when the pass reads it; length is
    // then only the estimate for the progress.
    bool wholeFile = false;
};

// What a pass learned of one hashed source.
struct SourceHashes {
    std::uint64_t length = 0;  // the bytes the pass read, or meant to
    Md5Digest md5{};
    Md5Digest md5First16k{};
    std::vector<SliceChecksum> slices;
    // Fewer bytes could be read than asked: the slices from there on are unknown.
    bool readFailed = false;
};

// The bytes of one recovery slice, from malloc, zeroed before the first byte is added: left
// to calloc's pages of zeros, the pages were taken under the stripe locks by the threads
// that add into them, and a split with one volume took 50 ms longer (1 GiB, tmpfs).
struct FreeSliceBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
using SliceBytes = std::unique_ptr<std::uint8_t[], FreeSliceBytes>;

// The recovery slices a pass adds into, with a lock for each stripe of them, so that the
// writers of a LaneFeed can add into the same slices while the pass does.
class SliceSums {
public:
    // count zeroed slices of sliceSize bytes; false when the memory cannot be had.
    [[nodiscard]] bool allocate(std::uint64_t sliceSize, std::size_t count);
    [[nodiscard]] std::size_t count() const { return targets_.size(); }
    // Adds factors[t][column] times bytes into slice t at offset, for every slice. The
    // bytes lie within one stripe, as a pass's chunks do; an even count.
    void addProducts(const std::vector<std::vector<std::uint16_t>>& factors, std::size_t column,
                     std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Adds bytes into every slice at offset with a factor of 1: the sum of exponent 0. Any
    // offset and count.
    void addPlain(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // addPlain of several pieces of one length at the same offset, as the files of a group
    // that move side by side give them: one pass over the slice for all of them, under one
    // lock a stripe.
    void addPlainTogether(std::uint64_t offset,
                          std::span<const std::span<const std::uint8_t>> pieces);
    [[nodiscard]] std::vector<SliceBytes> take() { return std::move(targets_); }

private:
    std::vector<SliceBytes> targets_;
    std::unique_ptr<std::mutex[]> stripeLocks_;
};

// One read of a group of files on several threads: every hashed source gets its whole-file
// MD5, its first-16k MD5 and the MD5 and CRC-32 of each slice, and every target buffer t
// gets factors[t][column] times the slice of each column added in. Memory: the targets,
// and one chunk buffer per thread.
struct SlicePass {
    std::uint64_t sliceSize = 0;
    std::vector<PassSource> sources;
    std::vector<std::vector<std::uint16_t>> factors;
    std::size_t threads = 0;  // 0: as many as the processor has, at most 8
    // Slices of one per row of factors, shared with another writer; null: the pass makes
    // its own and hands them over in PassResult::targets.
    std::shared_ptr<SliceSums> sums;
};

struct PassProgress {
    // Each pass adds the bytes it will read to the total, and what it has read to done.
    std::atomic<std::uint64_t> bytesTotal{0};
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<bool> cancel{false};
    // A flag of the caller's own (a job's stop request) that stops the pass as cancel does.
    const std::atomic<bool>* stop = nullptr;

    [[nodiscard]] bool stopped() const {
        return cancel.load(std::memory_order_relaxed) ||
               (stop != nullptr && stop->load(std::memory_order_relaxed));
    }
};

struct PassResult {
    std::vector<SourceHashes> hashes;  // one per source, in source order
    // One buffer of the slice size per row of the factor table (none when the pass added
    // into SlicePass::sums).
    std::vector<SliceBytes> targets;
    bool cancelled = false;
    bool outOfMemory = false;
};

[[nodiscard]] PassResult runSlicePass(RecoveryFiles& files, const SlicePass& pass,
                                      PassProgress& progress);

class PassRunner;

// The same pass on sources that become readable one by one while it runs, as a split
// writes them: each is read as soon as sourceReady names it, by threads of its own.
class BackgroundSlicePass {
public:
    BackgroundSlicePass(RecoveryFiles& files, SlicePass pass, PassProgress& progress);
    ~BackgroundSlicePass();
    BackgroundSlicePass(const BackgroundSlicePass&) = delete;
    BackgroundSlicePass& operator=(const BackgroundSlicePass&) = delete;

    void sourceReady(std::size_t index);
    // The source of that index needs no read: another has hashed it (and added it to the
    // shared sums). Its hashes in the result stay empty.
    void sourceSkipped(std::size_t index);
    // Takes every source not yet named as ready too, and waits for the last.
    [[nodiscard]] PassResult finish();

private:
    std::unique_ptr<PassRunner> runner_;
    bool outOfMemory_ = false;
};

// The threads a pass of that many sources uses when it is not told.
[[nodiscard]] std::size_t defaultPassThreads(std::size_t sources);

}  // namespace zarn::recovery
