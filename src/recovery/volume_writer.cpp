#include "recovery/volume_writer.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "recovery/gf16.h"
#include "recovery/packets.h"
#include "recovery/recovery_files.h"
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

// Length and first-16k hash of one file: enough for its file id.
VolumeResult describeInput(RecoveryFiles& files, const VolumeRequest& request,
                           const std::string& name, InputFile& input) {
    std::vector<std::uint8_t> buffer(kFirstPart);
    input.path = request.folder + request.separator + name;
    input.name = name;
    std::unique_ptr<File> file = files.openForReading(input.path);
    if (!file) return VolumeResult::ReadFailed;
    input.length = file->length();
    if (input.length == 0) return VolumeResult::EmptyFile;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(input.length, kFirstPart));
    if (file->readInto({buffer.data(), want}) != want) return VolumeResult::ReadFailed;
    input.md5First16k = md5Of({buffer.data(), want});
    input.fileId = fileIdOf(input.md5First16k, input.length, input.name);
    return VolumeResult::Written;
}

// The description of every file, in file-id order: enough for the order of the slice
// constants, before the one pass over the data.
VolumeResult describeInputs(RecoveryFiles& files, const VolumeRequest& request,
                            std::vector<InputFile>& inputs) {
    for (const std::string& name : request.names) {
        InputFile input;
        if (const VolumeResult described = describeInput(files, request, name, input);
            described != VolumeResult::Written) {
            return described;
        }
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const InputFile& a, const InputFile& b) {
        return fileIdBefore(a.fileId, b.fileId);
    });
    return VolumeResult::Written;
}

// Writes the file under a temporary name beside it and renames it when whole. On a
// failure the temporary file goes, and `failure` names the file and the reason.
bool writeWhole(RecoveryFiles& files, const std::string& folderPrefix, const std::string& name,
                const std::vector<std::span<const std::uint8_t>>& pieces, VolumeFailure& failure) {
    const std::string path = folderPrefix + name;
    const std::string partial = folderPrefix + "." + name + ".partial";
    clearSystemError();
    std::unique_ptr<File> file = files.createFile(partial);
    bool whole = file != nullptr;
    for (std::size_t i = 0; whole && i < pieces.size(); ++i) {
        whole = file->writeFrom(pieces[i]) == pieces[i].size();
    }
    file.reset();
    if (whole && files.moveReplacing(partial, path)) return true;
    // Named as the user knows it; the temporary name goes with the failure.
    failure.path = path;
    failure.systemError = lastSystemError();
    (void)files.removeFile(partial);
    return false;
}

std::vector<Md5Digest> idsOf(const std::vector<InputFile>& inputs) {
    std::vector<Md5Digest> ids;
    ids.reserve(inputs.size());
    for (const InputFile& input : inputs)
        ids.push_back(input.fileId);
    return ids;
}

// The set id of the inputs, in file-id order.
Md5Digest setIdOf(const VolumeRequest& request, const std::vector<InputFile>& inputs) {
    return md5Of(mainPacketBody(request.sliceSize, idsOf(inputs)));
}

// The heads of the Recovery Slice packets of every recovery slice, in exponent order.
std::vector<std::vector<std::uint8_t>> sliceHeadsOf(const VolumeRequest& request,
                                                    const Md5Digest& setId,
                                                    const std::vector<SliceBytes>& targets) {
    std::vector<std::span<const std::uint8_t>> slices;
    slices.reserve(targets.size());
    for (const SliceBytes& target : targets)
        slices.emplace_back(target.get(), static_cast<std::size_t>(request.sliceSize));
    return recoverySliceHeads(setId, 0, slices);
}

