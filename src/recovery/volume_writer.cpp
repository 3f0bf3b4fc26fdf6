#include "recovery/volume_writer.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "platform/platform.h"
#include "recovery/gf16.h"
#include "recovery/packets.h"
#include "recovery/recovery_set.h"
#include "recovery/volume_names.h"

namespace zarn::recovery {

namespace {

constexpr std::size_t kFirstPart = 16384;

std::vector<VolumeFile> filesOf(const VolumeRequest& request) {
    const std::uint32_t perFile =
        request.slicesPerFile != 0 ? request.slicesPerFile : request.slicesPerVolume;
    return volumeFiles(request.base, request.volumes * request.slicesPerVolume, perFile);
}

std::uint64_t paddedToFour(std::uint64_t length) {
    return (length + 3) / 4 * 4;
}

struct InputFile {
    std::string path;
    std::string name;
    std::uint64_t length = 0;
    Md5Digest md5First16k{};
    Md5Digest fileId{};
};

// Length and first-16k hash of every file: enough for the file ids, hence the order of the
// slice constants, before the one pass over the data.
VolumeResult describeInputs(Platform& platform, const VolumeRequest& request,
                            std::vector<InputFile>& inputs) {
    std::vector<std::uint8_t> buffer(kFirstPart);
    for (const std::string& name : request.names) {
        InputFile input;
        input.path = request.folder + request.separator + name;
        input.name = name;
        std::unique_ptr<File> file = platform.openForReading(input.path, Sharing::OthersMayRead);
        if (!file) return VolumeResult::ReadFailed;
        input.length = file->length();
        if (input.length == 0) return VolumeResult::EmptyFile;
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(input.length, kFirstPart));
        if (file->readInto({buffer.data(), want}) != want) return VolumeResult::ReadFailed;
        input.md5First16k = md5Of({buffer.data(), want});
        input.fileId = fileIdOf(input.md5First16k, input.length, input.name);
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const InputFile& a, const InputFile& b) {
        return fileIdBefore(a.fileId, b.fileId);
    });
    return VolumeResult::Written;
}

bool writeWhole(Platform& platform, const std::string& path,
                const std::vector<std::span<const std::uint8_t>>& pieces) {
    std::unique_ptr<File> file = platform.createFile(path, CreateAccess::Write, kAttributeNormal);
    if (!file) return false;
    for (const std::span<const std::uint8_t>& piece : pieces) {
        if (file->writeFrom(piece) != piece.size()) return false;
    }
    return true;
}

// Writes the recovery files from the hashes of the inputs (in file-id order) and the
// recovery slices.
VolumeResult writePackets(Platform& platform, const VolumeRequest& request,
                          const std::vector<InputFile>& inputs,
                          const std::vector<const SourceHashes*>& hashes,
                          const std::vector<SliceBytes>& targets) {
    std::vector<Md5Digest> ids;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // A file that changed between its first read and the pass would give packets that
        // describe no file at all.
        if (hashes[i]->readFailed || hashes[i]->md5First16k != inputs[i].md5First16k) {
            return VolumeResult::ReadFailed;
        }
        ids.push_back(inputs[i].fileId);
    }
    const std::vector<std::uint8_t> mainBody = mainPacketBody(request.sliceSize, ids);
    const Md5Digest setId = md5Of(mainBody);
    // The set's description, as every recovery file carries it.
    std::vector<std::uint8_t> critical = makePacket(setId, mainPacketType(), mainBody);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FileDescription description{inputs[i].fileId, hashes[i]->md5, inputs[i].md5First16k,
                                          inputs[i].length, inputs[i].name};
        const std::vector<std::uint8_t> descriptionPacket =
            makePacket(setId, fileDescriptionPacketType(), fileDescriptionBody(description));
        const std::vector<std::uint8_t> checksumPacket =
            makePacket(setId, sliceChecksumPacketType(),
                       sliceChecksumBody(inputs[i].fileId, hashes[i]->slices));
        critical.insert(critical.end(), descriptionPacket.begin(), descriptionPacket.end());
        critical.insert(critical.end(), checksumPacket.begin(), checksumPacket.end());
    }
    const std::vector<std::uint8_t> creator =
        makePacket(setId, creatorPacketType(), creatorBody(request.creator));

    const std::string prefix = request.folder + request.separator;
    if (!writeWhole(platform, prefix + indexFileName(request.base), {critical, creator})) {
        return VolumeResult::WriteFailed;
    }
    const auto size = static_cast<std::size_t>(request.sliceSize);
    for (const VolumeFile& volume : filesOf(request)) {
        std::vector<std::vector<std::uint8_t>> heads;
        std::vector<std::span<const std::uint8_t>> pieces;
        heads.reserve(volume.count);
        for (std::uint32_t e = volume.firstExponent; e < volume.firstExponent + volume.count; ++e) {
            const std::span<const std::uint8_t> data(targets[e].get(), size);
            heads.push_back(recoverySliceHead(setId, e, data));
            pieces.push_back(heads.back());
            pieces.push_back(data);
        }
        pieces.push_back(critical);
        pieces.push_back(creator);
        if (!writeWhole(platform, prefix + volume.name, pieces)) return VolumeResult::WriteFailed;
    }
    return VolumeResult::Written;
}

