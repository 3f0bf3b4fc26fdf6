/*
 * Keeps a locked list of the files and folders a job makes, so that an unfinished job can undo
 * them. LedgerPlatform forwards each call to the inner platform first and notes it in the list
 * only once that call has succeeded. A file that goes again before the end leaves the list but
 * stays in two counters, and takeBack starts its totals from these. takeBack then empties the
 * list, deletes what it held from the newest entry back, and returns totals that takenBackText
 * turns into words.
 */
#include "engine/job_ledger.h"

#include <algorithm>

namespace zarn {

void JobLedger::noteFileMade(const std::string& path, bool replacedOlder) {
    const std::lock_guard lock(mutex_);
    // A file made again under the same name (a retried segment) is one file still; it had
    // replaced an older one if either making did.
    for (Entry& entry : entries_) {
        if (!entry.folder && entry.path == path) {
            // The flag is only ever raised: a segment that first replaced an older file and is
            // then made again with false still counts as having replaced one.
            entry.replacedOlder = entry.replacedOlder || replacedOlder;
            return;
        }
    }
    entries_.push_back({path, false, replacedOlder});
}

void JobLedger::noteFolderMade(const std::string& path) {
    const std::lock_guard lock(mutex_);
    entries_.push_back({path, true, false});
}

void JobLedger::noteFileRemoved(const std::string& path) {
    const std::lock_guard lock(mutex_);
    const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return !entry.folder && entry.path == path;
    });
    // A path the run did not make, or no longer has, changes neither the list nor the counters.
    if (at == entries_.end()) return;
    ++removedByJob_;
    if (at->replacedOlder) ++replacedAndRemoved_;
    entries_.erase(at);
}

void JobLedger::noteFileRenamed(const std::string& from, const std::string& to,
                                bool replacedOlder) {
    const std::lock_guard lock(mutex_);
    const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return !entry.folder && entry.path == from;
    });
    if (at == entries_.end()) return;
    at->path = to;
    at->replacedOlder = at->replacedOlder || replacedOlder;
}

bool JobLedger::holdsFile(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return !entry.folder && entry.path == path; });
}

TakenBack JobLedger::takeBack(Platform& platform) {
    std::vector<Entry> entries;
    TakenBack taken;
    {
        const std::lock_guard lock(mutex_);
        // Taking the entries out under the lock lets the deleting run without it. That matters
        // when platform is the LedgerPlatform itself: its removeFile calls noteFileRemoved, which
        // locks the same non-recursive mutex and would deadlock. It also finds no entry by then,
        // so no file is counted twice.
        entries.swap(entries_);
        // With three files made and one already removed by the job, this starts at 1 and the loop
        // below brings it to 3.
        taken.filesRemoved = removedByJob_;
        taken.olderReplaced = replacedAndRemoved_;
        removedByJob_ = 0;
        replacedAndRemoved_ = 0;
    }
    // Newest first, so that a folder comes after everything made in it.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->folder) {
            // A folder that holds anything else stays: it is no longer only the job's.
            if (platform.removeEmptyFolder(entry->path)) ++taken.foldersRemoved;
            continue;
        }
        // A file already gone (someone else took it away) is as good as removed.
        if (platform.removeFile(entry->path) || !platform.fileExists(entry->path)) {
            ++taken.filesRemoved;
            if (entry->replacedOlder) ++taken.olderReplaced;
        } else {
            taken.filesLeft.push_back(entry->path);
        }
    }
    // The loop met the files newest first; turning the list round names them in the order they
    // were made.
    std::reverse(taken.filesLeft.begin(), taken.filesLeft.end());
    return taken;
}

std::unique_ptr<File> LedgerPlatform::createFile(const std::string& path, CreateAccess access,
                                                 std::uint32_t attributes) {
    // Asked before the creation, since afterwards a file is there either way.
    const bool older = ForwardingPlatform::fileExists(path);
    std::unique_ptr<File> file = ForwardingPlatform::createFile(path, access, attributes);
    // A file the run itself made earlier is not an older one, so holdsFile is asked before this
    // making is noted.
    if (file) ledger_.noteFileMade(path, older && !ledger_.holdsFile(path));
    return file;
}

std::unique_ptr<File> LedgerPlatform::createNewFile(const std::string& path, CreateAccess access,
                                                    std::uint32_t attributes) {
    std::unique_ptr<File> file = ForwardingPlatform::createNewFile(path, access, attributes);
    if (file) ledger_.noteFileMade(path, false);
    return file;
}

bool LedgerPlatform::createFolder(const std::string& path) {
    if (!ForwardingPlatform::createFolder(path)) return false;
    ledger_.noteFolderMade(path);
    return true;
}

bool LedgerPlatform::removeFile(const std::string& path) {
    if (!ForwardingPlatform::removeFile(path)) return false;
    ledger_.noteFileRemoved(path);
    return true;
}

bool LedgerPlatform::moveReplacing(const std::string& from, const std::string& to) {
    // Both questions must come before the move, which changes what stands at the target.
    const bool older = ForwardingPlatform::fileExists(to) && !ledger_.holdsFile(to);
    if (!ForwardingPlatform::moveReplacing(from, to)) return false;
    // What the moved file replaced is no longer there to be taken back either.
    if (ledger_.holdsFile(to) && from != to) ledger_.noteFileRemoved(to);
    // Comes after the target's own entry is dropped, so that one path never has two file entries.
    // If that entry had replaced an older file, the counter already holds it and older is false
    // here, so it counts once.
    ledger_.noteFileRenamed(from, to, older);
    return true;
}

bool LedgerPlatform::replaceFileContents(const std::string& path,
                                         std::span<const std::uint8_t> bytes) {
    const bool older = ForwardingPlatform::fileExists(path);
    if (!ForwardingPlatform::replaceFileContents(path, bytes)) return false;
    ledger_.noteFileMade(path, older && !ledger_.holdsFile(path));
    return true;
}

// Passing itself to takeBack sends the removals through the overrides above. The totals are
// dropped, and a finished job's files stay.
void LedgerPlatform::endProcess(ExitReason reason) {
    // A failure that ends the process mid-job ends the job too: what it made goes first.
    if (reason != ExitReason::Finished) (void)ledger_.takeBack(*this);
    ForwardingPlatform::endProcess(reason);
}

std::string takenBackText(const TakenBack& taken, bool split) {
    std::string text;
    if (split) {
        text = taken.filesRemoved > 0 ? "the segments written so far were removed"
                                      : "no segment had been written";
        if (taken.olderReplaced == 1) text += "; 1 older segment had been replaced";
        if (taken.olderReplaced > 1) {
            text +=
                "; " + std::to_string(taken.olderReplaced) + " older segments had been replaced";
        }
    } else {
        text = taken.filesRemoved > 0 ? "the partial file was removed" : "nothing had been written";
    }
    // Two files left, a and b, give "; these files could not be removed: a, b".
    if (!taken.filesLeft.empty()) {
        text += taken.filesLeft.size() == 1 ? "; this file could not be removed: "
                                            : "; these files could not be removed: ";
        for (std::size_t i = 0; i < taken.filesLeft.size(); ++i) {
            if (i > 0) text += ", ";
            text += taken.filesLeft[i];
        }
    }
    return text;
}

}  // namespace zarn
