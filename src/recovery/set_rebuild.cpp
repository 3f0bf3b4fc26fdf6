#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "recovery/gf16.h"
#include "recovery/recovery_files.h"
#include "recovery/set_repair.h"

// The repair half of SetRepair: solving for the missing slices and writing the files back.

namespace zarn::recovery {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// A rebuilt file is written beside the file it replaces under a name of its own, hidden on
// Linux and no segment's or recovery file's name, the way a join writes its file.
std::string temporaryName(RecoveryFiles& files, const std::string& path) {
    const std::size_t at = path.find_last_of(files.pathSeparator() == '\\' ? "\\/" : "/");
    const std::string folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
    const std::string name = at == std::string::npos ? path : path.substr(at + 1);
    for (unsigned number = 1;; ++number) {
        std::string candidate = folder;
        candidate += '.';
        candidate += name;
        if (number > 1) {
            candidate += '.';
            candidate += std::to_string(number);
        }
        candidate += ".partial";
        // A temporary file that a killed repair left is taken over, never a live one's.
        if (!files.fileExists(candidate) || files.removeAbandonedFile(candidate)) {
            return candidate;
        }
    }
}

// The damaged file is kept beside the rebuilt one, as "name.1" (or the next free number),
// the way the common PAR2 tools keep it.
std::string keptName(RecoveryFiles& files, const std::string& path) {
    for (unsigned number = 1;; ++number) {
        std::string candidate = path + "." + std::to_string(number);
        if (!files.fileExists(candidate)) return candidate;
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

// The most memory that solving for `missing` of the set's `columns` slices holds at once, in
// bytes: the inverse of the equations (missing by missing) beside the factors of the pass
// (missing by columns and missing), or the equations beside their inverse while it is
// computed, in 16-bit words. 6 GiB for the format's 32768 slices.
std::uint64_t solvingBytes(std::uint64_t missing, std::uint64_t columns) {
    return 2 * missing * (columns + 2 * missing);
}

// Whether the platform can give that much memory now. The matrices are vectors, which can
// answer a failure only with an exception: asking for their room first makes a machine
// without it an answer (OutOfMemory) before any of them is made.
bool roomFor(RecoveryFiles& files, std::uint64_t bytes) {
    return bytes <= SIZE_MAX && files.allocate(static_cast<std::size_t>(bytes)) != nullptr;
}

// Whether solving for `missing` of the set's `columns` slices is work in proportion to the
// set's `bytes`. Inverting the equations and making the pass's factors take about
// missing * missing * (missing + columns) steps; a recovery file of a few MB can ask for
// 32768 lost slices of 4 bytes, hours of work for 128 KB of data. An honest set's solve is
// at most seconds for each MiB it holds (a 1 GiB file of 32768 slices, a tenth lost:
// 3.9e11 steps), so a solve is allowed 2^34 steps and 1024 more for each byte of the set.
bool solvingIsInProportion(std::uint64_t missing, std::uint64_t columns, std::uint64_t bytes) {
    constexpr std::uint64_t kFreeSteps = std::uint64_t{1} << 34;
    constexpr std::uint64_t kStepsPerByte = 1024;
    // Both counts are at most 32768 slices, so the product stays within 64 bits.
    const std::uint64_t steps = missing * missing * (missing + columns);
    const std::uint64_t allowed = bytes > (UINT64_MAX - kFreeSteps) / kStepsPerByte
                                      ? UINT64_MAX
                                      : kFreeSteps + kStepsPerByte * bytes;
    return steps <= allowed;
}

// Puts exact in the place of the part of the progress's total that was planned for what is
// still to come; the total grows before it shrinks, so it never dips below the bytes done.
void replan(PassProgress& progress, std::uint64_t& planned, std::uint64_t exact) {
    progress.bytesTotal += exact;
    progress.bytesTotal -= planned;
    planned = exact;
}

}  // namespace

std::uint64_t SetRepair::plannedBeyondFirstPass() const {
    const std::uint64_t sliceSize = std::max<std::uint64_t>(set_.sliceSize, 1);
    std::uint64_t writes = 0;
    std::uint64_t found = 0;
    std::uint64_t largest = 0;
    std::uint64_t lostSlices = 0;
    // Slices of files cut short: damage the first pass does not solve for, so a second
    // pass over the good slices follows.
    std::uint64_t cutSlices = 0;
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        const std::uint64_t length = set_.files[i].length;
        const std::uint64_t slices = set_.slices[i].size();
        const Location& location = locations_[i];
        largest = std::max(largest, length);
        if (!location.found) {
            writes += length;
            lostSlices += slices;
            continue;
        }
        found += std::min(location.length, length);
        if (location.length != length) {
            writes += length;
            cutSlices += slices - std::min(location.length / sliceSize, slices);
        }
    }
    // With nothing known the check may still find damage: one slice of the largest file is
    // planned, so that the bar has room left for its second pass and its write.
    if (writes == 0) {
        writes = largest;
        cutSlices = 1;
    }
    if (cutSlices == 0) return writes;
    return writes + found + sliceSize * (lostSlices + cutSlices);
}

std::uint64_t SetRepair::rebuiltBytes() const {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < check_.files.size(); ++i) {
        const FileState state = check_.files[i].state;
        if (state == FileState::Missing || state == FileState::Damaged)
            bytes += set_.files[i].length;
    }
    return bytes;
}