// The pass over the inputs in file-id order that computes every recovery slice.
SlicePass recoveryPass(const VolumeRequest& request, const std::vector<InputFile>& inputs) {
    SlicePass pass;
    pass.sliceSize = request.sliceSize;
    std::size_t columns = 0;
    for (const InputFile& input : inputs) {
        pass.sources.push_back({input.path, 0, input.length, columns, true});
        columns += static_cast<std::size_t>(slicesOf(input.length, request.sliceSize));
    }
    if (columns > kMaximumInputSlices) return pass;
    const std::uint32_t recoverySlices = request.volumes * request.slicesPerVolume;
    pass.factors.assign(recoverySlices, std::vector<std::uint16_t>(columns));
    for (std::uint32_t exponent = 0; exponent < recoverySlices; ++exponent) {
        for (std::size_t column = 0; column < columns; ++column) {
            pass.factors[exponent][column] = gfPower(inputSliceConstant(column), exponent);
        }
    }
    return pass;
}

}  // namespace

std::vector<std::string> recoveryFilePaths(const VolumeRequest& request) {
    std::vector<std::string> paths{request.folder + request.separator +
                                   indexFileName(request.base)};
    for (const VolumeFile& volume : filesOf(request)) {
        paths.push_back(request.folder + request.separator + volume.name);
    }
    return paths;
}

std::uint64_t recoveryFileLength(const VolumeRequest& request, std::uint32_t recoverySlices) {
    // The packets as writePackets makes them: a 64-byte header and a body each.
    const std::uint64_t files = request.names.size();
    std::uint64_t length = kPacketHeaderSize + 12 + 16 * files;  // Main
    for (const std::string& name : request.names) {
        length += kPacketHeaderSize + 56 + paddedToFour(name.size());  // File Description
        length +=
            kPacketHeaderSize + 16 + std::uint64_t{20} * request.slicesPerVolume;  // Checksums
    }
    length += kPacketHeaderSize + paddedToFour(request.creator.size());
    return length + std::uint64_t{recoverySlices} * (kPacketHeaderSize + 4 + request.sliceSize);
}

VolumeResult writeRecoveryFiles(Platform& platform, const VolumeRequest& request,
                                PassProgress& progress) {
    if (request.sliceSize == 0 || request.sliceSize % 4 != 0) return VolumeResult::BadSliceSize;
    std::vector<InputFile> inputs;
    if (const VolumeResult described = describeInputs(platform, request, inputs);
        described != VolumeResult::Written) {
        return described;
    }
    SlicePass pass = recoveryPass(request, inputs);
    std::size_t columns = 0;
    for (const PassSource& source : pass.sources) {
        columns += static_cast<std::size_t>(slicesOf(source.length, request.sliceSize));
    }
    if (columns > kMaximumInputSlices) return VolumeResult::TooManySlices;
    PassResult result = runSlicePass(platform, pass, progress);
    if (result.outOfMemory) return VolumeResult::OutOfMemory;
    if (result.cancelled) return VolumeResult::Cancelled;

    std::vector<const SourceHashes*> hashes;
    for (const SourceHashes& hash : result.hashes)
        hashes.push_back(&hash);
    return writePackets(platform, request, inputs, hashes, result.targets);
}

