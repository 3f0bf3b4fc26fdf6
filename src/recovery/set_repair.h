#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recovery/recovery_files.h"
#include "recovery/recovery_set.h"
#include "recovery/set_admission.h"
#include "recovery/slice_pass.h"

namespace zarn::recovery {

enum class FileState {
    Intact,
    Renamed,  // intact, found under another name in the folder
    Damaged,
    Missing,
};

struct FileCheck {
    std::string name;  // as the set names it
    FileState state = FileState::Missing;
    std::string foundAt;  // the path the file was read from, if any
    std::size_t slices = 0;
    std::size_t badSlices = 0;
    bool repaired = false;
};

struct SetCheck {
    // A Main packet and every file's description and checksums were found.
    bool setFound = false;
    std::vector<FileCheck> files;
    std::size_t missingSlices = 0;
    std::size_t recoverySlices = 0;
    std::vector<std::string> damagedRecoveryFiles;
    std::string creator;
    // The read stopped before its end (asked to, or without memory for it): what it saw
    // tells nothing of the segments, and none of them counts as intact.
    bool cancelled = false;
    bool outOfMemory = false;
    // Why the recovery files were ignored as a whole (see foreignReason); setFound is then
    // false.
    std::string foreignReason;
    // Filled by check() where segment 1's header could be read and the recovery files do
    // not call segment 1 damaged: the set's segments up to the header's count that the
    // recovery files do not describe (with whether each is in the folder), and the ones
    // they describe past that count.
    struct Gap {
        std::string name;
        bool onDisk = false;
    };
    std::uint32_t headerCount = 0;
    std::vector<Gap> uncovered;
    std::vector<std::string> beyondCount;

    // Every file the recovery files describe is intact.
    [[nodiscard]] bool allIntact() const;
    // That, and they describe exactly the segments the set's header counts.
    [[nodiscard]] bool wholeSet() const;
    [[nodiscard]] bool repairable() const { return missingSlices <= recoverySlices; }
};

enum class RepairResult {
    NothingToDo,
    Repaired,
    NoRecoverySet,
    NotEnoughRecovery,
    Unsolvable,
    Declined,
    ReadFailed,
    WriteFailed,
    StillDamaged,
    OutOfMemory,
    Cancelled,
    // Solving for the lost slices would cost out of all proportion to the set's bytes.
    TooMuchWork,
};

// Asked before a damaged file is replaced; keptAs is the name the damaged file moves to.
using ReplaceQuestion = std::function<bool(const std::string& path, const std::string& keptAs)>;

// The recovery files "base.par2" and "base.*.par2" in a folder and the files they protect.
class SetRepair {
public:
    // Only recovery files that fit the set's shape are used; any other is foreign.
    SetRepair(RecoveryFiles& files, std::string folder, char separator, std::string base,
              SetShape shape);

    // Reads the recovery files and every protected file, and tells the state of each.
    [[nodiscard]] SetCheck check(PassProgress& progress);
    // The same check, then rebuilds what is missing or damaged and puts renamed files back
    // under their names. Each rebuilt file is written under a temporary name beside its
    // own and takes its name only once every one of them is whole: a stop (or a failure)
    // while they are written leaves the folder as it was. The progress counts the bytes
    // written as well as those read, and its total holds, before the first byte is read,
    // all the work that what is missing makes certain; damage that only the reading shows
    // changes it once (see plannedBeyondFirstPass).
    [[nodiscard]] RepairResult repair(PassProgress& progress, const ReplaceQuestion& replace);
    // The outcome of the last check or repair.
    [[nodiscard]] const SetCheck& lastCheck() const { return check_; }
    // After a repair that gave WriteFailed: the segment that could not be written (by its
    // own name) and the system's error number, noted on the thread that wrote it.
    struct WriteFailure {
        std::string path;
        int systemError = 0;
    };
    [[nodiscard]] const WriteFailure& lastWriteFailure() const { return writeFailure_; }

private:
    struct Location {
        std::string path;
        std::uint64_t length = 0;
        bool inPlace = false;
        bool found = false;
    };

    bool loadSet();
    void noteCoverage(const std::vector<FolderFile>& folder);
    void locateFiles();
    // Takes a file found in the place of another file of the set, whose length and first
    // 16 KiB it has, for that other file (two files swapped, or one copied over another).
    void relocateForeignContents();
    [[nodiscard]] SlicePass passFor(const std::vector<std::size_t>& missingColumns,
                                    const std::vector<std::vector<std::uint16_t>>& inverse) const;
    void judge(const PassResult& result);
    [[nodiscard]] std::vector<std::size_t> badColumns() const;
    // The bytes the progress plans beyond the first pass before anything is read: the
    // files already known to be rebuilt, and a second pass where one is certain or where
    // nothing is known yet (a check that finds damage then has room left on the bar).
    [[nodiscard]] std::uint64_t plannedBeyondFirstPass() const;
    // The bytes of the files the last judgement found missing or damaged.
    [[nodiscard]] std::uint64_t rebuiltBytes() const;
    [[nodiscard]] RepairResult rebuild(const PassResult& solved,
                                       const std::vector<std::size_t>& missing,
                                       const ReplaceQuestion& replace, PassProgress& progress);
    // Writes the rebuilt file i under path; Repaired when it is whole and matches its
    // checksum, StillDamaged when it does not.
    [[nodiscard]] RepairResult writeRebuilt(std::size_t i, const std::string& path,
                                            const PassResult& solved,
                                            const std::map<std::size_t, std::size_t>& targetOf,
                                            PassProgress& progress);
    [[nodiscard]] std::string pathOf(const std::string& name) const;

    RecoveryFiles& files_;
    WriteFailure writeFailure_;
    std::string folder_;
    char separator_;
    std::string base_;
    SetShape shape_;
    RecoverySet set_;
    std::vector<Location> locations_;
    std::vector<std::size_t> firstColumn_;
    std::vector<std::vector<bool>> goodSlices_;
    std::vector<Md5Digest> md5s_;
    SetCheck check_;
};

[[nodiscard]] const char* fileStateText(FileState state);

// The recovery files of base in the folder, as paths.
[[nodiscard]] std::vector<std::string> recoveryFilesIn(RecoveryFiles& files,
                                                       const std::string& folder, char separator,
                                                       const std::string& base);
// Whether the folder holds any recovery file of base.
[[nodiscard]] bool recoveryFilesExist(RecoveryFiles& files, const std::string& folder,
                                      const std::string& base);

}  // namespace zarn::recovery
