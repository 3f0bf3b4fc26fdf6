#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recovery/md5.h"

namespace zarn::recovery {

using PacketType = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kPacketHeaderSize = 64;
inline constexpr std::array<std::uint8_t, 8> kPacketMagic = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};

[[nodiscard]] const PacketType& mainPacketType();
[[nodiscard]] const PacketType& fileDescriptionPacketType();
[[nodiscard]] const PacketType& sliceChecksumPacketType();
[[nodiscard]] const PacketType& recoverySlicePacketType();
[[nodiscard]] const PacketType& creatorPacketType();

// The checksums of one input slice; a short last slice is counted as if padded with zeros.
struct SliceChecksum {
    Md5Digest md5{};
    std::uint32_t crc32 = 0;
    friend bool operator==(const SliceChecksum&, const SliceChecksum&) = default;
};

// What the File Description packet says of one file.
struct FileDescription {
    Md5Digest fileId{};
    Md5Digest md5{};
    Md5Digest md5First16k{};
    std::uint64_t length = 0;
    std::string name;
};

// The file id: MD5 of the first-16k hash, the length and the unpadded name.
[[nodiscard]] Md5Digest fileIdOf(const Md5Digest& md5First16k, std::uint64_t length,
                                 const std::string& name);

// File ids in the order of the Main packet: as little-endian 128-bit numbers.
[[nodiscard]] bool fileIdBefore(const Md5Digest& a, const Md5Digest& b);

// Packet bodies.
[[nodiscard]] std::vector<std::uint8_t> mainPacketBody(std::uint64_t sliceSize,
                                                       const std::vector<Md5Digest>& sortedIds);
[[nodiscard]] std::vector<std::uint8_t> fileDescriptionBody(const FileDescription& description);
[[nodiscard]] std::vector<std::uint8_t> sliceChecksumBody(const Md5Digest& fileId,
                                                          const std::vector<SliceChecksum>& slices);
[[nodiscard]] std::vector<std::uint8_t> creatorBody(const std::string& text);

// A whole packet: header and body (the body already padded to a multiple of 4).
[[nodiscard]] std::vector<std::uint8_t> makePacket(const Md5Digest& setId, const PacketType& type,
                                                   std::span<const std::uint8_t> body);

// The headers of Recovery Slice packets whose data is written after them, for the slices
// of exponents firstExponent on: each packet's MD5 runs over its data, so it is computed
// here from the whole slice, several slices at once in the lanes of the MD5.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> recoverySliceHeads(
    const Md5Digest& setId, std::uint32_t firstExponent,
    std::span<const std::span<const std::uint8_t>> slices);

// Readers of packet bodies; false when the body is malformed.
struct MainPacket {
    std::uint64_t sliceSize = 0;
    std::vector<Md5Digest> fileIds;
};
[[nodiscard]] bool parseMainBody(std::span<const std::uint8_t> body, MainPacket& main);
[[nodiscard]] bool parseFileDescriptionBody(std::span<const std::uint8_t> body,
                                            FileDescription& description);
[[nodiscard]] bool parseSliceChecksumBody(std::span<const std::uint8_t> body, Md5Digest& fileId,
                                          std::vector<SliceChecksum>& slices);
[[nodiscard]] std::string parseCreatorBody(std::span<const std::uint8_t> body);

void appendLittle32(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void appendLittle64(std::vector<std::uint8_t>& bytes, std::uint64_t value);
[[nodiscard]] std::uint32_t readLittle32(const std::uint8_t* bytes);
[[nodiscard]] std::uint64_t readLittle64(const std::uint8_t* bytes);

}  // namespace zarn::recovery
