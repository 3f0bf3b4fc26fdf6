/*
 * Gathers the packets of a recovery set from several files and works out what the set describes.
 * PacketScanner walks through one file, stepping over each intact packet and searching for the
 * next magic after a failure; it returns only packets whose MD5 matched. readRecoverySet pools
 * these from all paths before it interprets any, since the Main packet, which fixes the set id,
 * the slice size and the file order, may come after the packets that depend on it. The data of
 * recovery slices is checked but not kept, only its path and offset.
 */
#include "recovery/recovery_set.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/platform.h"

namespace zarn::recovery {

namespace {

// Larger packets than this are not held in memory; only recovery slices are ever so big,
// and those are checked by streaming.
constexpr std::uint64_t kLargestHeldPacket = 64ull << 20;
// Size of the one buffer that both the streamed checksum and the search for the magic use.
constexpr std::size_t kScanChunk = 1 << 20;

// For a recovery slice, recovery says where the data lies and dataLength counts it without the 4
// exponent bytes; for other types both keep their defaults.
struct FoundPacket {
    Md5Digest setId{};
    PacketType type{};
    std::vector<std::uint8_t> body;  // empty for recovery slices
    RecoveryData recovery;
    std::uint64_t dataLength = 0;
};

// Holds references to the file and its path, so both must outlive the scanner. Its methods share
// the file's read position and buffer_, so neither can be relied on after a call to another
// method.
class PacketScanner {
public:
    PacketScanner(File& file, const std::string& path) : file_(file), path_(path) {
        length_ = file.length();
        buffer_.resize(kScanChunk);
    }

    // Every intact packet of the file; damaged reports whether some candidate failed.
    std::vector<FoundPacket> scan(bool& damaged) {
        std::vector<FoundPacket> packets;
        std::uint64_t position = 0;
        // A tail shorter than a header cannot be a packet and is passed over without counting as
        // damage.
        while (position + kPacketHeaderSize <= length_) {
            std::uint64_t packetLength = 0;
            if (std::optional<FoundPacket> packet = readPacketAt(position, packetLength)) {
                packets.push_back(std::move(*packet));
                // Stepping over the whole packet keeps a magic that happens to lie inside its data
                // from being taken for another packet.
                position += packetLength;
                continue;
            }
            // Zero means no magic was found here, which is no damage. After a failure the search
            // resumes one byte on, not at the stated end, as the length itself may be wrong and
            // intact packets may lie within it.
            if (packetLength != 0) damaged = true;
            position = nextMagic(position + 1);
        }
        return packets;
    }

private:
    bool readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        return file_.seekTo(offset) && file_.readInto({into, count}) == count;
    }

    // The packet that starts here, if its header makes sense and its checksum holds.
    // packetLength is set when a header was seen, so that a bad one can be counted.
    std::optional<FoundPacket> readPacketAt(std::uint64_t position, std::uint64_t& packetLength) {
        std::uint8_t header[kPacketHeaderSize];
        if (!readAt(position, header, sizeof header)) return std::nullopt;
        if (std::memcmp(header, kPacketMagic.data(), kPacketMagic.size()) != 0) return std::nullopt;
        const std::uint64_t length = readLittle64(header + 8);
        // The loop in scan guarantees a whole header before length_, so the subtraction cannot
        // wrap, whereas adding a huge length to position could.
        if (length < kPacketHeaderSize || length % 4 != 0 || length > length_ - position) {
            // Only a mark that a candidate was seen; scan uses the value as a distance only when a
            // packet is returned.
            packetLength = 1;
            return std::nullopt;
        }
        packetLength = length;
        FoundPacket packet;
        std::memcpy(packet.setId.data(), header + 32, 16);
        std::memcpy(packet.type.data(), header + 48, 16);
        const bool isRecovery = packet.type == recoverySlicePacketType();
        if (!isRecovery && length > kLargestHeldPacket) return std::nullopt;
        // Without room for the exponent, bodyLength - 4 below would wrap to a huge number.
        if (isRecovery && length < kPacketHeaderSize + 4) return std::nullopt;
        Md5 md5;
        // The set id and the type lie side by side at 32 to 63, so one update covers what
        // makePacket hashes in two.
        md5.update({header + 32, 32});
        std::uint64_t bodyLength = length - kPacketHeaderSize;
        if (!isRecovery) {
            packet.body.resize(static_cast<std::size_t>(bodyLength));
            if (!readAt(position + kPacketHeaderSize, packet.body.data(), packet.body.size())) {
                return std::nullopt;
            }
            md5.update(packet.body);
        } else {
            std::uint8_t exponent[4];
            if (!readAt(position + kPacketHeaderSize, exponent, 4)) return std::nullopt;
            md5.update({exponent, 4});
            // The data starts 68 bytes into the packet: for one at position 1000, at 1068.
            packet.recovery = {readLittle32(exponent), path_, position + kPacketHeaderSize + 4};
            packet.dataLength = bodyLength - 4;
            // Reads on from where the exponent ended, without seeking, so nothing may move the
            // file position in between. Data of 2.5 MiB takes three reads, of 1, 1 and 0.5 MiB.
            for (std::uint64_t left = packet.dataLength; left > 0;) {
                const auto take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
                if (file_.readInto({buffer_.data(), take}) != take) return std::nullopt;
                md5.update({buffer_.data(), take});
                left -= take;
            }
        }
        Md5Digest stored;
        std::memcpy(stored.data(), header + 16, 16);
        if (md5.finish() != stored) return std::nullopt;
        return packet;
    }