// Writes the recovery files from the hashes of the inputs (in file-id order) and the
// recovery slices; heads, where given, are those sliceHeadsOf gives them.
VolumeResult writePackets(RecoveryFiles& files, const VolumeRequest& request,
                          const std::vector<InputFile>& inputs,
                          const std::vector<const SourceHashes*>& hashes,
                          const std::vector<SliceBytes>& targets, VolumeFailure& failure,
                          const std::vector<std::vector<std::uint8_t>>* heads = nullptr) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // A file that changed between its first read and the pass would give packets that
        // describe no file at all.
        if (hashes[i]->readFailed || hashes[i]->md5First16k != inputs[i].md5First16k) {
            return VolumeResult::ReadFailed;
        }
    }
    const std::vector<std::uint8_t> mainBody = mainPacketBody(request.sliceSize, idsOf(inputs));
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
    if (!writeWhole(files, prefix, indexFileName(request.base), {critical, creator}, failure)) {
        return VolumeResult::WriteFailed;
    }
    const auto size = static_cast<std::size_t>(request.sliceSize);
    std::vector<std::vector<std::uint8_t>> madeHeads;
    if (heads == nullptr) {
        madeHeads = sliceHeadsOf(request, setId, targets);
        heads = &madeHeads;
    }
    for (const VolumeFile& volume : filesOf(request)) {
        std::vector<std::span<const std::uint8_t>> pieces;
        for (std::uint32_t e = volume.firstExponent; e < volume.firstExponent + volume.count; ++e) {
            pieces.push_back((*heads)[e]);
            pieces.push_back({targets[e].get(), size});
        }
        pieces.push_back(critical);
        pieces.push_back(creator);
        if (!writeWhole(files, prefix, volume.name, pieces, failure)) {
            return VolumeResult::WriteFailed;
        }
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

// The files a builder with the one recovery slice reads at its end (see
// VolumeBuilder::finish): their hashes go into hashed.hashes, the complete slice into
// hashed.targets, its packet's head into heads.
struct LateFiles {
    RecoveryFiles& files;
    const VolumeRequest& request;
    const std::shared_ptr<SliceSums>& sums;
    PassProgress& progress;
};

VolumeResult readLateFiles(const LateFiles& place, const std::vector<std::size_t>& late,
                           const std::vector<InputFile>& inputs,
                           const std::vector<InputFile>& sorted, PassResult& hashed,
                           std::vector<std::vector<std::uint8_t>>& heads) {
    SlicePass pass;
    pass.sliceSize = place.request.sliceSize;
    for (const std::size_t i : late) {
        pass.sources.push_back({inputs[i].path, 0, inputs[i].length, 0, false, false});
    }
    // Their sum first, alone: the recovery slice is then complete.
    pass.factors.assign(1, std::vector<std::uint16_t>(kMaximumInputSlices, 1));
    pass.sums = place.sums;
    const PassResult summed = runSlicePass(place.files, pass, place.progress);
    if (summed.outOfMemory) return VolumeResult::OutOfMemory;
    if (summed.cancelled) return VolumeResult::Cancelled;
    for (const SourceHashes& hash : summed.hashes) {
        if (hash.readFailed) return VolumeResult::ReadFailed;
    }
    hashed.targets = place.sums->take();
    // Then their hashes on a thread of the pass, while this one works out the MD5 of each
    // recovery slice packet, which the set id and the slice are all it needs.
    pass.factors.clear();
    pass.sums = nullptr;
    for (PassSource& source : pass.sources)
        source.hashed = true;
    BackgroundSlicePass hashing(place.files, std::move(pass), place.progress);
    for (std::size_t k = 0; k < late.size(); ++k)
        hashing.sourceReady(k);
    heads = sliceHeadsOf(place.request, setIdOf(place.request, sorted), hashed.targets);
    PassResult lateHashes = hashing.finish();
    if (lateHashes.outOfMemory) return VolumeResult::OutOfMemory;
    if (lateHashes.cancelled) return VolumeResult::Cancelled;
    for (std::size_t k = 0; k < late.size(); ++k)
        hashed.hashes[late[k]] = std::move(lateHashes.hashes[k]);
    return VolumeResult::Written;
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

VolumeResult writeRecoveryFiles(RecoveryFiles& files, const VolumeRequest& request,
                                PassProgress& progress, VolumeFailure* failure) {
    if (request.sliceSize == 0 || request.sliceSize % 4 != 0) return VolumeResult::BadSliceSize;
    std::vector<InputFile> inputs;
    if (const VolumeResult described = describeInputs(files, request, inputs);
        described != VolumeResult::Written) {
        return described;
    }
    SlicePass pass = recoveryPass(request, inputs);
    std::size_t columns = 0;
    for (const PassSource& source : pass.sources) {
        columns += static_cast<std::size_t>(slicesOf(source.length, request.sliceSize));
    }
    if (columns > kMaximumInputSlices) return VolumeResult::TooManySlices;
    PassResult result = runSlicePass(files, pass, progress);
    if (result.outOfMemory) return VolumeResult::OutOfMemory;
    if (result.cancelled) return VolumeResult::Cancelled;

    std::vector<const SourceHashes*> hashes;
    for (const SourceHashes& hash : result.hashes)
        hashes.push_back(&hash);
    VolumeFailure noted;
    return writePackets(files, request, inputs, hashes, result.targets,
                        failure != nullptr ? *failure : noted);
}

VolumeBuilder::VolumeBuilder(RecoveryFiles& files, VolumeRequest request, PassProgress& progress,
                             std::uint64_t expectedLength)
    : files_(files),
      request_(std::move(request)),
      progress_(progress),
      expectedLength_(expectedLength),
      complete_(request_.names.size(), false) {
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
    const std::size_t inputs = pass.sources.size();
    background_ = std::make_unique<BackgroundSlicePass>(files_, std::move(pass), progress_);
    feed_ = std::make_unique<LaneFeed>(request_.sliceSize, inputs, sums_, progress_);
}

VolumeBuilder::~VolumeBuilder() = default;

void VolumeBuilder::fileComplete(std::size_t index) {
    if (!background_) return;
    {
        const std::lock_guard lock(completeLock_);
        if (index < complete_.size()) complete_[index] = true;
    }
    if (feed_->fedWhole(index)) {
        background_->sourceSkipped(index);
    } else {
        background_->sourceReady(index);
    }
}

std::vector<std::size_t> VolumeBuilder::filesLeft() const {
    const std::lock_guard lock(completeLock_);
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < complete_.size(); ++i) {
        if (!complete_[i] && !feed_->fedWhole(i)) left.push_back(i);
    }
    return left;
}

VolumeResult VolumeBuilder::finish() {
    if (outOfMemory_) return VolumeResult::OutOfMemory;
    if (!background_) return VolumeResult::BadSliceSize;
    // A file that its writer began to feed and did not finish has added part of itself to
    // the sum; its bytes read once more would count twice.
    if (!feed_->everyBegunFileWhole()) return VolumeResult::ReadFailed;
    // The files not yet named complete (segment 1 of a split, written last) are read here.
    // With the one recovery slice summed as the files come, they are summed first, alone,
    // so that the slice's own MD5 can run beside their hashing rather than after it.
    const std::vector<std::size_t> late = sums_ ? filesLeft() : std::vector<std::size_t>();
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        if (feed_->fedWhole(i)) background_->sourceSkipped(i);
    }
    for (const std::size_t i : late) {
        background_->sourceSkipped(i);
        progress_.bytesTotal -= expectedLength_;
    }
    PassResult hashed = background_->finish();
    background_.reset();
    if (hashed.outOfMemory) return VolumeResult::OutOfMemory;
    if (hashed.cancelled) return VolumeResult::Cancelled;
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        if (feed_->fedWhole(i)) hashed.hashes[i] = feed_->takeHashes(i);
    }
    std::vector<InputFile> inputs(request_.names.size());
    for (std::size_t i = 0; i < request_.names.size(); ++i) {
        InputFile& input = inputs[i];
        if (std::find(late.begin(), late.end(), i) != late.end()) {
            if (const VolumeResult described =
                    describeInput(files_, request_, request_.names[i], input);
                described != VolumeResult::Written) {
                return described;
            }
            continue;
        }
        const SourceHashes& hash = hashed.hashes[i];
        if (hash.readFailed) return VolumeResult::ReadFailed;
        if (hash.length == 0) return VolumeResult::EmptyFile;
        input.name = request_.names[i];
        input.path = request_.folder + request_.separator + input.name;
        input.length = hash.length;
        input.md5First16k = hash.md5First16k;
        input.fileId = fileIdOf(input.md5First16k, input.length, input.name);
    }
    std::vector<std::size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fileIdBefore(inputs[a].fileId, inputs[b].fileId);
    });
    std::vector<InputFile> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order)
        sorted.push_back(inputs[i]);
    std::size_t columns = 0;
    for (const InputFile& input : sorted) {
        columns += static_cast<std::size_t>(slicesOf(input.length, request_.sliceSize));
    }
    if (columns > kMaximumInputSlices) return VolumeResult::TooManySlices;
    std::vector<std::vector<std::uint8_t>> heads;
    if (!late.empty()) {
        if (const VolumeResult read = readLateFiles({files_, request_, sums_, progress_}, late,
                                                    inputs, sorted, hashed, heads);
            read != VolumeResult::Written) {
            return read;
        }
    }
    std::vector<const SourceHashes*> hashes;
    hashes.reserve(order.size());
    for (std::size_t i : order)
        hashes.push_back(&hashed.hashes[i]);
    if (sums_) {
        if (late.empty()) {
            return writePackets(files_, request_, sorted, hashes, sums_->take(), failure_);
        }
        return writePackets(files_, request_, sorted, hashes, hashed.targets, failure_, &heads);
    }
    // More recovery slices need the order: one more read, without hashing.
    SlicePass pass = recoveryPass(request_, sorted);
    for (PassSource& source : pass.sources)
        source.hashed = false;
    PassResult recovered = runSlicePass(files_, pass, progress_);
    if (recovered.outOfMemory) return VolumeResult::OutOfMemory;
    if (recovered.cancelled) return VolumeResult::Cancelled;
    for (const SourceHashes& hash : recovered.hashes) {
        if (hash.readFailed) return VolumeResult::ReadFailed;
    }
    return writePackets(files_, request_, sorted, hashes, recovered.targets, failure_);
}

}  // namespace zarn::recovery
