/*
 * Builds the bytes of a recovery file in memory from file descriptions that a test can bend as it
 * likes. describe() computes true checksums from real bytes, while a CraftedFile filled in by hand
 * may claim another length, name or slice list. CraftedSet collects files and recovery data in the
 * order given and turns them into packets when bytes() is called, all under one set id.
 * craftedPacket() gives a single packet outside that order.
 */
#include "support/crafted_packets.h"

#include <algorithm>
#include <cstring>

#include "recovery/crc32.h"
#include "recovery/md5.h"
#include "recovery/recovery_set.h"

namespace zarn::testing {

using namespace recovery;

// Cuts the bytes into slices and pads the last with zeros before its checksums are taken: 10 bytes
// at a slice size of 4 give slices at 0, 4 and 8, the last holding 2 bytes and 2 zeros. sliceSize
// must be above 0, since it is the loop's step. No bytes give no slices.
CraftedFile describe(const std::string& name, const std::vector<std::uint8_t>& bytes,
                     std::uint64_t sliceSize) {
    CraftedFile file;
    file.name = name;
    file.length = bytes.size();
    file.md5 = md5Of(bytes);
    file.md5First16k = md5Of({bytes.data(), std::min<std::size_t>(bytes.size(), 16384)});
    for (std::uint64_t at = 0; at < bytes.size(); at += sliceSize) {
        std::vector<std::uint8_t> slice(sliceSize, 0);
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(sliceSize, bytes.size() - at));
        std::memcpy(slice.data(), bytes.data() + at, take);
        file.slices.push_back({md5Of(slice), crc32Update(0, slice)});
    }
    return file;
}

CraftedSet& CraftedSet::add(CraftedFile file) {
    // A list that is already filled stays as given, even when its count disagrees with the length.
    if (file.slices.empty()) file.slices.assign(slicesOf(file.length, sliceSize_), {});
    files_.push_back(std::move(file));
    return *this;
}

CraftedSet& CraftedSet::addRecovery(std::uint32_t exponent, std::vector<std::uint8_t> data) {
    recovery_.emplace_back(exponent, std::move(data));
    return *this;
}

std::vector<std::uint8_t> CraftedSet::bytes() const {
    std::vector<FileDescription> descriptions;
    std::vector<Md5Digest> ids;
    for (const CraftedFile& file : files_) {
        FileDescription description;
        description.name = file.name;
        description.length = file.length;
        description.md5 = file.md5;
        description.md5First16k = file.md5First16k;
        description.fileId = fileIdOf(file.md5First16k, file.length, file.name);
        // ids stays parallel to files_, so ids[i] below belongs to files_[i]; the sorting is done
        // on a copy for that reason.
        ids.push_back(description.fileId);
        descriptions.push_back(std::move(description));
    }
    std::vector<Md5Digest> sorted = ids;
    std::sort(sorted.begin(), sorted.end(), fileIdBefore);
    std::vector<std::uint8_t> out =
        makePacket(setId_, mainPacketType(), mainPacketBody(sliceSize_, sorted));
    const auto append = [&](const std::vector<std::uint8_t>& packet) {
        out.insert(out.end(), packet.begin(), packet.end());
    };
    for (std::size_t i = 0; i < files_.size(); ++i) {
        append(
            makePacket(setId_, fileDescriptionPacketType(), fileDescriptionBody(descriptions[i])));
        append(makePacket(setId_, sliceChecksumPacketType(),
                          sliceChecksumBody(ids[i], files_[i].slices)));
    }
    // The body is the exponent in four little-endian bytes, then the data. The data's size is not
    // compared with the slice size, so a test can give one that differs.
    for (const auto& [exponent, data] : recovery_) {
        std::vector<std::uint8_t> body;
        appendLittle32(body, exponent);
        body.insert(body.end(), data.begin(), data.end());
        append(makePacket(setId_, recoverySlicePacketType(), body));
    }
    append(makePacket(setId_, creatorPacketType(), creatorBody("crafted by a test")));
    return out;
}

std::vector<std::uint8_t> craftedPacket(const Md5Digest& setId, const PacketType& type,
                                        const std::vector<std::uint8_t>& body) {
    return makePacket(setId, type, body);
}

PacketType unknownPacketType() {
    PacketType type{};
    // The literal holds a zero byte after its first 7 characters, so a string copy would stop
    // there; memcpy takes all 16 bytes (7 + 1 + 8).
    std::memcpy(type.data(), "PAR 2.0\0Unknown!", 16);
    return type;
}

}  // namespace zarn::testing
