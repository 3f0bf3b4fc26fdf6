#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/file_system.h"
#include "recovery/packets.h"
#include "recovery/recovery_files.h"

namespace zarn::recovery {

// The longest packet of each type the scanner holds in memory to check it. Each is the
// longest a set of 32768 slices and files can need; anything longer is not such a packet
// and is passed over unread, as a packet of a type the reader does not know is.
inline constexpr std::uint64_t kLongestMainPacket = kPacketHeaderSize + 12 + 16 * 32768;
inline constexpr std::uint64_t kLongestFileDescriptionPacket = kPacketHeaderSize + 56 + 4096;
inline constexpr std::uint64_t kLongestSliceChecksumPacket = kPacketHeaderSize + 16 + 20 * 32768;
inline constexpr std::uint64_t kLongestCreatorPacket = kPacketHeaderSize + 4096;

// One packet whose MD5 holds. body is the packet's body for the types held in memory
// (valid only during the call); for a Recovery Slice it is empty, and dataOffset and
// dataLength give where its recovery data lies in the file, after the exponent.
struct ScannedPacket {
    Md5Digest setId{};
    PacketType type{};
    std::span<const std::uint8_t> body;
    std::uint32_t exponent = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;
};

enum class ScanEnd {
    Whole,        // every candidate was looked at; none failed
    Damaged,      // some candidate failed its checks, or the work for them ran out
    ReadFailed,   // the file could not be read to its end
    OutOfMemory,  // the scanner's buffers could not be had
};

// Finds every intact packet of a file in one pass and hands each to the sink. The work is
// linear in the file's length whatever it holds: the bytes between packets are searched
// once through a window that only moves forward, a packet that checks out is not searched
// again, and the packets that fail their MD5 may cost at most twice the file's length in
// all before the scan gives up on the rest as damaged. Memory: two buffers of 1 MiB and one
// packet body of at most kLongestSliceChecksumPacket, each taken from memory.allocate, so
// that a failure is an answer (OutOfMemory), never an exception.
[[nodiscard]] ScanEnd scanPackets(RecoveryFiles& memory, File& file,
                                  const std::function<void(const ScannedPacket&)>& sink);

}  // namespace zarn::recovery