RepairResult SetRepair::repair(PassProgress& progress, const ReplaceQuestion& replace) {
    writeFailure_ = {};
    if (!loadSet())
        return check_.outOfMemory ? RepairResult::OutOfMemory : RepairResult::NoRecoverySet;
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
    std::uint64_t columns = 0;
    for (const std::vector<SliceChecksum>& slices : set_.slices)
        columns += slices.size();
    std::uint64_t setBytes = 0;
    for (const FileDescription& file : set_.files)
        setBytes += file.length;
    std::vector<std::vector<std::uint16_t>> inverse;
    bool solving = !known.empty() && known.size() <= set_.recovery.size();
    if (solving) {
        if (!solvingIsInProportion(known.size(), columns, setBytes))
            return RepairResult::TooMuchWork;
        if (!roomFor(files_, solvingBytes(known.size(), columns))) return RepairResult::OutOfMemory;
        inverse = equationMatrix(known, set_.recovery);
        solving = gfInvert(inverse);
    }
    std::uint64_t planned = plannedBeyondFirstPass();
    progress.bytesTotal += planned;
    PassResult result =
        runSlicePass(files_, solving ? passFor(known, inverse) : passFor({}, {}), progress);
    if (result.outOfMemory) return RepairResult::OutOfMemory;
    if (result.cancelled) return RepairResult::Cancelled;
    judge(result);
    const std::vector<std::size_t> bad = badColumns();
    if (check_.allIntact() || bad.size() > set_.recovery.size()) {
        replan(progress, planned, 0);
        return check_.allIntact() ? RepairResult::NothingToDo : RepairResult::NotEnoughRecovery;
    }
    // From here the plan is exact: the files to write, and the second pass adds its reads.
    replan(progress, planned, rebuiltBytes());
    if (!bad.empty() && (!solving || bad != known)) {
        // Damage that only reading could show: a second pass, now over the good slices.
        inverse.clear();
        if (!solvingIsInProportion(bad.size(), columns, setBytes)) return RepairResult::TooMuchWork;
        if (!roomFor(files_, solvingBytes(bad.size(), columns))) return RepairResult::OutOfMemory;
        inverse = equationMatrix(bad, set_.recovery);
        if (!gfInvert(inverse)) return RepairResult::Unsolvable;
        result = runSlicePass(files_, passFor(bad, inverse), progress);
        if (result.outOfMemory) return RepairResult::OutOfMemory;
        if (result.cancelled) return RepairResult::Cancelled;
    }
    return rebuild(result, bad, replace, progress);
}

