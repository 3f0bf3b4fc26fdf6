#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/packets.h"

namespace zarn::testing {

using recovery::Md5Digest;
using recovery::PacketType;
using recovery::SliceChecksum;

// A recovery file made by hand, packet by packet, with whatever names, sizes and counts a
// test gives it: every packet's MD5 holds, so only what the packets say is hostile.
struct CraftedFile {
    std::string name;
    std::uint64_t length = 0;
    // The checksums of the slices; when empty, as many zeroed ones as length gives.
    std::vector<SliceChecksum> slices;
    // The file's MD5s, from bytes given to describe().
    Md5Digest md5{};
    Md5Digest md5First16k{};
};

// A file as the set's description gives it, with the true checksums of its bytes.
[[nodiscard]] CraftedFile describe(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                   std::uint64_t sliceSize);

class CraftedSet {
public:
    explicit CraftedSet(std::uint64_t sliceSize) : sliceSize_(sliceSize) {}

    CraftedSet& add(CraftedFile file);
    // A Recovery Slice packet of that exponent and data.
    CraftedSet& addRecovery(std::uint32_t exponent, std::vector<std::uint8_t> data);

    // Main, then every file's description and checksums, the recovery slices and a
    // creator, one after the other.
    [[nodiscard]] std::vector<std::uint8_t> bytes() const;
    [[nodiscard]] const Md5Digest& setId() const { return setId_; }

private:
    std::uint64_t sliceSize_;
    Md5Digest setId_{{0x5e, 0x7a, 0x11, 0x0c}};
    std::vector<CraftedFile> files_;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> recovery_;
};

// One packet with a correct MD5 over any body.
[[nodiscard]] std::vector<std::uint8_t> craftedPacket(const Md5Digest& setId,
                                                      const PacketType& type,
                                                      const std::vector<std::uint8_t>& body);
// A packet type no reader knows.
[[nodiscard]] PacketType unknownPacketType();

}  // namespace zarn::testing