VolumeBuilder::VolumeBuilder(Platform& platform, VolumeRequest request, PassProgress& progress,
                             std::uint64_t expectedLength)
    : platform_(platform), request_(std::move(request)), progress_(progress) {
    if (request_.sliceSize == 0 || request_.sliceSize % 4 != 0) return;
    SlicePass pass;
    pass.sliceSize = request_.sliceSize;
    for (const std::string& name : request_.names) {
        PassSource source;
        source.path = request_.folder + request_.separator + name;
        source.length = expectedLength;
        source.wholeFile = true;
        pass.sources.push_back(std::move(source));
    }
    // A single recovery slice has exponent 0: every slice's factor is 1 whatever its place
    // in the file-id order, which is known only once every file is written, so that slice
    // is summed up while the files are hashed.
    if (request_.volumes * request_.slicesPerVolume == 1) {
        sums_ = std::make_shared<SliceSums>();
        if (!sums_->allocate(request_.sliceSize, 1)) {
            outOfMemory_ = true;
            return;
        }
        pass.factors.assign(1, std::vector<std::uint16_t>(kMaximumInputSlices, 1));
        pass.sums = sums_;
    }
    const std::size_t files = pass.sources.size();
    background_ = std::make_unique<BackgroundSlicePass>(platform_, std::move(pass), progress_);
    feed_ = std::make_unique<LaneFeed>(request_.sliceSize, files, sums_, progress_);
}

VolumeBuilder::~VolumeBuilder() = default;

void VolumeBuilder::fileComplete(std::size_t index) {
    if (!background_) return;
    if (feed_->fedWhole(index)) {
        background_->sourceSkipped(index);
    } else {
        background_->sourceReady(index);
    }
}

VolumeResult VolumeBuilder::finish() {
    if (outOfMemory_) return VolumeResult::OutOfMemory;
    if (!background_) return VolumeResult::BadSliceSize;
    // A file that its writer began to feed and did not finish has added part of itself to
    // the sum; its bytes read once more would count twice.
    if (!feed_->everyBegunFileWhole()) return VolumeResult::ReadFailed;
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        if (feed_->fedWhole(i)) background_->sourceSkipped(i);
    }
    PassResult hashed = background_->finish();
    background_.reset();
    if (hashed.outOfMemory) return VolumeResult::OutOfMemory;
    if (hashed.cancelled) return VolumeResult::Cancelled;
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        if (feed_->fedWhole(i)) hashed.hashes[i] = feed_->takeHashes(i);
    }
    if (sums_) hashed.targets = sums_->take();
    std::vector<InputFile> inputs;
    std::vector<const SourceHashes*> hashes;
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        const SourceHashes& hash = hashed.hashes[i];
        if (hash.readFailed) return VolumeResult::ReadFailed;
        if (hash.length == 0) return VolumeResult::EmptyFile;
        InputFile input;
        input.name = request_.names[i];
        input.path = request_.folder + request_.separator + input.name;
        input.length = hash.length;
        input.md5First16k = hash.md5First16k;
        input.fileId = fileIdOf(input.md5First16k, input.length, input.name);
        inputs.push_back(std::move(input));
    }
    std::vector<std::size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fileIdBefore(inputs[a].fileId, inputs[b].fileId);
    });
    std::vector<InputFile> sorted;
    for (std::size_t i : order) {
        sorted.push_back(inputs[i]);
        hashes.push_back(&hashed.hashes[i]);
    }
    std::size_t columns = 0;
    for (const InputFile& input : sorted) {
        columns += static_cast<std::size_t>(slicesOf(input.length, request_.sliceSize));
    }
    if (columns > kMaximumInputSlices) return VolumeResult::TooManySlices;
    if (sums_) return writePackets(platform_, request_, sorted, hashes, hashed.targets);
    // More recovery slices need the order: one more read, without hashing.
    SlicePass pass = recoveryPass(request_, sorted);
    for (PassSource& source : pass.sources)
        source.hashed = false;
    PassResult recovered = runSlicePass(platform_, pass, progress_);
    if (recovered.outOfMemory) return VolumeResult::OutOfMemory;
    if (recovered.cancelled) return VolumeResult::Cancelled;
    for (const SourceHashes& hash : recovered.hashes) {
        if (hash.readFailed) return VolumeResult::ReadFailed;
    }
    return writePackets(platform_, request_, sorted, hashes, recovered.targets);
}

}  // namespace zarn::recovery
