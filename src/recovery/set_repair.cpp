/*
 * Checks the files a recovery set describes against what is on disk and works out which of their
 * slices are bad. loadSet() picks the recovery files by name and reads them, locateFiles() decides
 * which disk file stands for each described file, passFor() turns those places into a read plan,
 * and judge() compares the resulting hashes with the set. The steps hand their results on through
 * members that share one file index, so they must run in that order, as check() does. Slices are
 * numbered as columns running on across the files, and that numbering addresses both lost slices
 * and solving factors.
 */
#include "recovery/set_repair.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "recovery/gf16.h"
#include "recovery/recovery_files.h"
#include "recovery/volume_names.h"

namespace zarn::recovery {

namespace {

// The span, in bytes, that is compared with md5First16k; a shorter file is hashed over its whole
// length instead.
constexpr std::size_t kFirstPart = 16384;

std::unique_ptr<File> openToRead(RecoveryFiles& files, const std::string& path) {
    return files.openForReading(path);
}

// Hashes the first min(length, kFirstPart) bytes: 5000 for a 5000-byte file, 16384 for a
// 20000-byte one. On false, digest is left as it was, so callers must not use it.
bool firstPartHash(RecoveryFiles& files, const std::string& path, std::uint64_t length,
                   Md5Digest& digest) {
    std::unique_ptr<File> file = openToRead(files, path);
    if (!file) return false;
    std::vector<std::uint8_t> buffer(kFirstPart);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kFirstPart));
    // A short read has to fail: the rest of the buffer is still zero and would be hashed as if it
    // were file content.
    if (file->readInto({buffer.data(), want}) != want) return false;
    digest = md5Of({buffer.data(), want});
    return true;
}

}  // namespace

const char* fileStateText(FileState state) {
    switch (state) {
        case FileState::Intact:
            return "intact";
        case FileState::Renamed:
            return "renamed";
        case FileState::Damaged:
            return "damaged";
        case FileState::Missing:
            return "missing";
    }
    // Reached only for a value outside the enumerators, which a cast could produce.
    return "";
}

// Sorted, so the result does not depend on the order in which the folder is listed.
std::vector<std::string> recoveryFilesIn(RecoveryFiles& files, const std::string& folder,
                                         char separator, const std::string& base) {
    std::vector<std::string> paths;
    for (const FolderFile& entry : files.filesIn(folder)) {
        if (isRecoveryFileOf(entry.name, base)) paths.push_back(folder + separator + entry.name);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool recoveryFilesExist(RecoveryFiles& files, const std::string& folder, const std::string& base) {
    const std::vector<FolderFile> entries = files.filesIn(folder);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const FolderFile& entry) { return isRecoveryFileOf(entry.name, base); });
}

// The flags matter because all_of is true for an empty list: a check that ended before judge() has
// no files and would otherwise pass. A Renamed file also makes this false, although its contents
// are whole.
bool SetCheck::allIntact() const {
    return setFound && !cancelled && !outOfMemory &&
           std::all_of(files.begin(), files.end(),
                       [](const FileCheck& file) { return file.state == FileState::Intact; });
}

// The two lists are empty as well when coverage was not looked at. check() leaves it out only in
// cases where allIntact() is false, so that test keeps an unexamined set from counting as whole.
bool SetCheck::wholeSet() const {
    return allIntact() && uncovered.empty() && beyondCount.empty();
}

SetRepair::SetRepair(RecoveryFiles& files, std::string folder, char separator, std::string base,
                     SetShape shape)
    : files_(files),
      folder_(std::move(folder)),
      separator_(separator),
      base_(std::move(base)),
      shape_(std::move(shape)) {}

// Only the part after the folder is converted, so slashes in the folder itself stay. With folder
// "a/b", separator '\' and name "sub/x" the result is "a/b\sub\x".
std::string SetRepair::pathOf(const std::string& name) const {
    std::string path = folder_ + separator_ + name;
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(folder_.size()), path.end(), '/',
                 separator_);
    return path;
}

