#include "engine/split_worker.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/checksum.h"
#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/segment_copier.h"
#include "engine/segment_format.h"
#include "engine/work_buffer.h"
#include "engine/worker_steps.h"
#include "platform/window.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

std::uint64_t segmentsFor(std::uint64_t fileSize, std::uint64_t segmentBytes) {
    return fileSize / segmentBytes + (fileSize % segmentBytes != 0 ? 1 : 0);
}

std::string afterLastSeparator(const std::string& path, char separator) {
    const std::size_t at = path.rfind(separator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Writes the rebuild script of a BatchFile set. False when the job was refused.
bool writeRebuildScript(JobContext& context, Window* owner,
                        const std::optional<FileIdentity>& sourceIdentity) {
    JobRecord& job = context.job;
    const std::string path =
        joinPath(job.outputFolder, kRebuildScriptName, context.platform.pathSeparator());
    if (namesFile(context.platform, path, sourceIdentity)) {
        RefuseJob(context, owner, kOverSourceText);
        return false;
    }
    const std::string script = rebuildScript(job.segmentPrefix, job.segmentCount, job.sourceName);
    const std::unique_ptr<File> file =
        context.platform.createFile(path, CreateAccess::Write, kAttributeNormal);
    // A script cut short would leave a set nobody can rebuild while the job reports
    // success, so its writes are checked like the data's.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(script.data()),
                                              script.size());
    if (!file || file->writeFrom(bytes) != bytes.size()) ReportWriteError(context, owner);
    return true;
}

// Creates segment 1 of a Program set and writes its header. False when the job was
// abandoned or refused.
bool startFirstSegment(JobContext& context, Window* owner, const TransferRun& run, File& source,
                       std::unique_ptr<File>& segment) {
    JobRecord& job = context.job;
    const std::string path = segmentPath(run.segmentPathBase, 1);
    if (namesFile(context.platform, path, run.sourceIdentity)) {
        RefuseJob(context, owner, kOverSourceText);
        return false;
    }
    AskOverwrite(context, owner, path);
    if (isAbandoned(job)) return false;
    segment = context.platform.createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    if (!segment) ReportWriteError(context, owner);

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
    const auto bytes = encodeSegmentHeader(header);
    if (segment->writeFrom(bytes) != bytes.size()) ReportWriteError(context, owner);
    return true;
}

}  // namespace

std::optional<std::uint32_t> fittingSegmentSizeKB(std::uint64_t fileSize,
                                                  std::uint32_t segmentSizeKB) {
    if (fileSize == 0) return std::max<std::uint32_t>(segmentSizeKB, 1);
    if (segmentSizeKB > 0 &&
        segmentsFor(fileSize, std::uint64_t{segmentSizeKB} * 1024) <= kMaxSegmentNumber) {
        return segmentSizeKB;
    }
    const std::uint64_t smallest = segmentsFor(fileSize, std::uint64_t{kMaxSegmentNumber} * 1024);
    if (smallest > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(smallest);
}

void runSplit(JobContext& context, Window* owner) {
    JobRecord& job = context.job;
    Platform& platform = context.platform;

    // A set cannot number more segments than four digits allow, and dropping the data
    // past the last one would lose it: the size grows instead.
    const std::optional<std::uint32_t> fitting =
        fittingSegmentSizeKB(job.fileSize, job.segmentSizeKB);
    if (!fitting) {
        RefuseJob(context, owner, kTooLargeText);
        return;
    }
    job.segmentSizeKB = *fitting;
    const std::uint64_t segmentBytes = std::uint64_t{job.segmentSizeKB} * 1024;
    job.segmentCount = static_cast<std::uint32_t>(segmentsFor(job.fileSize, segmentBytes));

    const bool batchFile =
        context.settings.rebuildMethod == static_cast<std::uint32_t>(RebuildMethod::BatchFile);
    // A reader knows a set's segment size only from the length of segment 1, which for a
    // set of one segment is not the size asked for. Buffer, checksum and scrambling then
    // use the size the reader will find, so the set joins back exactly.
    const std::uint64_t headerLength = batchFile ? 0 : kSegmentHeaderSize;
    const std::uint32_t bufferSizeKB = job.segmentCount == 1
                                           ? derivedSegmentSizeKB(job.fileSize + headerLength)
                                           : job.segmentSizeKB;
    prepareBufferAndKey(context, owner, bufferSizeKB);

    if (context.settings.useChecksum != 0) {
        showStatus(owner, "Checking CRC");
        job.checksum = ComputeChecksum(context, owner, job.inputPath);
        if (owner != nullptr) owner->setItemText(kChecksumField, UnsignedDecimalText(job.checksum));
    } else {
        job.checksum = 0;
    }
    job.fileAttributes = platform.attributesOf(job.inputPath).value_or(0);

    std::unique_ptr<File> source = platform.openForReading(job.inputPath, Sharing::OthersMayRead);
    if (!source) ReportWriteError(context, owner);
    const char separator = platform.pathSeparator();
    job.sourceName = afterLastSeparator(job.inputPath, separator);
    job.segmentPrefix = segmentPrefixFor(job.sourceName);

    TransferRun run{.context = context,
                    .owner = owner,
                    .segmentCount = job.segmentCount,
                    .segmentPathBase = joinPath(job.outputFolder, job.segmentPrefix, separator),
                    .sourceIdentity = platform.identityOf(job.inputPath),
                    .unscrambleSizeKB = 0};
    std::unique_ptr<File> segment;
    if (batchFile) {
        if (!writeRebuildScript(context, owner, run.sourceIdentity)) return;
        job.dataOffset = kBatchSegmentDataOffset;
    } else {
        job.dataOffset = kFirstSegmentDataOffset;
        if (!startFirstSegment(context, owner, run, *source, segment)) return;
    }

    job.percentPerSegment = 100 / (job.segmentCount + 1);
    std::uint64_t left = job.fileSize;
    while (left > 0) {
        const std::uint64_t take = std::min(left, segmentBytes);
        left -= take;
        SegmentCopier(run, take, *source, segment);
        if (isAbandoned(job)) return;
        if (job.encrypt && !ScrambleSegment(context, *segment, bufferSizeKB)) {
            ReportWriteError(context, owner);
        }
        segment.reset();
        if (!batchFile) job.dataOffset = kLaterSegmentDataOffset;
    }
    source.reset();

    ReleaseWorkBuffer(job);
    job.setPhase(JobPhase::Done);
}

}  // namespace zarn