RepairResult SetRepair::rebuild(const PassResult& solved, const std::vector<std::size_t>& missing,
                                const ReplaceQuestion& replace, PassProgress& progress) {
    std::map<std::size_t, std::size_t> targetOf;
    for (std::size_t j = 0; j < missing.size(); ++j)
        targetOf[missing[j]] = j;
    // Every question first, so that a refusal leaves the folder as it was.
    std::vector<std::string> keptAs(set_.files.size());
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        const FileCheck& file = check_.files[i];
        if (file.state != FileState::Damaged) continue;
        keptAs[i] = keptName(files_, locations_[i].path);
        if (replace && !replace(locations_[i].path, keptAs[i])) return RepairResult::Declined;
    }

    // The rebuilt files, each under a temporary name until all of them are whole.
    std::vector<std::string> written(set_.files.size());
    const auto discard = [&] {
        for (const std::string& path : written) {
            if (!path.empty()) (void)files_.removeFile(path);
        }
    };
    RepairResult outcome = RepairResult::Repaired;
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        const FileState state = check_.files[i].state;
        if (state != FileState::Missing && state != FileState::Damaged) continue;
        const std::string target = pathOf(set_.files[i].name);
        const std::string temporary = temporaryName(files_, target);
        clearSystemError();
        const RepairResult result = writeRebuilt(i, temporary, solved, targetOf, progress);
        if (result == RepairResult::Repaired) {
            written[i] = temporary;
            continue;
        }
        if (result == RepairResult::WriteFailed) writeFailure_ = {target, lastSystemError()};
        (void)files_.removeFile(temporary);
        if (result != RepairResult::StillDamaged) {
            discard();
            return result;
        }
        // A file that still does not match is not put in place; the others are.
        outcome = RepairResult::StillDamaged;
    }

    // Quick renames from here on, each only of a file that is whole. A file found elsewhere
    // moves in two steps, first to a name of its own beside its target, so that files found
    // in each other's places (swapped) change places. What then still stands in a target's
    // place is kept aside once its replacement is complete, as a damaged file is.
    std::vector<std::string> moving(set_.files.size());
    const auto putBack = [&] {
        discard();
        for (std::size_t i = 0; i < moving.size(); ++i) {
            if (!moving[i].empty()) (void)files_.moveReplacing(moving[i], locations_[i].path);
        }
    };
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        if (check_.files[i].state != FileState::Renamed) continue;
        const std::string target = pathOf(set_.files[i].name);
        const std::string step = temporaryName(files_, target);
        clearSystemError();
        if (!files_.moveReplacing(locations_[i].path, step)) {
            writeFailure_ = {locations_[i].path, lastSystemError()};
            putBack();
            return RepairResult::WriteFailed;
        }
        moving[i] = step;
    }
    for (std::size_t i = 0; i < set_.files.size(); ++i) {
        FileCheck& file = check_.files[i];
        std::string& from = file.state == FileState::Renamed ? moving[i] : written[i];
        if (from.empty()) continue;
        const std::string target = pathOf(set_.files[i].name);
        bool moved = true;
        clearSystemError();
        if (files_.fileExists(target)) {
            moved = files_.moveReplacing(
                target, file.state == FileState::Damaged ? keptAs[i] : keptName(files_, target));
        }
        moved = moved && files_.moveReplacing(from, target);
        if (!moved) {
            writeFailure_ = {target, lastSystemError()};
            putBack();
            return RepairResult::WriteFailed;
        }
        from.clear();
        file.repaired = true;
    }
    return outcome;
}

RepairResult SetRepair::writeRebuilt(std::size_t i, const std::string& path,
                                     const PassResult& solved,
                                     const std::map<std::size_t, std::size_t>& targetOf,
                                     PassProgress& progress) {
    const FileCheck& file = check_.files[i];
    const FileDescription& description = set_.files[i];
    std::unique_ptr<File> out = files_.createFile(path);
    if (!out) return RepairResult::WriteFailed;
    std::unique_ptr<File> in;
    if (locations_[i].found) {
        in = files_.openForReading(locations_[i].path);
    }
    std::vector<std::uint8_t> buffer(kCopyChunk);
    Md5 md5;
    const std::uint64_t sliceSize = set_.sliceSize;
    for (std::size_t s = 0; s < file.slices; ++s) {
        const std::uint64_t start = s * sliceSize;
        const std::uint64_t length = std::min(sliceSize, description.length - start);
        if (goodSlices_[i][s]) {
            // A slice is checked with the zeros that pad it to the slice size, so one that a
            // cut-short file ends inside was good only if the bytes it lost were zeros: they
            // are written as zeros.
            const std::uint64_t found = locations_[i].length;
            const std::uint64_t stored = found > start ? std::min(length, found - start) : 0;
            if (stored > 0 && (!in || !in->seekTo(start))) return RepairResult::ReadFailed;
            for (std::uint64_t at = 0; at < length;) {
                if (progress.stopped()) return RepairResult::Cancelled;
                const auto take = static_cast<std::size_t>(
                    std::min<std::uint64_t>(at < stored ? stored - at : length - at, kCopyChunk));
                if (at < stored) {
                    if (in->readInto({buffer.data(), take}) != take)
                        return RepairResult::ReadFailed;
                } else {
                    std::fill_n(buffer.begin(), take, std::uint8_t{0});
                }
                if (out->writeFrom({buffer.data(), take}) != take) return RepairResult::WriteFailed;
                progress.bytesDone += take;
                md5.update({buffer.data(), take});
                at += take;
            }
        } else {
            if (progress.stopped()) return RepairResult::Cancelled;
            const std::span<const std::uint8_t> bytes(
                solved.targets[targetOf.at(firstColumn_[i] + s)].get(),
                static_cast<std::size_t>(length));
            for (std::size_t at = 0; at < bytes.size(); at += kCopyChunk) {
                if (progress.stopped()) return RepairResult::Cancelled;
                const std::span<const std::uint8_t> part =
                    bytes.subspan(at, std::min(kCopyChunk, bytes.size() - at));
                if (out->writeFrom(part) != part.size()) return RepairResult::WriteFailed;
                progress.bytesDone += part.size();
            }
            md5.update(bytes);
        }
    }
    return md5.finish() == description.md5 ? RepairResult::Repaired : RepairResult::StillDamaged;
}

}  // namespace zarn::recovery