// False means there is no set to check, either because it is incomplete or because it is foreign.
// check_ is filled in before each exit, so the caller can return it as it stands.
bool SetRepair::loadSet() {
    std::vector<std::string> paths;
    const std::vector<FolderFile> folder = files_.filesIn(folder_);
    for (const FolderFile& entry : folder) {
        if (isRecoveryFileOf(entry.name, base_)) paths.push_back(pathOf(entry.name));
    }
    std::sort(paths.begin(), paths.end());
    set_ = readRecoverySet(files_, paths);
    // Starts from a fresh result, so nothing from an earlier run survives an early return.
    check_ = SetCheck{};
    check_.damagedRecoveryFiles = set_.damagedFiles;
    check_.creator = set_.creator;
    check_.recoverySlices = set_.recovery.size();
    check_.outOfMemory = set_.outOfMemory;
    if (!set_.complete) return false;
    // What a repair writes and what a check reads are the set's own files only, each as
    // long as the set lets it be.
    check_.foreignReason = foreignReason(set_, shape_, folder);
    if (!check_.foreignReason.empty()) return false;
    check_.setFound = true;
    // Gives each file the column of its first slice. Files of 3, 2 and 4 slices start at columns
    // 0, 3 and 5; a file without slices takes no column, and the next one starts at the same
    // number.
    firstColumn_.clear();
    std::size_t column = 0;
    for (const std::vector<SliceChecksum>& slices : set_.slices) {
        firstColumn_.push_back(column);
        column += slices.size();
    }
    return true;
}

// Turns the segment numbers from coverageOf() into names. The onDisk test is an exact comparison
// with the names in the listing passed in.
void SetRepair::noteCoverage(const std::vector<FolderFile>& folder) {
    check_.headerCount = shape_.headerCount;
    const Coverage coverage = coverageOf(set_, shape_);
    for (std::uint32_t number : coverage.uncovered) {
        SetCheck::Gap gap{segmentNameIn(shape_, number), false};
        gap.onDisk = std::any_of(folder.begin(), folder.end(),
                                 [&](const FolderFile& entry) { return entry.name == gap.name; });
        check_.uncovered.push_back(std::move(gap));
    }
    for (std::uint32_t number : coverage.beyondCount)
        check_.beyondCount.push_back(segmentNameIn(shape_, number));
}

// Settles a location for each file of the set in three steps: its own path first, then an exchange
// of places among the set's files, then a search of the folder for those still not found.
void SetRepair::locateFiles() {
    const std::size_t count = set_.files.size();
    locations_.assign(count, {});
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < count; ++i) {
        Location& location = locations_[i];
        location.path = pathOf(set_.files[i].name);
        if (std::unique_ptr<File> file = openToRead(files_, location.path)) {
            location.length = file->length();
            location.inPlace = true;
            location.found = true;
        } else {
            missing.push_back(i);
        }
    }
    // Needs every place filled in first, since it compares them with one another. It can find a
    // file that had no place and can also turn a found one into not found, so the missing list is
    // built anew afterwards.
    relocateForeignContents();
    missing.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!locations_[i].found) missing.push_back(i);
    }
    if (missing.empty()) return;
    // A file renamed after it was sent still has its length and its first 16 KiB, which is
    // how the common tools find it too; the pass then checks every slice of it. A file that
    // is in its own place is never taken for another: in a set of identical files (zeros,
    // repeated data) every one of them would match, and moving it would only lose it.
    // Nor is a file already taken for one of the set's files elsewhere.
    std::vector<FileIdentity> inPlace;
    for (const Location& location : locations_) {
        if (!location.found) continue;
        if (const std::optional<FileIdentity> identity = files_.identityOf(location.path)) {
            inPlace.push_back(*identity);
        }
    }
    // Compares by path and then by identity, as a path spelled another way would slip past the
    // first test. The path test reads locations_ live, so it also covers files claimed earlier in
    // the loop below.
    const auto isInPlace = [&](const std::string& path) {
        const bool named =
            std::any_of(locations_.begin(), locations_.end(),
                        [&](const Location& l) { return l.found && l.path == path; });
        if (named) return true;
        const std::optional<FileIdentity> identity = files_.identityOf(path);
        return identity && std::find(inPlace.begin(), inPlace.end(), *identity) != inPlace.end();
    };
    std::vector<bool> claimed(count, false);
    for (const FolderFile& entry : files_.filesIn(folder_)) {
        if (isRecoveryFileOf(entry.name, base_)) continue;
        const std::string path = pathOf(entry.name);
        const bool candidate = std::any_of(missing.begin(), missing.end(), [&](std::size_t i) {
            return !claimed[i] && set_.files[i].length == entry.length;
        });
        // Length is compared before anything is opened, so files that fit no missing entry cost no
        // read.
        if (!candidate || isInPlace(path)) continue;
        Md5Digest digest{};
        bool hashed = false;
        // The entry is hashed at most once, however many missing files share its length, and a
        // failed read gives it up. It serves one file only: of two identical missing files the
        // first unclaimed takes it, and a second copy in the folder can serve the other.
        for (std::size_t i : missing) {
            const FileDescription& file = set_.files[i];
            if (claimed[i] || file.length != entry.length) continue;
            if (!hashed && !firstPartHash(files_, path, entry.length, digest)) break;
            hashed = true;
            if (digest != file.md5First16k) continue;
            locations_[i] = {path, entry.length, false, true};
            claimed[i] = true;
            break;
        }
    }
}

