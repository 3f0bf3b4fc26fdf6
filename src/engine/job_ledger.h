#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"

namespace zarn {

// What taking back a job's files came to.
struct TakenBack {
    // Files of the run removed (those the job had already removed on its way count too).
    std::size_t filesRemoved = 0;
    // Of those, the ones that had replaced an older file of the same name, which is gone.
    std::size_t olderReplaced = 0;
    std::size_t foldersRemoved = 0;
    // Files of the run that could not be removed.
    std::vector<std::string> filesLeft;
};

// The files and folders one run of a job made, in the order it made them, so that a job
// that does not finish can take them back. Written by every thread of the job.
class JobLedger {
public:
    void noteFileMade(const std::string& path, bool replacedOlder);
    void noteFolderMade(const std::string& path);
    // The job removed a file itself (a temporary file, a partial file given up).
    void noteFileRemoved(const std::string& path);
    // A file of the run took another name, replacing (or not) an older file there.
    void noteFileRenamed(const std::string& from, const std::string& to, bool replacedOlder);
    // Whether path is a file this run made and still has.
    [[nodiscard]] bool holdsFile(const std::string& path) const;

    // Removes what the run made and still has, the newest first: its files, then its
    // folders where they are empty. The ledger is empty afterwards.
    [[nodiscard]] TakenBack takeBack(Platform& platform);

private:
    struct Entry {
        std::string path;
        bool folder = false;
        bool replacedOlder = false;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t removedByJob_ = 0;
    std::size_t replacedAndRemoved_ = 0;
};

// The platform a job works through: it notes in the ledger every file and folder the job
// makes, renames and removes, and takes them back before a failure ends the process.
class LedgerPlatform final : public ForwardingPlatform {
public:
    LedgerPlatform(Platform& inner, JobLedger& ledger)
        : ForwardingPlatform(inner), ledger_(ledger) {}

    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    [[noreturn]] void endProcess(ExitReason reason) override;

private:
    JobLedger& ledger_;
};

// The words for what a job that did not finish took back, for the line that reports its
// end: "the segments written so far were removed; 1 older segment had been replaced".
// A split's files are its segments; a join's the partial file. Files that could not be
// removed are named.
[[nodiscard]] std::string takenBackText(const TakenBack& taken, bool split);

}  // namespace zarn