    // Gives the position of the first magic at or after from, or length_ when there is none or a
    // read fails, which ends the loop in scan.
    std::uint64_t nextMagic(std::uint64_t from) {
        constexpr std::size_t kOverlap = kPacketMagic.size() - 1;
        while (from + kPacketHeaderSize <= length_) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length_ - from));
            if (!readAt(from, buffer_.data(), take)) return length_;
            const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(take);
            const auto hit =
                std::search(buffer_.begin(), end, kPacketMagic.begin(), kPacketMagic.end());
            if (hit != end) return from + static_cast<std::uint64_t>(hit - buffer_.begin());
            if (take <= kOverlap) return length_;
            // Steps back 7 bytes so that a magic cut by the end of a chunk is seen whole in the
            // next: one that starts 3 bytes before the end is found at index 4. After the last
            // chunk, from is 7 bytes short of length_ and the loop ends.
            from += take - kOverlap;
        }
        return length_;
    }

    File& file_;
    const std::string& path_;
    std::uint64_t length_ = 0;
    std::vector<std::uint8_t> buffer_;
};

bool sameType(const FoundPacket& packet, const PacketType& type) {
    return packet.type == type;
}

}  // namespace

std::uint64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize) {
    // Rounds up, so a short last slice counts: length 10 with slices of 4 gives 13 / 4 = 3. An
    // empty file has none, and a slice size of 0 gives 0 instead of a division by zero.
    return sliceSize == 0 ? 0 : (length + sliceSize - 1) / sliceSize;
}

RecoverySet readRecoverySet(Platform& platform, const std::vector<std::string>& paths) {
    RecoverySet set;
    std::vector<FoundPacket> packets;
    for (const std::string& path : paths) {
        std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
        if (!file) {
            set.damagedFiles.push_back(path);
            continue;
        }
        bool damaged = false;
        PacketScanner scanner(*file, path);
        std::vector<FoundPacket> found = scanner.scan(damaged);
        // The intact packets of a damaged file are still used.
        if (damaged) set.damagedFiles.push_back(path);
        for (FoundPacket& packet : found)
            packets.push_back(std::move(packet));
    }
    // The set is the one of the first intact Main packet; packets of any other set that
    // shares the folder are left alone.
    const auto main = std::find_if(packets.begin(), packets.end(), [](const FoundPacket& p) {
        return sameType(p, mainPacketType());
    });
    if (main == packets.end()) return set;
    MainPacket mainPacket;
    if (!parseMainBody(main->body, mainPacket)) return set;
    set.setId = main->setId;
    set.sliceSize = mainPacket.sliceSize;
    const std::size_t count = mainPacket.fileIds.size();
    // From here on a file is known by its index in the Main packet; files, slices, described and
    // checksummed all share it.
    set.files.assign(count, {});
    set.slices.assign(count, {});
    std::vector<bool> described(count, false);
    std::vector<bool> checksummed(count, false);
    std::map<Md5Digest, std::size_t> indexOfId;
    // Should an id appear twice, the later index wins; the earlier is then never described and the
    // set stays incomplete.
    for (std::size_t i = 0; i < count; ++i)
        indexOfId[mainPacket.fileIds[i]] = i;
    std::map<std::uint32_t, RecoveryData> recovery;
    for (FoundPacket& packet : packets) {
        if (packet.setId != set.setId) continue;
        if (sameType(packet, fileDescriptionPacketType())) {
            FileDescription description;
            if (!parseFileDescriptionBody(packet.body, description)) continue;
            const auto at = indexOfId.find(description.fileId);
            if (at == indexOfId.end()) continue;
            // A repeated description replaces the one before it. The index was looked up first, as
            // the move empties the description's name.
            set.files[at->second] = std::move(description);
            described[at->second] = true;
        } else if (sameType(packet, sliceChecksumPacketType())) {
            Md5Digest id;
            std::vector<SliceChecksum> slices;
            if (!parseSliceChecksumBody(packet.body, id, slices)) continue;
            const auto at = indexOfId.find(id);
            if (at == indexOfId.end()) continue;
            set.slices[at->second] = std::move(slices);
            checksummed[at->second] = true;
        } else if (sameType(packet, recoverySlicePacketType())) {
            // Data of another size does not fit the set's slices. emplace keeps the first packet
            // of an exponent and ignores repeats.
            if (packet.dataLength == set.sliceSize) {
                recovery.emplace(packet.recovery.exponent, packet.recovery);
            }
        } else if (sameType(packet, creatorPacketType()) && set.creator.empty()) {
            set.creator = parseCreatorBody(packet.body);
        }
    }
    // The map hands them over by rising exponent, whatever order the files and packets came in.
    for (auto& [exponent, data] : recovery)
        set.recovery.push_back(data);
    set.complete = true;
    for (std::size_t i = 0; i < count; ++i) {
        // Each file needs its description and exactly as many checksums as its length calls for, 3
        // for 10 bytes in slices of 4. How many recovery slices were found plays no part.
        if (!described[i] || !checksummed[i] ||
            set.slices[i].size() != slicesOf(set.files[i].length, set.sliceSize)) {
            set.complete = false;
        }
    }
    return set;
}

}  // namespace zarn::recovery
