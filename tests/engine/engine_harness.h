#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/input_inspection.h"
#include "engine/job_context.h"
#include "engine/job_display.h"
#include "engine/segment_format.h"
#include "engine/worker.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn::testing {

// Whether a death test's child is a fork of the test, writing into the test's own
// folder, so that what it leaves on disk can be looked at afterwards. On Windows the
// child is a new start of the test program, with a folder of its own.
#ifdef _WIN32
inline constexpr bool kDeathTestChildSharesTheFolder = false;
#else
inline constexpr bool kDeathTestChildSharesTheFolder = true;
#endif

// A file's bytes, read in one go: byte-wise stream reading makes tests of a few MB slow.
inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!in || error) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A failing platform that also notes the job's phase each time data starts to move,
// which is right after the transfer loop has set it for a chunk.
class PhaseRecordingPlatform : public FailingPlatform {
public:
    using FailingPlatform::FailingPlatform;

    std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                           std::span<std::uint8_t> scratch) override {
        notePhase();
        return FailingPlatform::moveData(from, to, count, scratch);
    }
    std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                             std::uint64_t count, std::span<std::uint8_t> scratch) override {
        notePhase();
        return FailingPlatform::moveDataAt(from, fromAt, to, toAt, count, scratch);
    }
    // The phases noted so far; segments may move on several threads.
    std::vector<std::uint32_t> phasesSeen() const {
        const std::lock_guard lock(phasesMutex_);
        return phases_;
    }
    void forgetPhases() {
        const std::lock_guard lock(phasesMutex_);
        phases_.clear();
    }

    // Paths that stand for other files on disk: a file name longer than the file system
    // takes is given to the engine while a short one is used underneath.
    std::map<std::string, std::string> aliases;

    std::unique_ptr<File> openForReading(const std::string& path, Sharing sharing) override {
        return FailingPlatform::openForReading(onDisk(path), sharing);
    }
    std::unique_ptr<File> openForUpdate(const std::string& path) override {
        return FailingPlatform::openForUpdate(onDisk(path));
    }
    std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                     std::uint32_t attributes) override {
        return FailingPlatform::createFile(onDisk(path), access, attributes);
    }
    std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                        std::uint32_t attributes) override {
        return FailingPlatform::createNewFile(onDisk(path), access, attributes);
    }
    bool moveReplacing(const std::string& from, const std::string& to) override {
        return FailingPlatform::moveReplacing(onDisk(from), onDisk(to));
    }
    bool fileExists(const std::string& path) override {
        return FailingPlatform::fileExists(onDisk(path));
    }
    std::optional<std::uint32_t> attributesOf(const std::string& path) override {
        return FailingPlatform::attributesOf(onDisk(path));
    }
    std::optional<FileIdentity> identityOf(const std::string& path) override {
        return FailingPlatform::identityOf(onDisk(path));
    }

    const JobRecord* job = nullptr;

private:
    void notePhase() {
        if (job == nullptr) return;
        const std::lock_guard lock(phasesMutex_);
        phases_.push_back(job->phase.load());
    }

    mutable std::mutex phasesMutex_;
    std::vector<std::uint32_t> phases_;

    std::string onDisk(const std::string& path) const {
        const auto alias = aliases.find(path);
        return alias == aliases.end() ? path : alias->second;
    }
};

// A display that remembers what the worker showed on it. The worker runs on the test's
// thread, so nothing here is shared.
class RecordingJobDisplay final : public JobDisplay {
public:
    void showStatus(std::string_view text) override { statuses.emplace_back(text); }
    void showChecksum(std::uint32_t checksum) override { checksums.push_back(checksum); }

    std::vector<std::string> statuses;
    std::vector<std::uint32_t> checksums;
};

// Everything a worker runs against: real files in a fresh folder, a platform that fails
// on request, scripted answers and a display that remembers.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : EngineTest(makeSystemPlatform()) {}
    // With the files of another platform underneath, such as one that forces a way of
    // moving data.
    explicit EngineTest(std::unique_ptr<Platform> inner) : platform(std::move(inner)) {
        platform.job = &job;
        // Sizes that do not depend on the machine running the tests.
        settings.memoryMode = MemoryMode::Maximum;
        settings.useChecksum = 1;
    }

    // A source file of pseudo-random bytes.
    std::string makeSource(const std::string& name, std::size_t size, std::uint32_t seed = 1) {
        const std::string path = folder.file(name);
        writeBytes(path, patternBytes(size, seed));
        return path;
    }

    std::string outputFolder() const { return folder.file("out"); }

    // A name in a folder, written the way the engine writes paths.
    std::string pathIn(const std::string& folderPath, const std::string& name) const {
        return joinPath(folderPath, name, platform.pathSeparator());
    }

    void armSplit(const std::string& sourcePath, std::uint32_t segmentSizeKB) {
        job.inputPath = sourcePath;
        job.fileSize = std::filesystem::file_size(sourcePath);
        job.segmentSizeKB = segmentSizeKB;
        job.outputFolder = outputFolder();
        job.splitMode = true;
        job.setPhase(JobPhase::Armed);
    }

    // Fills the job record from segment 1 of a set through the input inspection, as a
    // batch run does, for a join into rebuiltFolder.
    void armJoin(const std::string& firstSegmentPath, const std::string& rebuiltFolder) {
        job.setPhase(JobPhase::Idle);
        job.inputReady = false;
        job.inputPath = firstSegmentPath;
        inspectInput(context, nullptr);
        ASSERT_TRUE(job.inputReady) << firstSegmentPath;
        ASSERT_FALSE(job.splitMode);
        job.outputFolder = rebuiltFolder;
        job.setPhase(JobPhase::Armed);
    }

    void run() { runJob(context, &display); }

    // Splits a source and joins the set back into a folder of its own; the rebuilt
    // file's path.
    std::string splitAndJoin(const std::string& sourcePath, std::uint32_t segmentSizeKB,
                             const std::string& key = {}) {
        armSplit(sourcePath, segmentSizeKB);
        job.encrypt = !key.empty();
        job.keyText = key;
        run();
        EXPECT_EQ(job.phase.load(), 200u);
        const std::string prefix = job.segmentPrefix;
        armJoin(segmentOf(prefix, 1), folder.file("rebuilt"));
        job.encrypt = !key.empty();
        job.keyText = key;
        run();
        EXPECT_EQ(job.phase.load(), 200u);
        return job.inputPath;
    }

    std::string segmentOf(const std::string& prefix, std::uint32_t number) const {
        return pathIn(outputFolder(), segmentFileName(prefix, number));
    }

    TempFolder folder;
    PhaseRecordingPlatform platform;
    ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    JobContext context{platform, notices, notice, job, settings, options};
    RecordingJobDisplay display;
};

inline std::vector<std::uint8_t> concatenated(const std::vector<std::vector<std::uint8_t>>& parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                       std::size_t count = std::string::npos) {
    const std::size_t end = count == std::string::npos ? bytes.size() : from + count;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace zarn::testing