void SetRepair::relocateForeignContents() {
    const std::size_t count = set_.files.size();
    // The first 16 KiB of the file in each file's place, read only where another file of
    // the set has that length and other first bytes: in a set of identical files nothing
    // can be told apart, and nothing is read.
    std::vector<std::optional<Md5Digest>> heads(count);
    std::vector<bool> headRead(count, false);
    // headRead is set before the read, so a file that cannot be read is tried once and keeps an
    // empty head. An empty head equals no digest, which makes holdsItsOwn() false for it.
    const auto headOf = [&](std::size_t i) -> const std::optional<Md5Digest>& {
        if (!headRead[i] && locations_[i].inPlace) {
            headRead[i] = true;
            Md5Digest digest{};
            if (firstPartHash(files_, locations_[i].path, locations_[i].length, digest)) {
                heads[i] = digest;
            }
        }
        return heads[i];
    };
    const auto holdsItsOwn = [&](std::size_t i) {
        return locations_[i].inPlace && locations_[i].length == set_.files[i].length &&
               headOf(i) == set_.files[i].md5First16k;
    };
    std::vector<std::optional<std::size_t>> foundIn(count);  // the place that holds file j
    std::vector<bool> taken(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (!locations_[i].inPlace) continue;
        const std::uint64_t length = locations_[i].length;
        // Whether the file in place i could be file j: the length on disk must be j's, and the set
        // must give the two different first bytes.
        const auto couldHold = [&](std::size_t j) {
            return j != i && set_.files[j].length == length &&
                   set_.files[j].md5First16k != set_.files[i].md5First16k;
        };
        bool any = false;
        for (std::size_t j = 0; j < count && !any; ++j)
            any = couldHold(j);
        // The order saves reads: without a candidate j nothing is opened, and holdsItsOwn()
        // compares lengths before it asks for the head.
        if (!any || holdsItsOwn(i) || !headOf(i)) continue;
        for (std::size_t j = 0; j < count; ++j) {
            if (taken[j] || !couldHold(j) || set_.files[j].md5First16k != *headOf(i)) continue;
            // A file that is already in its own place needs no other source. If B was copied over
            // A and B is still there, A stays in place and is later judged by its slices.
            if (holdsItsOwn(j)) continue;
            foundIn[j] = i;
            taken[j] = true;
            break;
        }
    }
    // Works on a copy because the places are still being read. With files 0 and 1 swapped, file 0
    // takes place 1 and file 1 takes place 0; written directly into locations_, the second step
    // would read what the first had just changed.
    std::vector<Location> relocated = locations_;
    for (std::size_t j = 0; j < count; ++j) {
        if (!foundIn[j]) continue;
        const Location& place = locations_[*foundIn[j]];
        relocated[j] = {place.path, place.length, false, true};
        // What lies in that place is the other file's, none of its own; unless its own
        // bytes are found elsewhere too, it is rebuilt.
        if (!foundIn[*foundIn[j]]) relocated[*foundIn[j]] = {place.path, 0, false, false};
    }
    locations_ = std::move(relocated);
}

// Lists the found files in set order, then one recovery slice per missing column. With no missing
// columns it is a plain read for hashes. Otherwise there must be at least as many recovery slices
// as missing columns, and inverse must be square and belong to the first of them in this same
// order.
SlicePass SetRepair::passFor(const std::vector<std::size_t>& missingColumns,
                             const std::vector<std::vector<std::uint16_t>>& inverse) const {
    SlicePass pass;
    pass.sliceSize = set_.sliceSize;
    const std::size_t inputColumns =
        firstColumn_.empty() ? 0 : firstColumn_.back() + set_.slices.back().size();
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        if (!locations_[i].found) continue;
        // Reads no further than the length the set gives. A 5000-byte file described as 4000 is
        // read for 4000 bytes, and judge() notices the length on its own.
        pass.sources.push_back({locations_[i].path, 0,
                                std::min(locations_[i].length, set_.files[i].length),
                                firstColumn_[i], true});
    }
    const std::size_t solved = missingColumns.size();
    if (solved == 0) return pass;
    for (std::size_t i = 0; i < solved; ++i) {
        const RecoveryData& data = set_.recovery[i];
        pass.sources.push_back({data.path, data.offset, set_.sliceSize, inputColumns + i, false});
    }
    // missing_j = sum_i inverse[j][i] * (recovery_i + sum over known k of c_k^e_i * slice_k)
    pass.factors.assign(solved, std::vector<std::uint16_t>(inputColumns + solved, 0));
    std::vector<bool> isMissing(inputColumns, false);
    for (std::size_t column : missingColumns)
        isMissing[column] = true;
    for (std::size_t column = 0; column < inputColumns; ++column) {
        // The factor stays 0, so the bad bytes of a damaged file that is read in the same pass add
        // nothing to the result.
        if (isMissing[column]) continue;
        const std::uint16_t constant = inputSliceConstant(column);
        for (std::size_t i = 0; i < solved; ++i) {
            const std::uint16_t power = gfPower(constant, set_.recovery[i].exponent);
            for (std::size_t j = 0; j < solved; ++j) {
                // Addition in this field is XOR, and so is subtraction, which is why no sign
                // appears. With one lost slice and a recovery exponent of 0, each power is 1 and
                // inverse is 1, so the lost slice is the recovery slice XORed with every known
                // slice.
                pass.factors[j][column] ^= gfMultiply(inverse[j][i], power);
            }
        }
    }
    for (std::size_t j = 0; j < solved; ++j) {
        for (std::size_t i = 0; i < solved; ++i)
            pass.factors[j][inputColumns + i] = inverse[j][i];
    }
    return pass;
}

