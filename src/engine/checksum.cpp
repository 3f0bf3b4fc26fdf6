#include "engine/checksum.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "engine/work_buffer.h"

namespace zarn {

namespace {

// Views the checksum sums through, one at a time: a multiple of four.
constexpr std::size_t kChecksumViewSize = std::size_t{4} << 20;
static_assert(kChecksumViewSize % 4 == 0);

std::uint32_t wordAt(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint32_t sumOfWords(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        sum += wordAt(&bytes[at]);
    return sum;
}

// The words of count bytes from offset (a multiple of four) summed straight from views of
// the file, with no copy out of the page cache, for as far as the file gives views; the
// bytes summed. A view of a file cut shorter meanwhile reads zeros past the cut, as a read
// that comes short leaves them.
std::uint64_t sumThroughViews(File& file, std::uint64_t offset, std::uint64_t count,
                              std::uint32_t& sum) {
    std::uint64_t done = 0;
    while (done < count) {
        const auto stretch =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChecksumViewSize, count - done));
        const std::unique_ptr<MappedBytes> view = file.mapForReading(offset + done, stretch);
        if (!view) break;
        sum += sumOfWords(view->bytes());
        done += stretch;
    }
    return done;
}

// Reads count bytes at offset; bytes that cannot be read stay zero.
void readAt(File& file, std::uint64_t offset, std::span<std::uint8_t> into) {
    std::fill(into.begin(), into.end(), std::uint8_t{0});
    if (file.seekTo(offset)) (void)file.readInto(into);
}

}  // namespace

// Reading the file chunk by chunk into one buffer and summing each chunk's words, the
// last chunk's sum is all that remains. That sum needs the last chunk's bytes, and, for
// a final word that reaches past the chunk, what the chunk before left in the buffer at
// those offsets (zero where no chunk has written). So only those bytes are read.
std::uint32_t computeChecksum(JobContext& context, const std::string& path) {
    ensureWorkBuffer(context);
    const std::unique_ptr<File> file =
        context.platform.openForReading(path, Sharing::OthersMayRead);
    if (!file) return 0;
    return checksumOfFile(*file, context.job.workBufferSize, transferBuffer(context.job));
}

std::uint32_t checksumOfFile(File& file, std::uint64_t chunk, std::span<std::uint8_t> buffer) {
    const std::uint64_t length = file.length() & 0xFFFFFFFFu;
    if (length == 0) return 0;

    // A WorkBuffer of no usable size would read chunks of nothing forever; such a size
    // takes the whole length as one chunk.
    const std::uint64_t chunkSize = chunk == 0 ? length : chunk;
    const std::uint64_t lastStart = (length - 1) / chunkSize * chunkSize;
    const std::uint64_t lastLength = length - lastStart;

    const std::size_t piece = buffer.size() / 4 * 4;
    if (piece == 0) return 0;

    std::uint32_t sum = 0;
    const std::uint64_t wholeWords = lastLength / 4 * 4;
    std::uint64_t done = sumThroughViews(file, lastStart, wholeWords, sum);
    if (done < wholeWords && !file.seekTo(lastStart + done)) return 0;
    while (done < wholeWords) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, wholeWords - done));
        const std::span<std::uint8_t> bytes = buffer.first(count);
        const std::size_t got = file.readInto(bytes);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), std::uint8_t{0});
        sum += sumOfWords(bytes);
        done += count;
        if (got < count) break;
    }

    const std::size_t tail = static_cast<std::size_t>(lastLength - wholeWords);
    if (tail > 0) {
        std::array<std::uint8_t, 4> word{};
        readAt(file, lastStart + wholeWords, std::span(word).first(tail));
        // The word's other bytes lie at buffer offsets lastLength to lastLength + 3 - tail:
        // the previous chunk's bytes there if it reached them.
        if (lastStart > 0) {
            const std::uint64_t previousStart = lastStart - chunkSize;
            const std::uint64_t reach =
                std::min<std::uint64_t>(4 - tail, chunkSize - std::min(chunkSize, lastLength));
            readAt(file, previousStart + lastLength,
                   std::span(word).subspan(tail, static_cast<std::size_t>(reach)));
        }
        sum += wordAt(word.data());
    }
    return sum;
}

BackgroundChecksum::BackgroundChecksum(JobContext& context, const std::string& path) {
    ensureWorkBuffer(context);
    const std::uint64_t chunk = context.job.workBufferSize;
    std::shared_ptr<File> file = context.platform.openForReading(path, Sharing::OthersMayRead);
    auto memory =
        std::make_shared<ZeroedMemory>(context.platform.allocateZeroed(kChecksumReadSize));
    if (!file || !*memory) {
        // Without memory of its own it reads through the job's, before anything else does.
        finished(file ? checksumOfFile(*file, chunk, transferBuffer(context.job)) : 0);
        return;
    }
    start([file, chunk, memory] {
        return checksumOfFile(*file, chunk, std::span(memory->get(), kChecksumReadSize));
    });
}

}  // namespace zarn
