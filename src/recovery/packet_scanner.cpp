#include "recovery/packet_scanner.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zarn::recovery {

namespace {

constexpr std::size_t kWindow = std::size_t{1} << 20;
constexpr std::size_t kLongestHeldBody = kLongestSliceChecksumPacket - kPacketHeaderSize;

// The longest packet of a type held in memory; nothing for the types that are not.
std::optional<std::uint64_t> longestHeld(const PacketType& type) {
    if (type == mainPacketType()) return kLongestMainPacket;
    if (type == fileDescriptionPacketType()) return kLongestFileDescriptionPacket;
    if (type == sliceChecksumPacketType()) return kLongestSliceChecksumPacket;
    if (type == creatorPacketType()) return kLongestCreatorPacket;
    return std::nullopt;
}

class Scanner {
public:
    Scanner(RecoveryFiles& memory, File& file,
            const std::function<void(const ScannedPacket&)>& sink)
        : memory_(memory),
          file_(file),
          sink_(sink),
          length_(file.length()),
          failureBudget_(2 * length_) {}

    ScanEnd run() {
        window_ = memory_.allocate(kWindow);
        stream_ = memory_.allocate(kWindow);
        body_ = memory_.allocate(kLongestHeldBody);
        if (!window_ || !stream_ || !body_) return ScanEnd::OutOfMemory;
        std::uint64_t position = 0;
        while (!stopped_ && position + kPacketHeaderSize <= length_) {
            std::uint8_t header[kPacketHeaderSize];
            if (!headerAt(position, header)) break;
            if (std::memcmp(header, kPacketMagic.data(), kPacketMagic.size()) != 0) {
                position = nextMagic(position + 1);
                continue;
            }
            const std::uint64_t length = checkedPacket(position, header);
            if (length != 0) {
                position += length;
            } else {
                position = nextMagic(position + 1);
            }
        }
        if (readFailed_) return ScanEnd::ReadFailed;
        return damaged_ ? ScanEnd::Damaged : ScanEnd::Whole;
    }

private:
    bool readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        if (file_.seekTo(offset) && file_.readInto({into, count}) == count) return true;
        readFailed_ = true;
        stopped_ = true;
        return false;
    }

    // The 64 bytes at position: from the window when it holds them, else read on their own,
    // so that a file of packets one after the other is read once.
    bool headerAt(std::uint64_t position, std::uint8_t* header) {
        if (position >= windowStart_ &&
            position + kPacketHeaderSize <= windowStart_ + windowLength_) {
            std::memcpy(header, window_.get() + (position - windowStart_), kPacketHeaderSize);
            return true;
        }
        return readAt(position, header, kPacketHeaderSize);
    }

    // The first magic from `from` on that has room for a header after it, or the file's
    // length. The window only moves forward, so the bytes between packets are read once.
    std::uint64_t nextMagic(std::uint64_t from) {
        constexpr std::size_t kMagic = kPacketMagic.size();
        while (from + kPacketHeaderSize <= length_) {
            const std::uint64_t windowEnd = windowStart_ + windowLength_;
            if (from < windowStart_ || from + kMagic > windowEnd) {
                windowStart_ = from;
                windowLength_ =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, length_ - from));
                if (!readAt(from, window_.get(), windowLength_)) return length_;
                continue;
            }
            const std::uint8_t* begin = window_.get() + (from - windowStart_);
            const std::uint8_t* end = window_.get() + windowLength_;
            const std::uint8_t* hit =
                std::search(begin, end, kPacketMagic.begin(), kPacketMagic.end());
            if (hit != end) {
                const std::uint64_t at =
                    windowStart_ + static_cast<std::uint64_t>(hit - window_.get());
                return at + kPacketHeaderSize <= length_ ? at : length_;
            }
            if (windowEnd >= length_) return length_;
            from = windowEnd - (kMagic - 1);
        }
        return length_;
    }

    // The length of the intact packet whose header is at position, or 0 when there is none.
    std::uint64_t checkedPacket(std::uint64_t position, const std::uint8_t* header) {
        const std::uint64_t length = readLittle64(header + 8);
        ScannedPacket packet;
        std::memcpy(packet.setId.data(), header + 32, 16);
        std::memcpy(packet.type.data(), header + 48, 16);
        const bool recovery = packet.type == recoverySlicePacketType();
        const std::optional<std::uint64_t> longest = longestHeld(packet.type);
        // A type the reader does not use is not read, and its length, which nothing checks
        // without reading it, decides nothing: the search goes on inside it.
        if (!recovery && !longest) return 0;
        if (length < kPacketHeaderSize + (recovery ? 4 : 0) || length % 4 != 0 ||
            length > length_ - position || (longest && length > *longest)) {
            damaged_ = true;
            return 0;
        }
        const std::uint64_t bodyLength = length - kPacketHeaderSize;
        if (bodyLength > failureBudget_) {
            // The packets that failed so far have used up the work this file may cost.
            damaged_ = true;
            stopped_ = true;
            return 0;
        }
        Md5 md5;
        md5.update({header + 32, 32});
        const std::uint64_t bodyAt = position + kPacketHeaderSize;
        if (recovery) {
            std::uint8_t exponent[4];
            if (!readAt(bodyAt, exponent, sizeof exponent)) return 0;
            md5.update({exponent, sizeof exponent});
            packet.exponent = readLittle32(exponent);
            packet.dataOffset = bodyAt + 4;
            packet.dataLength = bodyLength - 4;
            for (std::uint64_t left = packet.dataLength; left > 0;) {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kWindow));
                if (file_.readInto({stream_.get(), take}) != take) {
                    readFailed_ = true;
                    stopped_ = true;
                    return 0;
                }
                md5.update({stream_.get(), take});
                left -= take;
            }
        } else {
            const auto size = static_cast<std::size_t>(bodyLength);
            if (!readAt(bodyAt, body_.get(), size)) return 0;
            packet.body = {body_.get(), size};
            md5.update(packet.body);
        }
        Md5Digest stored;
        std::memcpy(stored.data(), header + 16, 16);
        if (md5.finish() != stored) {
            failureBudget_ -= bodyLength;
            damaged_ = true;
            return 0;
        }
        sink_(packet);
        return length;
    }

    RecoveryFiles& memory_;
    File& file_;
    const std::function<void(const ScannedPacket&)>& sink_;
    std::uint64_t length_ = 0;
    std::uint64_t failureBudget_ = 0;
    ZeroedMemory window_;
    ZeroedMemory stream_;
    ZeroedMemory body_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    bool damaged_ = false;
    bool readFailed_ = false;
    bool stopped_ = false;
};

}  // namespace

ScanEnd scanPackets(RecoveryFiles& memory, File& file,
                    const std::function<void(const ScannedPacket&)>& sink) {
    Scanner scanner(memory, file, sink);
    return scanner.run();
}

}  // namespace zarn::recovery