// The result must come from a pass that passFor() built on the current locations_, because hashes
// are matched to files by position alone.
void SetRepair::judge(const PassResult& result) {
    const std::size_t count = set_.files.size();
    goodSlices_.assign(count, {});
    md5s_.assign(count, {});
    check_.files.assign(count, {});
    check_.missingSlices = 0;
    std::size_t source = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Location& location = locations_[i];
        FileCheck& file = check_.files[i];
        file.name = set_.files[i].name;
        file.slices = set_.slices[i].size();
        goodSlices_[i].assign(file.slices, false);
        if (location.found) {
            // Advances only for found files, just as passFor() adds a source only for those;
            // moving it for a missing file would shift the hashes of all later ones.
            const SourceHashes& hashes = result.hashes[source++];
            file.foundAt = location.path;
            // A slice the pass gave no hash for stays false and counts as bad. A file that was not
            // found therefore has all its slices bad.
            for (std::size_t s = 0; s < file.slices && s < hashes.slices.size(); ++s) {
                goodSlices_[i][s] = hashes.slices[s] == set_.slices[i][s];
            }
            md5s_[i] = hashes.md5;
        }
        file.badSlices = static_cast<std::size_t>(
            std::count(goodSlices_[i].begin(), goodSlices_[i].end(), false));
        check_.missingSlices += file.badSlices;
        // The slices alone do not settle it: a file with extra bytes at its end can have them all
        // good, and an empty file may have none to compare.
        const bool whole = location.found && location.length == set_.files[i].length &&
                           file.badSlices == 0 && md5s_[i] == set_.files[i].md5;
        // A partly matching file under another name counts as Missing, not Damaged, since nothing
        // stands in its own place. Its good slices and foundAt are kept all the same.
        if (!location.found || (!location.inPlace && !whole)) {
            file.state = FileState::Missing;
        } else if (!whole) {
            file.state = FileState::Damaged;
        } else {
            file.state = location.inPlace ? FileState::Intact : FileState::Renamed;
        }
    }
}

// Columns come out in ascending order. If the second file starts at column 3 and its slice 1 is
// bad, the entry is 4.
std::vector<std::size_t> SetRepair::badColumns() const {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < goodSlices_.size(); ++i) {
        for (std::size_t s = 0; s < goodSlices_[i].size(); ++s) {
            if (!goodSlices_[i][s]) columns.push_back(firstColumn_[i] + s);
        }
    }
    return columns;
}

SetCheck SetRepair::check(PassProgress& progress) {
    if (!loadSet()) return check_;
    locateFiles();
    const PassResult result = runSlicePass(files_, passFor({}, {}), progress);
    // A pass that stopped early holds a part of the hashes, or none.
    check_.cancelled = result.cancelled;
    check_.outOfMemory = result.outOfMemory;
    // Must come before judge(), which would take each hash that was not reached for a bad slice.
    if (check_.cancelled || check_.outOfMemory) return check_;
    judge(result);
    // A segment 1 that is not intact may have its count wrong: the set's extent is then
    // what the recovery files say, until a repair has rebuilt it.
    const bool firstIntact =
        std::none_of(check_.files.begin(), check_.files.end(), [&](const FileCheck& file) {
            return segmentNumberIn(shape_, file.name) == 1u && file.state != FileState::Intact;
        });
    if (firstIntact) noteCoverage(files_.filesIn(folder_));
    return check_;
}

}  // namespace zarn::recovery
