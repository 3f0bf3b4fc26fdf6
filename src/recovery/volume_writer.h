#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recovery/lane_feed.h"
#include "recovery/recovery_files.h"
#include "recovery/slice_pass.h"

namespace zarn::recovery {

// Recovery files for a group of files that lie in one folder.
struct VolumeRequest {
    std::string folder;  // without a trailing separator
    char separator = '/';
    std::vector<std::string> names;  // the files, by their names inside the folder
    std::uint64_t sliceSize = 0;     // a multiple of 4
    // Volumes of recovery slices, each as many slices as one input file has; 0 writes only
    // base.par2.
    std::uint32_t volumes = 0;
    std::uint32_t slicesPerVolume = 1;
    // Slices in each recovery file, where they are not one volume a file (0).
    std::uint32_t slicesPerFile = 0;
    std::string base;  // name of the recovery files before ".par2"
    std::string creator;
};

enum class VolumeResult {
    Written,
    BadSliceSize,
    EmptyFile,
    TooManySlices,
    ReadFailed,
    WriteFailed,
    OutOfMemory,
    Cancelled,
};

// Which recovery file could not be written (WriteFailed), and the system's error number
// for it (0 when it gave none), noted on the thread that wrote it.
struct VolumeFailure {
    std::string path;
    int systemError = 0;
};

// Each recovery file is written under a temporary name beside its own (".NAME.partial")
// and given its name only once it is whole, so that no recovery file is ever cut short
// under its final name; a file that cannot be written leaves nothing.
[[nodiscard]] VolumeResult writeRecoveryFiles(RecoveryFiles& files, const VolumeRequest& request,
                                              PassProgress& progress,
                                              VolumeFailure* failure = nullptr);

// The same recovery files for files that are written one after another, as a split writes
// its segments: each is hashed as soon as it is complete, on threads of their own, while
// the next is written. expectedLength is the length of one file, for the progress.
class VolumeBuilder {
public:
    VolumeBuilder(RecoveryFiles& files, VolumeRequest request, PassProgress& progress,
                  std::uint64_t expectedLength);
    ~VolumeBuilder();
    VolumeBuilder(const VolumeBuilder&) = delete;
    VolumeBuilder& operator=(const VolumeBuilder&) = delete;

    // Where the writers of the files may hash them as they write them (null when the
    // request is unusable). A file fed whole there is not read again; any other is read
    // once it is complete.
    [[nodiscard]] LaneFeed* feed() { return feed_.get(); }
    // The file of that index in request.names is complete and will not change.
    void fileComplete(std::size_t index);
    // Waits for the hashes (taking every file not named yet as complete) and writes the
    // recovery files, as writeRecoveryFiles does.
    [[nodiscard]] VolumeResult finish();
    // After finish() gave WriteFailed: the file and the system's reason.
    [[nodiscard]] const VolumeFailure& failure() const { return failure_; }

private:
    // The files neither named complete nor fed whole.
    [[nodiscard]] std::vector<std::size_t> filesLeft() const;

    RecoveryFiles& files_;
    VolumeRequest request_;
    PassProgress& progress_;
    std::uint64_t expectedLength_ = 0;
    mutable std::mutex completeLock_;
    std::vector<bool> complete_;
    std::unique_ptr<BackgroundSlicePass> background_;
    std::unique_ptr<LaneFeed> feed_;
    // The one recovery slice, summed by the feed and the pass together.
    std::shared_ptr<SliceSums> sums_;
    bool outOfMemory_ = false;
    VolumeFailure failure_;
};

// The paths writeRecoveryFiles writes, so a caller can ask before replacing any.
[[nodiscard]] std::vector<std::string> recoveryFilePaths(const VolumeRequest& request);

// The most bytes a recovery file of the request with that many recovery slices takes, with
// every input file counted at slicesPerVolume slices (none has more).
[[nodiscard]] std::uint64_t recoveryFileLength(const VolumeRequest& request,
                                               std::uint32_t recoverySlices);

}  // namespace zarn::recovery
