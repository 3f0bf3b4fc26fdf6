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
#include "engine/split_segments.h"
#include "engine/whole_file_hash.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "planning/segment_count.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

std::string afterLastSeparator(const std::string& path, char separator) {
    const std::size_t at = path.rfind(separator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Writes the rebuild script of a BatchFile set. False when the job was refused.
bool writeRebuildScript(JobContext& context, const std::optional<FileIdentity>& sourceIdentity) {
    JobRecord& job = context.job;
    const std::string path =
        joinPath(job.outputFolder, kRebuildScriptName, context.platform.pathSeparator());
    if (namesFile(context.platform, path, sourceIdentity)) {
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

// Creates segment 1 of a Program set and writes its header, with the integrity record
// when one is given, into headerBytes as well. False when the job was abandoned or
// refused.
bool startFirstSegment(JobContext& context, TransferRun& run, File& source,
                       const std::optional<IntegrityRecord>& record, std::unique_ptr<File>& segment,
                       std::array<std::uint8_t, kSegmentHeaderSize>& headerBytes) {
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, 1);
    if (!mayCreate(context, path, run.sourceIdentity)) return false;
    run.segmentFilePath = path;
    clearSystemError();
    segment = context.platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (!segment) reportWriteError(context, failureLine(context.platform, path));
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
    headerBytes = encodeSegmentHeader(header);
    if (record) (void)encodeIntegrityRecord(*record, headerBytes);
    if (segment->writeFrom(headerBytes) != headerBytes.size()) {
        reportWriteError(context, failureLine(context.platform, path));
    }
    return true;
}

}  // namespace

void runSplit(JobContext& context, JobDisplay* display) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;

    // A set cannot number more segments than four digits allow, and dropping the data
    // past the last one would lose it: the size grows instead.
    const std::optional<std::uint32_t> fitting =
        fittingSegmentSizeKB(job.fileSize, job.segmentSizeKB);
    if (!fitting) {
        refuseJob(context, kTooLargeText);
        return;
    }
    job.segmentSizeKB = *fitting;
    // Asked before anything is written, so that a user who wants the volumes can split to
    // a folder instead and copy the set and its volumes to the media afterwards.
    if (job.promptPerSegment && context.settings.recoveryVolumes != 0) {
        askSplitWithoutVolumes(context);
        if (isAbandoned(job)) return;
    }
    const std::uint64_t segmentBytes = std::uint64_t{job.segmentSizeKB} * 1024;
    job.segmentCount = static_cast<std::uint32_t>(segmentsFor(job.fileSize, job.segmentSizeKB));
    job.progress.segmentCount.store(job.segmentCount);
    job.progress.bytesTotal.store(job.fileSize);

    const bool batchFile = context.settings.rebuildMethod == RebuildMethod::BatchFile;
    // A reader knows a set's segment size only from the length of segment 1, which for a
    // set of one segment is not the size asked for. Buffer, checksum and scrambling then
    // use the size the reader will find, so the set joins back exactly.
    const std::uint64_t headerLength = batchFile ? 0 : kSegmentHeaderSize;
    const std::uint32_t bufferSizeKB = job.segmentCount == 1
                                           ? derivedSegmentSizeKB(job.fileSize + headerLength)
                                           : job.segmentSizeKB;
    prepareBufferAndKey(context, bufferSizeKB);

    const char separator = platform.pathSeparator();
    const std::string sourceName = afterLastSeparator(job.inputPath, separator);
    // The record covers every byte of the source, so it reads the whole file: on a thread
    // of its own while the segments are written, and the record is put into segment 1
    // once they are. A medium per segment may take segment 1 away before then, so that
    // split reads the whole file first and writes the record with the header.
    const bool withRecord = splitWritesIntegrityRecord(context.settings, sourceName);
    std::unique_ptr<BackgroundFileHash> backgroundHash;
    if (withRecord && !job.promptPerSegment) {
        backgroundHash = std::make_unique<BackgroundFileHash>(platform, job.inputPath);
    }

    // The checksum reads the source's last chunk, as large as a segment: on a thread of its
    // own while the segments are written, and it goes into segment 1 with the record. With
    // a medium per segment, or no header to hold it, it comes first, as the record does.
    std::unique_ptr<BackgroundChecksum> backgroundChecksum;
    job.checksum = 0;
    if (context.settings.useChecksum != 0) {
        showStatus(display, "Checking CRC");
        if (job.promptPerSegment || batchFile) {
            job.checksum = computeChecksum(context, job.inputPath);
            if (display != nullptr) display->showChecksum(job.checksum);
        } else {
            backgroundChecksum = std::make_unique<BackgroundChecksum>(context, job.inputPath);
        }
    }
    std::optional<IntegrityRecord> recordFirst;
    if (withRecord && job.promptPerSegment) {
        const std::optional<WholeFileDigest> digest =
            hashFile(platform, job.inputPath, transferBuffer(job));
        // A source that cannot be read whole cannot be split either.
        if (!digest) reportWriteError(context, failureLine(platform, job.inputPath));
        recordFirst = integrityRecordOf(job, *digest);
    }
    job.fileAttributes = platform.attributesOf(job.inputPath).value_or(0);

    clearSystemError();
    std::unique_ptr<File> source = platform.openForReading(job.inputPath, Sharing::OthersMayRead);
    if (!source) reportWriteError(context, failureLine(platform, job.inputPath));
    job.sourceName = sourceName;
    job.segmentPrefix = segmentPrefixFor(job.sourceName);

    TransferRun run{.context = context,
                    .display = display,
                    .segmentCount = job.segmentCount,
                    .segmentPathBase = joinPath(job.outputFolder, job.segmentPrefix, separator),
                    .sourceIdentity = platform.identityOf(job.inputPath),
                    .unscrambleSizeKB = 0,
                    .wholeFilePath = job.inputPath,
                    .segmentFilePath = {}};
    std::unique_ptr<File> segment;
    std::array<std::uint8_t, kSegmentHeaderSize> headerBytes{};
    if (batchFile) {
        if (!writeRebuildScript(context, run.sourceIdentity)) return;
        job.dataOffset = kBatchSegmentDataOffset;
    } else {
        job.dataOffset = kFirstSegmentDataOffset;
        if (!startFirstSegment(context, run, *source, recordFirst, segment, headerBytes)) {
            return;
        }
    }

    // The volumes protect the segments as they were finally written, each hashed once it
    // is complete; with a medium per segment those are no longer here to be read.
    std::unique_ptr<SetRecoveryWriter> recoveryWriter;
    if (!job.promptPerSegment) {
        recoveryWriter = std::make_unique<SetRecoveryWriter>(
            context, display, headerLength + std::min(job.fileSize, segmentBytes));
        if (isAbandoned(job)) return;
    }

    job.percentPerSegment = percentPerSegment(job.segmentCount);
    // Segment 1 stays open until the checksum and the record can go into it. The
    // others are hashed for the volumes as soon as each is closed, in whatever order the
    // threads finish them, while the rest are still moving.
    std::shared_ptr<File> firstSegment;
    SegmentClosed closed;
    if (recoveryWriter) {
        closed = [writer = recoveryWriter.get()](std::uint32_t number) {
            writer->segmentComplete(number);
        };
    }
    splitIntoSegments(run, *source, std::move(segment), segmentBytes, bufferSizeKB,
                      backgroundHash || backgroundChecksum ? &firstSegment : nullptr, closed,
                      recoveryWriter ? recoveryWriter->feed() : nullptr);
    if (isAbandoned(job)) return;
    source.reset();

    if (backgroundChecksum) {
        job.checksum = backgroundChecksum->wait();
        if (display != nullptr) display->showChecksum(job.checksum);
        std::array<std::uint8_t, 4> sum{};
        for (std::size_t at = 0; at < sum.size(); ++at) {
            sum[at] = static_cast<std::uint8_t>(job.checksum >> (8 * at));
        }
        std::copy(sum.begin(), sum.end(), headerBytes.begin() + kHeaderChecksumAt);
        clearSystemError();
        if (!firstSegment || firstSegment->writeAt(kHeaderChecksumAt, sum) != sum.size()) {
            reportWriteError(context, failureLine(platform, segmentPath(run.segmentPathBase, 1)));
        }
    }

    if (backgroundHash) {
        const std::optional<WholeFileDigest> digest = backgroundHash->wait();
        clearSystemError();
        if (!digest || !firstSegment ||
            !writeIntegrityRecord(*firstSegment, headerBytes, integrityRecordOf(job, *digest))) {
            reportWriteError(
                context, failureLine(platform,
                                     digest ? segmentPath(run.segmentPathBase, 1) : job.inputPath));
        }
    }
    // Segment 1, closed now for good, is the one the volumes' finish reads: it alone is
    // left when they can be written, and the writer works on it knowing that.
    firstSegment.reset();
    if (recoveryWriter) recoveryWriter->finish();

    releaseWorkBuffer(job);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
