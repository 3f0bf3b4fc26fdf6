/*
 * Turns the fields of PAR 2.0 packets into bytes and back. The builders append each field to a
 * growing vector, integers little-endian, and makePacket or recoverySliceHeads puts the 64-byte
 * header in front; the parsers check the size of a body before they copy from the offsets the
 * builders wrote to. A packet's MD5 covers the set id, the type and the body but not the magic,
 * the length or itself, so it is finished before the rest of the header is appended. A change to a
 * builder's layout therefore needs the same change in its parser.
 */
#include "recovery/packets.h"

#include <algorithm>
#include <cstring>

namespace zarn::recovery {

namespace {

// The parameter accepts only arrays of 17 characters, 16 and the terminator, so a literal with a
// zero too many or too few does not compile. Copying by count keeps the zeros inside the text,
// where a string copy would stop at the first.
PacketType typeFrom(const char (&text)[17]) {
    PacketType type{};
    std::memcpy(type.data(), text, 16);
    return type;
}

void appendBytes(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void padToFour(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// A name is stored padded with zeros; the padding is not part of it.
std::string unpadded(std::span<const std::uint8_t> bytes) {
    std::size_t length = bytes.size();
    // Testing length first keeps the index from running below zero; a field of zeros alone gives
    // an empty name.
    while (length > 0 && bytes[length - 1] == 0)
        --length;
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

}  // namespace

const PacketType& mainPacketType() {
    static const PacketType type = typeFrom("PAR 2.0\0Main\0\0\0\0");
    return type;
}
const PacketType& fileDescriptionPacketType() {
    static const PacketType type = typeFrom("PAR 2.0\0FileDesc");
    return type;
}
const PacketType& sliceChecksumPacketType() {
    static const PacketType type = typeFrom("PAR 2.0\0IFSC\0\0\0\0");
    return type;
}
const PacketType& recoverySlicePacketType() {
    static const PacketType type = typeFrom("PAR 2.0\0RecvSlic");
    return type;
}
const PacketType& creatorPacketType() {
    static const PacketType type = typeFrom("PAR 2.0\0Creator\0");
    return type;
}

void appendLittle32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // Shifting, rather than copying the integer's memory, gives the same bytes on any host:
    // 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendLittle64(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t readLittle32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    // Starts at the last byte, the most significant one, so 04 03 02 01 reads back as 0x01020304.
    // The caller must have checked that four bytes are there.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint64_t readLittle64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

Md5Digest fileIdOf(const Md5Digest& md5First16k, std::uint64_t length, const std::string& name) {
    std::vector<std::uint8_t> bytes(md5First16k.begin(), md5First16k.end());
    appendLittle64(bytes, length);
    // The name goes in without the zeros that fileDescriptionBody adds, as padding would change
    // the id.
    bytes.insert(bytes.end(), name.begin(), name.end());
    return md5Of(bytes);
}

bool fileIdBefore(const Md5Digest& a, const Md5Digest& b) {
    // Byte 15 is the most significant, so the comparison starts there, while the array's own
    // operator< would start at byte 0. An id whose only nonzero byte is byte 15 thus sorts after
    // one with 0xff everywhere but a zero there. Equal ids give false, as std::sort requires.
    for (int i = 15; i >= 0; --i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
}

std::vector<std::uint8_t> mainPacketBody(std::uint64_t sliceSize,
                                         const std::vector<Md5Digest>& sortedIds) {
    std::vector<std::uint8_t> body;
    appendLittle64(body, sliceSize);
    // The count precedes the ids, so a body for two files has 8 + 4 + 32 = 44 bytes. The ids are
    // written in the order given; sorting them is up to the caller.
    appendLittle32(body, static_cast<std::uint32_t>(sortedIds.size()));
    for (const Md5Digest& id : sortedIds)
        appendBytes(body, id);
    return body;
}

std::vector<std::uint8_t> fileDescriptionBody(const FileDescription& description) {
    std::vector<std::uint8_t> body;
    appendBytes(body, description.fileId);
    appendBytes(body, description.md5);
    appendBytes(body, description.md5First16k);
    appendLittle64(body, description.length);
    body.insert(body.end(), description.name.begin(), description.name.end());
    // The fields before the name take 56 bytes, so only the name decides the padding: 5 characters
    // make 61 bytes, padded to 64. The name's true length is not stored; the reader strips the
    // zeros.
    padToFour(body);
    return body;
}

std::vector<std::uint8_t> sliceChecksumBody(const Md5Digest& fileId,
                                            const std::vector<SliceChecksum>& slices) {
    // 16 bytes of id and 20 for each slice always make a multiple of 4, so no padding is needed.
    std::vector<std::uint8_t> body(fileId.begin(), fileId.end());
    for (const SliceChecksum& slice : slices) {
        appendBytes(body, slice.md5);
        appendLittle32(body, slice.crc32);
    }
    return body;
}

std::vector<std::uint8_t> creatorBody(const std::string& text) {
    std::vector<std::uint8_t> body(text.begin(), text.end());
    padToFour(body);
    return body;
}

std::vector<std::uint8_t> makePacket(const Md5Digest& setId, const PacketType& type,
                                     std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> packet(kPacketMagic.begin(), kPacketMagic.end());
    // The length counts the header too. After it come the MD5 at offset 16, the set id at 32, the
    // type at 48 and the body at 64.
    appendLittle64(packet, kPacketHeaderSize + body.size());
    Md5 md5;
    md5.update(setId);
    md5.update(type);
    md5.update(body);
    appendBytes(packet, md5.finish());
    appendBytes(packet, setId);
    appendBytes(packet, type);
    appendBytes(packet, body);
    return packet;
}

std::vector<std::vector<std::uint8_t>> recoverySliceHeads(
    const Md5Digest& setId, std::uint32_t firstExponent,
    std::span<const std::span<const std::uint8_t>> slices) {
    // Sized once and not resized afterwards, because the pieces below hold pointers to its
    // elements.
    std::vector<Md5> md5s(slices.size());
    std::vector<std::vector<std::uint8_t>> exponents(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
        // The exponent is the first part of the body, so it is hashed ahead of the slice's data.
        // With firstExponent 10, the third slice gets 12.
        appendLittle32(exponents[i], firstExponent + static_cast<std::uint32_t>(i));
        md5s[i].update(setId);
        md5s[i].update(recoverySlicePacketType());
        md5s[i].update(exponents[i]);
    }
    // A piece of every slice in turn, so that their MD5s share the lanes.
    constexpr std::size_t kPiece = std::size_t{128} << 10;
    std::vector<Md5Piece> pieces;
    // Slices may differ in length: one that has run out is skipped, and the loop ends when none
    // has bytes left. A slice of 300 KiB goes in as pieces of 128, 128 and 44 KiB.
    for (std::size_t at = 0;; at += kPiece) {
        pieces.clear();
        for (std::size_t i = 0; i < slices.size(); ++i) {
            if (at >= slices[i].size()) continue;
            pieces.push_back(
                {&md5s[i], slices[i].subspan(at, std::min(kPiece, slices[i].size() - at))});
        }
        if (pieces.empty()) break;
        updateEach(pieces);
    }
    std::vector<std::vector<std::uint8_t>> heads(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
        std::vector<std::uint8_t>& head = heads[i];
        head.assign(kPacketMagic.begin(), kPacketMagic.end());
        // The stated length includes the slice, though the head returned is only 68 bytes: header
        // and exponent. The slice's bytes must follow it directly, or the checksum will not match.
        appendLittle64(head, kPacketHeaderSize + 4 + slices[i].size());
        appendBytes(head, md5s[i].finish());
        appendBytes(head, setId);
        appendBytes(head, recoverySlicePacketType());
        appendBytes(head, exponents[i]);
    }
    return heads;
}

bool parseMainBody(std::span<const std::uint8_t> body, MainPacket& main) {
    if (body.size() < 12) return false;
    // Filled in before it is checked, so main may hold a rejected value after a return of false.
    main.sliceSize = readLittle64(body.data());
    const std::uint32_t count = readLittle32(body.data() + 8);
    if (main.sliceSize == 0 || main.sliceSize % 4 != 0) return false;
    // Dividing the space left, instead of multiplying the count, cannot overflow on a huge count.
    // A body of 44 bytes has room for (44 - 12) / 16 = 2 ids; bytes beyond the counted ids are
    // ignored.
    if (count == 0 || (body.size() - 12) / 16 < count) return false;
    main.fileIds.assign(count, {});
    for (std::uint32_t i = 0; i < count; ++i) {
        std::memcpy(main.fileIds[i].data(), body.data() + 12 + 16 * i, 16);
    }
    return true;
}

bool parseFileDescriptionBody(std::span<const std::uint8_t> body, FileDescription& description) {
    if (body.size() < 56) return false;
    std::memcpy(description.fileId.data(), body.data(), 16);
    std::memcpy(description.md5.data(), body.data() + 16, 16);
    std::memcpy(description.md5First16k.data(), body.data() + 32, 16);
    description.length = readLittle64(body.data() + 48);
    description.name = unpadded(body.subspan(56));
    // A body of exactly 56 bytes, or one with nothing but zeros after them, has no name and is
    // refused, although the other fields have been written by then.
    return !description.name.empty();
}

bool parseSliceChecksumBody(std::span<const std::uint8_t> body, Md5Digest& fileId,
                            std::vector<SliceChecksum>& slices) {
    // What follows the id must be whole entries of 20 bytes: 76 bytes give three slices, and 16
    // give an empty list, which is accepted.
    if (body.size() < 16 || (body.size() - 16) % 20 != 0) return false;
    std::memcpy(fileId.data(), body.data(), 16);
    slices.assign((body.size() - 16) / 20, {});
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const std::uint8_t* entry = body.data() + 16 + 20 * i;
        std::memcpy(slices[i].md5.data(), entry, 16);
        slices[i].crc32 = readLittle32(entry + 16);
    }
    return true;
}

std::string parseCreatorBody(std::span<const std::uint8_t> body) {
    return unpadded(body);
}

}  // namespace zarn::recovery
