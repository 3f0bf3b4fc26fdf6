#include <algorithm>
#include <map>
#include <memory>

#include "platform/platform.h"
#include "recovery/gf16.h"
#include "recovery/set_repair.h"

// The repair half of SetRepair: solving for the missing slices and writing the files back.

namespace zarn::recovery {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// The damaged file is kept beside the rebuilt one, as "name.1" (or the next free number),
// the way the common PAR2 tools keep it.
std::string keptName(Platform& platform, const std::string& path) {
    for (unsigned number = 1;; ++number) {
        std::string candidate = path + "." + std::to_string(number);
        if (!platform.fileExists(candidate)) return candidate;
    }
}

// Square matrix of the chosen recovery slices' equations in the missing slices.
std::vector<std::vector<std::uint16_t>> equationMatrix(const std::vector<std::size_t>& missing,
                                                       const std::vector<RecoveryData>& recovery) {
    const std::size_t size = missing.size();
    std::vector<std::vector<std::uint16_t>> matrix(size, std::vector<std::uint16_t>(size));
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) {
            matrix[i][j] = gfPower(inputSliceConstant(missing[j]), recovery[i].exponent);
        }
    }
    return matrix;
}

}  // namespace

RepairResult SetRepair::repair(PassProgress& progress, const ReplaceQuestion& replace) {
    if (!loadSet()) return RepairResult::NoRecoverySet;
    locateFiles();
    // The slices of files not found at all are known to be missing before anything is read;
    // solving for them in the same pass that checks the rest makes a lost file cost one
    // read of the set.
    std::vector<std::size_t> known;
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        if (locations_[i].found) continue;
        for (std::size_t s = 0; s < set_.slices[i].size(); ++s)
            known.push_back(firstColumn_[i] + s);
    }
    std::vector<std::vector<std::uint16_t>> inverse;
    bool solving = !known.empty() && known.size() <= set_.recovery.size();
    if (solving) {
        inverse = equationMatrix(known, set_.recovery);
        solving = gfInvert(inverse);
    }
    PassResult result =
        runSlicePass(platform_, solving ? passFor(known, inverse) : passFor({}, {}), progress);
    if (result.outOfMemory) return RepairResult::OutOfMemory;
    if (result.cancelled) return RepairResult::Cancelled;
    judge(result);
    const std::vector<std::size_t> bad = badColumns();
    if (check_.allIntact()) return RepairResult::NothingToDo;
    if (bad.size() > set_.recovery.size()) return RepairResult::NotEnoughRecovery;
    if (!bad.empty() && (!solving || bad != known)) {
        // Damage that only reading could show: a second pass, now over the good slices.
        inverse = equationMatrix(bad, set_.recovery);
        if (!gfInvert(inverse)) return RepairResult::Unsolvable;
        result = runSlicePass(platform_, passFor(bad, inverse), progress);
        if (result.outOfMemory) return RepairResult::OutOfMemory;
        if (result.cancelled) return RepairResult::Cancelled;
    }
    return rebuild(result, bad, replace);
}

RepairResult SetRepair::rebuild(const PassResult& solved, const std::vector<std::size_t>& missing,
                                const ReplaceQuestion& replace) {
    std::map<std::size_t, std::size_t> targetOf;
    for (std::size_t j = 0; j < missing.size(); ++j)
        targetOf[missing[j]] = j;
    // Every question first, so that a refusal leaves the folder as it was.
    std::vector<std::string> keptAs(set_.files.size());
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        const FileCheck& file = check_.files[i];
        if (file.state != FileState::Damaged) continue;
        keptAs[i] = keptName(platform_, locations_[i].path);
        if (replace && !replace(locations_[i].path, keptAs[i])) return RepairResult::Declined;
    }
    RepairResult outcome = RepairResult::Repaired;
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        FileCheck& file = check_.files[i];
        const FileDescription& description = set_.files[i];
        const std::string target = pathOf(description.name);
        if (file.state == FileState::Intact) continue;
        // A name may lead into folders, which may have gone with the file.
        if (!folders_.createFoldersFor(target)) return RepairResult::WriteFailed;
        if (file.state == FileState::Renamed) {
            if (!folders_.moveReplacing(locations_[i].path, target)) {
                return RepairResult::WriteFailed;
            }
            file.repaired = true;
            continue;
        }
        std::string source = locations_[i].path;
        if (file.state == FileState::Damaged) {
            if (!folders_.moveReplacing(target, keptAs[i])) return RepairResult::WriteFailed;
            source = keptAs[i];
        }
        std::unique_ptr<File> out =
            platform_.createFile(target, CreateAccess::Write, kAttributeNormal);
        if (!out) return RepairResult::WriteFailed;
        std::unique_ptr<File> in;
        if (locations_[i].found) in = platform_.openForReading(source, Sharing::OthersMayRead);
        Md5 md5;
        const std::uint64_t sliceSize = set_.sliceSize;
        for (std::size_t s = 0; s < file.slices; ++s) {
            const std::uint64_t start = s * sliceSize;
            const std::uint64_t length = std::min(sliceSize, description.length - start);
            if (goodSlices_[i][s]) {
                if (!in || !in->seekTo(start)) return RepairResult::ReadFailed;
                for (std::uint64_t left = length; left > 0;) {
                    const auto take =
                        static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyChunk));
                    if (in->readInto({buffer.data(), take}) != take)
                        return RepairResult::ReadFailed;
                    if (out->writeFrom({buffer.data(), take}) != take)
                        return RepairResult::WriteFailed;
                    md5.update({buffer.data(), take});
                    left -= take;
                }
            } else {
                const std::span<const std::uint8_t> bytes(
                    solved.targets[targetOf.at(firstColumn_[i] + s)].get(),
                    static_cast<std::size_t>(length));
                if (out->writeFrom(bytes) != bytes.size()) return RepairResult::WriteFailed;
                md5.update(bytes);
            }
        }
        if (md5.finish() != description.md5) {
            outcome = RepairResult::StillDamaged;
            continue;
        }
        file.repaired = true;
    }
    return outcome;
}

}  // namespace zarn::recovery
