#include "engine/split_worker.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/checksum.h"
#include "engine/integrity_check.h"
#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_copier.h"
#include "engine/segment_format.h"
#include "engine/set_recovery.h"
#include "engine/split_plan.h"
#include "engine/split_segments.h"
#include "engine/whole_file_hash.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

std::string afterLastSeparator(const std::string& path, char separator) {
    const std::size_t at = path.rfind(separator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The passes over the whole source: those that ran first, and those that run alongside
// the segments until their results go into segment 1.
struct SourceSums {
    std::unique_ptr<BackgroundFileHash> hash;
    std::unique_ptr<BackgroundChecksum> checksum;
    std::optional<IntegrityRecord> recordFirst;
};

SourceSums startSourceSums(JobContext& context, JobDisplay* display, const SplitPlan& plan) {
    JobRecord& job = context.job;
    SourceSums sums;
    if (plan.integrityRecord == SourcePass::Alongside) {
        sums.hash = std::make_unique<BackgroundFileHash>(context.platform, job.inputPath);
    }
    job.checksum = 0;
    if (plan.checksum != SourcePass::None) showStatus(display, "Checking CRC");
    if (plan.checksum == SourcePass::First) {
        job.checksum = computeChecksum(context, job.inputPath);
        if (display != nullptr) display->showChecksum(job.checksum);
    } else if (plan.checksum == SourcePass::Alongside) {
        sums.checksum = std::make_unique<BackgroundChecksum>(context, job.inputPath);
    }
    if (plan.integrityRecord == SourcePass::First) {
        const std::optional<WholeFileDigest> digest =
            hashFile(context.platform, job.inputPath, transferBuffer(job));
        // A source that cannot be read whole cannot be split either.
        if (!digest) reportWriteError(context, failureLine(context.platform, job.inputPath));
        sums.recordFirst = integrityRecordOf(job, *digest);
    }
    return sums;
}

// The source, open for the segments' reads; a source that cannot be opened ends the
// job with its notice.
std::unique_ptr<File> openSource(JobContext& context) {
    clearSystemError();
    std::unique_ptr<File> source =
        context.platform.openForReading(context.job.inputPath, Sharing::OthersMayRead);
    if (!source) reportWriteError(context, failureLine(context.platform, context.job.inputPath));
    return source;
}

// The run of a split whose source is open and named.
TransferRun splitRun(JobContext& context, JobDisplay* display) {
    const JobRecord& job = context.job;
    Platform& platform = context.platform;
    return {
        .context = context,
        .display = display,
        .segmentCount = job.segmentCount,
        .segmentPathBase = joinPath(job.outputFolder, job.segmentPrefix, platform.pathSeparator()),
        .sourceIdentity = platform.identityOf(job.inputPath),
        .wholeFilePath = job.inputPath};
}

// Writes the rebuild script of a BatchFile set. False when the job was refused.
bool writeRebuildScript(JobContext& context, TransferRun& run) {
    JobRecord& job = context.job;
    const std::string path =
        joinPath(job.outputFolder, kRebuildScriptName, context.platform.pathSeparator());
    if (namesFile(context.platform, path, run.sourceIdentity)) {
        refuseJob(context, kOverSourceText);
        return false;
    }
    const std::string script = rebuildScript(job.segmentPrefix, job.segmentCount, job.sourceName);
    clearSystemError();
    const std::unique_ptr<File> file =
        context.platform.createFile(path, CreateAccess::Write, kAttributeNormal);
    if (!file) reportWriteError(context, failureLine(context.platform, path));
    // A script cut short would leave a set nobody can rebuild while the job reports
    // success, so its writes are checked like the data's, and it goes if they fail.
    context.platform.noteUnfinishedFile(path);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(script.data()),
                                              script.size());
    if (file->writeFrom(bytes) != bytes.size()) {
        reportWriteError(context, failureLine(context.platform, path));
    }
    context.platform.noteUnfinishedFile({});
    return true;
}

// Segment 1 of a Program set, created with its header before the cutting begins.
struct FirstSegment {
    std::unique_ptr<File> file;
    std::array<std::uint8_t, kSegmentHeaderSize> headerBytes{};
};

// Creates segment 1 and writes its header, with the integrity record when one is given,
// into headerBytes as well. False when the job was abandoned or refused.
bool startFirstSegment(JobContext& context, TransferRun& run, File& source,
                       const std::optional<IntegrityRecord>& record, FirstSegment& first) {
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, 1);
    if (!mayCreate(context, path, run.sourceIdentity)) return false;
    run.segmentFilePath = path;
    clearSystemError();
    first.file = context.platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (!first.file) reportWriteError(context, failureLine(context.platform, path));
    context.platform.noteUnfinishedFile(path);

    job.times = source.times();
    SegmentHeader header = makeSegmentHeader();
    header.segmentCount = job.segmentCount;
    header.descriptionFlag = static_cast<std::uint16_t>(context.settings.useDescription);
    header.description = job.description;
    header.sourceName = job.sourceName;
    header.fileSize = job.fileSize;
    header.checksum = job.checksum;
    header.times = job.times;
    header.fileAttributes = static_cast<std::uint16_t>(job.fileAttributes);
    first.headerBytes = encodeSegmentHeader(header);
    if (record) (void)encodeIntegrityRecord(*record, first.headerBytes);
    if (first.file->writeFrom(first.headerBytes) != first.headerBytes.size()) {
        reportWriteError(context, failureLine(context.platform, path));
    }
    return true;
}

