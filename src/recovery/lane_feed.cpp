#include "recovery/lane_feed.h"

#include <algorithm>
#include <array>
#include <vector>

#include "recovery/crc32.h"
#include "recovery/md5_lanes.h"

namespace zarn::recovery {

namespace {

constexpr std::uint64_t kFirstPart = 16384;

}  // namespace

struct LaneFeed::FedFile {
    std::uint64_t length = 0;
    std::uint64_t done = 0;
    std::uint64_t slice = 0;
    std::uint64_t inSlice = 0;
    bool spoiled = false;
    bool whole = false;  // under lock_
    Md5 wholeMd5;
    Md5 first;
    Md5 sliceMd5;
    std::uint32_t crc = 0;
    SourceHashes hashes;
};

LaneFeed::LaneFeed(std::uint64_t sliceSize, std::size_t files, std::shared_ptr<SliceSums> sums,
                   PassProgress& progress)
    : sliceSize_(sliceSize), sums_(std::move(sums)), progress_(progress), files_(files) {}

LaneFeed::~LaneFeed() = default;

bool LaneFeed::begin(std::size_t index, std::uint64_t length) {
    if (sliceSize_ == 0 || length == 0) return false;
    const std::lock_guard lock(lock_);
    if (index >= files_.size() || files_[index]) return false;
    files_[index] = std::make_unique<FedFile>();
    FedFile& file = *files_[index];
    file.length = length;
    file.hashes.length = length;
    file.hashes.slices.assign((length + sliceSize_ - 1) / sliceSize_, {});
    return true;
}

struct LaneFeed::Lane {
    FedFile* file;
    std::span<const std::uint8_t> rest;
    std::span<const std::uint8_t> now;  // the part of this round, within one slice
};

void LaneFeed::hashTogether(std::span<const Chunk> chunks) {
    std::array<Lane, kMd5Lanes> lanes{};
    std::vector<Md5Piece> pieces;
    // Eight files at a time; a chunk that runs past the end of a slice is hashed in two
    // rounds, so that each round adds to the MD5 of one slice of each file.
    for (std::size_t from = 0; from < chunks.size(); from += kMd5Lanes) {
        const std::size_t count = std::min(kMd5Lanes, chunks.size() - from);
        for (std::size_t i = 0; i < count; ++i) {
            FedFile& file = *files_[chunks[from + i].file];
            std::span<const std::uint8_t> bytes = chunks[from + i].bytes;
            if (file.spoiled || bytes.size() > file.length - file.done) {
                file.spoiled = true;
                bytes = {};
            }
            lanes[i] = {&file, bytes, {}};
        }
        for (;;) {
            pieces.clear();
            for (std::size_t i = 0; i < count; ++i) {
                Lane& part = lanes[i];
                FedFile& file = *part.file;
                const auto take = static_cast<std::size_t>(
                    std::min<std::uint64_t>(part.rest.size(), sliceSize_ - file.inSlice));
                part.now = part.rest.first(take);
                part.rest = part.rest.subspan(take);
                if (take == 0) continue;
                pieces.push_back({&file.wholeMd5, part.now});
                // The whole-file hash has seen exactly the first slice when it ends, and
                // that slice takes a copy of it.
                if (file.slice > 0) pieces.push_back({&file.sliceMd5, part.now});
            }
            if (pieces.empty()) break;
            updateEach(pieces);
            addLanes({lanes.data(), count});
            for (std::size_t i = 0; i < count; ++i) {
                if (!lanes[i].now.empty()) useChunk(*lanes[i].file, lanes[i].now);
            }
        }
    }
}

void LaneFeed::end(std::size_t index, bool complete) {
    const std::lock_guard lock(lock_);
    FedFile& file = *files_[index];
    file.whole = complete && !file.spoiled && file.done == file.length;
}

std::size_t LaneFeed::filesTogether() const {
    return kMd5Lanes;
}

bool LaneFeed::fedWhole(std::size_t index) const {
    const std::lock_guard lock(lock_);
    return index < files_.size() && files_[index] && files_[index]->whole;
}

bool LaneFeed::everyBegunFileWhole() const {
    const std::lock_guard lock(lock_);
    return std::all_of(files_.begin(), files_.end(),
                       [](const std::unique_ptr<FedFile>& file) { return !file || file->whole; });
}

SourceHashes LaneFeed::takeHashes(std::size_t index) {
    const std::lock_guard lock(lock_);
    return std::move(files_[index]->hashes);
}

// The sum of a round's chunks: those at the same place in their slices (the files of a
// group move side by side, so that is most of them) go into the slice together.
void LaneFeed::addLanes(std::span<Lane> lanes) {
    if (!sums_) return;
    std::array<bool, kMd5Lanes> added{};
    std::array<std::span<const std::uint8_t>, kMd5Lanes> together;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (added[i] || lanes[i].now.empty()) continue;
        const std::uint64_t offset = lanes[i].file->inSlice;
        std::size_t count = 0;
        for (std::size_t j = i; j < lanes.size(); ++j) {
            if (added[j] || lanes[j].now.size() != lanes[i].now.size() ||
                lanes[j].file->inSlice != offset) {
                continue;
            }
            added[j] = true;
            together[count++] = lanes[j].now;
        }
        sums_->addPlainTogether(offset, {together.data(), count});
    }
}

// Everything but the MD5s and the sum of a chunk, which lies within one slice.
void LaneFeed::useChunk(FedFile& file, std::span<const std::uint8_t> bytes) {
    if (file.done < kFirstPart) {
        file.first.update(bytes.first(static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), kFirstPart - file.done))));
    }
    file.crc = crc32Update(file.crc, bytes);
    file.inSlice += bytes.size();
    file.done += bytes.size();
    progress_.bytesDone.fetch_add(bytes.size(), std::memory_order_relaxed);
    const std::uint64_t sliceBytes = std::min(sliceSize_, file.length - file.slice * sliceSize_);
    if (file.inSlice == sliceBytes) {
        if (file.slice == 0) file.sliceMd5 = file.wholeMd5;
        const std::uint64_t padding = sliceSize_ - sliceBytes;
        file.sliceMd5.updateZeros(padding);
        file.hashes.slices[file.slice] = {file.sliceMd5.finish(),
                                          crc32UpdateZeros(file.crc, padding)};
        ++file.slice;
        file.inSlice = 0;
        file.crc = 0;
        file.sliceMd5 = Md5{};
    }
    if (file.done == file.length) {
        file.hashes.md5 = file.wholeMd5.finish();
        file.hashes.md5First16k = file.first.finish();
    }
}

}  // namespace zarn::recovery
