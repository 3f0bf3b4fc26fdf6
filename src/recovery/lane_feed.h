#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "recovery/slice_pass.h"

namespace zarn::recovery {

// Hashes files from the buffers their writers write them from, so that nothing has to read
// them again: a writer that moves up to eight files side by side hands over the chunk it
// has just written of each, and they are hashed together in the lanes of the MD5, then
// their CRC-32s and their sum, while the bytes are still in the cache. Each file's bytes
// come in order, from one thread at a time. The hashes are those a SlicePass of the same
// slice size gives, and the sum goes into the slices it shares with one.
class LaneFeed {
public:
    // The next bytes of one file.
    struct Chunk {
        std::size_t file = 0;
        std::span<const std::uint8_t> bytes;
    };

    // files: how many there may be, by index. sums (may be null: nothing is summed) gets
    // every byte added with a factor of 1, as the one recovery slice of exponent 0 wants.
    // progress.bytesDone counts the bytes hashed.
    LaneFeed(std::uint64_t sliceSize, std::size_t files, std::shared_ptr<SliceSums> sums,
             PassProgress& progress);
    ~LaneFeed();
    LaneFeed(const LaneFeed&) = delete;
    LaneFeed& operator=(const LaneFeed&) = delete;

    // Starts on file index, length bytes in all. False when it cannot be fed: it was begun
    // before, lies out of range, or is empty; nothing of it may then be hashed.
    [[nodiscard]] bool begin(std::size_t index, std::uint64_t length);
    // Hashes a chunk of each of several begun files (each named once, any number of them).
    // Bytes past a file's length spoil it.
    void hashTogether(std::span<const Chunk> chunks);
    // Ends a file: complete says whether every byte of it as finally written was hashed.
    // Only then are its hashes kept.
    void end(std::size_t index, bool complete);

    // How many files one call of hashTogether hashes side by side at the most: a writer
    // that moves this many files at once through its buffer keeps every lane busy.
    [[nodiscard]] std::size_t filesTogether() const;

    // Whether the file was fed whole, so that its hashes are final.
    [[nodiscard]] bool fedWhole(std::size_t index) const;
    // False when a file begun was not fed whole: what it was given is in the sums all the
    // same, so they describe no set of files.
    [[nodiscard]] bool everyBegunFileWhole() const;
    // The hashes of a file fed whole, moved out.
    [[nodiscard]] SourceHashes takeHashes(std::size_t index);

private:
    struct FedFile;
    struct Lane;
    void addLanes(std::span<Lane> lanes);
    void useChunk(FedFile& file, std::span<const std::uint8_t> bytes);

    std::uint64_t sliceSize_;
    std::shared_ptr<SliceSums> sums_;
    PassProgress& progress_;
    mutable std::mutex lock_;
    // Made by begin() under lock_; from then on only the thread that feeds the file
    // touches it, until end().
    std::vector<std::unique_ptr<FedFile>> files_;
};

}  // namespace zarn::recovery