// Creates what comes before the segments: the script of a BatchFile set, segment 1 with
// its header of a Program set. False when the job was refused or abandoned.
bool startSet(JobContext& context, TransferRun& run, const SplitPlan& plan, File& source,
              const SourceSums& sums, FirstSegment& first) {
    if (plan.batchFile) {
        context.job.dataOffset = kBatchSegmentDataOffset;
        return writeRebuildScript(context, run);
    }
    context.job.dataOffset = kFirstSegmentDataOffset;
    return startFirstSegment(context, run, source, sums.recordFirst, first);
}

// Puts what ran alongside the segments into segment 1, kept open for it until now.
void finishFirstSegment(JobContext& context, JobDisplay* display, const TransferRun& run,
                        SourceSums& sums, FirstSegment& first, File* kept) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;
    const std::string path = segmentPath(run.segmentPathBase, 1);
    if (sums.checksum) {
        job.checksum = sums.checksum->wait();
        if (display != nullptr) display->showChecksum(job.checksum);
        std::array<std::uint8_t, 4> sum{};
        for (std::size_t at = 0; at < sum.size(); ++at) {
            sum[at] = static_cast<std::uint8_t>(job.checksum >> (8 * at));
        }
        std::copy(sum.begin(), sum.end(), first.headerBytes.begin() + kHeaderChecksumAt);
        clearSystemError();
        if (kept == nullptr || kept->writeAt(kHeaderChecksumAt, sum) != sum.size()) {
            reportWriteError(context, failureLine(platform, path));
        }
    }
    if (sums.hash) {
        const std::optional<WholeFileDigest> digest = sums.hash->wait();
        clearSystemError();
        if (!digest || kept == nullptr ||
            !writeIntegrityRecord(*kept, first.headerBytes, integrityRecordOf(job, *digest))) {
            reportWriteError(context, failureLine(platform, digest ? path : job.inputPath));
        }
    }
}

}  // namespace

void runSplit(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    const std::string sourceName =
        afterLastSeparator(job.inputPath, context.platform.pathSeparator());
    const std::optional<SplitPlan> plan = planSplit(
        {job.fileSize, job.segmentSizeKB, job.promptPerSegment, sourceName}, context.settings);
    if (!plan) {
        refuseJob(context, kTooLargeText);
        return;
    }
    job.segmentSizeKB = plan->segmentSizeKB;
    if (plan->askWithoutVolumes) {
        askSplitWithoutVolumes(context);
        if (isAbandoned(job)) return;
    }
    job.segmentCount = plan->segmentCount;
    job.progress.segmentCount.store(job.segmentCount);
    job.progress.bytesTotal.store(job.fileSize);
    prepareBufferAndKey(context, plan->bufferSizeKB);
    SourceSums sums = startSourceSums(context, display, *plan);
    job.fileAttributes = context.platform.attributesOf(job.inputPath).value_or(0);

    std::unique_ptr<File> source = openSource(context);
    job.sourceName = sourceName;
    job.segmentPrefix = segmentPrefixFor(job.sourceName);
    TransferRun run = splitRun(context, display);
    FirstSegment first;
    if (!startSet(context, run, *plan, *source, sums, first)) return;
    std::unique_ptr<SetRecoveryWriter> volumes;
    if (plan->volumes) {
        volumes = std::make_unique<SetRecoveryWriter>(context, display, plan->volumeSliceBytes);
        if (isAbandoned(job)) return;
    }

    job.percentPerSegment = percentPerSegment(job.segmentCount);
    // The segments are hashed for the volumes as soon as each is closed, in whatever
    // order the threads finish them, while the rest are still moving.
    std::shared_ptr<File> kept;
    SegmentClosed closed;
    if (volumes) closed = [writer = volumes.get()](std::uint32_t n) { writer->segmentComplete(n); };
    splitIntoSegments(
        run, *source, std::move(first.file),
        {plan->segmentBytes, plan->bufferSizeKB, plan->keepsFirstOpen() ? &kept : nullptr}, closed,
        volumes ? volumes->feed() : nullptr);
    if (isAbandoned(job)) return;
    source.reset();
    finishFirstSegment(context, display, run, sums, first, kept.get());
    // Segment 1, closed now for good, is the one the volumes' finish reads: it alone is
    // left when they can be written, and the writer works on it knowing that.
    kept.reset();
    if (volumes) volumes->finish();
    releaseWorkBuffer(job);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
