#include "recovery/recovery_set.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "recovery/packet_scanner.h"
#include "recovery/recovery_files.h"

namespace zarn::recovery {

namespace {

// What is held of each packet beside its contents, for the count against the limit.
constexpr std::uint64_t kHeldOverhead = 64;

// The packets of one set id, each held once: the first intact copy of each.
struct Gathered {
    std::optional<MainPacket> main;
    std::map<Md5Digest, FileDescription> descriptions;
    std::map<Md5Digest, std::vector<SliceChecksum>> checksums;
    // By exponent and data length: which length is the set's own is known only from the
    // Main packet, which may come later.
    std::map<std::pair<std::uint32_t, std::uint64_t>, RecoveryData> recovery;
    std::string creator;
    bool creatorSeen = false;
    std::uint64_t held = 0;
};

class Gatherer {
public:
    explicit Gatherer(RecoverySet& set) : set_(set) {}

    void take(const ScannedPacket& packet, const std::string& path) {
        // Once a Main packet has chosen the set, the packets of any other set that shares
        // the folder are left alone.
        if (chosen_ && packet.setId != *chosen_) return;
        Gathered& gathered = sets_[packet.setId];
        if (packet.type == mainPacketType()) {
            MainPacket main;
            if (gathered.main || !parseMainBody(packet.body, main)) return;
            if (!charge(gathered, 16 * main.fileIds.size() + kHeldOverhead)) return;
            gathered.main = std::move(main);
            choose(packet.setId);
        } else if (packet.type == fileDescriptionPacketType()) {
            FileDescription description;
            if (!parseFileDescriptionBody(packet.body, description) ||
                gathered.descriptions.contains(description.fileId) ||
                !charge(gathered, 56 + description.name.size() + kHeldOverhead)) {
                return;
            }
            gathered.descriptions.emplace(description.fileId, std::move(description));
        } else if (packet.type == sliceChecksumPacketType()) {
            Md5Digest id;
            std::vector<SliceChecksum> slices;
            if (!parseSliceChecksumBody(packet.body, id, slices) ||
                gathered.checksums.contains(id) ||
                !charge(gathered, 20 * slices.size() + kHeldOverhead)) {
                return;
            }
            gathered.checksums.emplace(id, std::move(slices));
        } else if (packet.type == recoverySlicePacketType()) {
            const std::pair key{packet.exponent, packet.dataLength};
            if (gathered.recovery.contains(key) || !charge(gathered, path.size() + kHeldOverhead))
                return;
            gathered.recovery.emplace(key, RecoveryData{packet.exponent, path, packet.dataOffset});
        } else if (packet.type == creatorPacketType() && !gathered.creatorSeen) {
            std::string creator = parseCreatorBody(packet.body);
            if (!charge(gathered, creator.size() + kHeldOverhead)) return;
            gathered.creator = std::move(creator);
            gathered.creatorSeen = true;
        }
    }

    // The set of the first intact Main packet, or nothing.
    [[nodiscard]] Gathered* chosen() { return chosen_ ? &sets_[*chosen_] : nullptr; }
    [[nodiscard]] std::optional<Md5Digest> chosenId() const { return chosen_; }

private:
    bool charge(Gathered& gathered, std::uint64_t bytes) {
        if (held_ + bytes > kLargestHeldDescription) {
            set_.overLimit = true;
            return false;
        }
        held_ += bytes;
        gathered.held += bytes;
        return true;
    }

    // What was held of other sets goes: they have no part in what follows.
    void choose(const Md5Digest& id) {
        chosen_ = id;
        std::erase_if(sets_, [&](const auto& entry) { return entry.first != id; });
        held_ = sets_[id].held;
    }

    RecoverySet& set_;
    std::map<Md5Digest, Gathered> sets_;
    std::optional<Md5Digest> chosen_;
    std::uint64_t held_ = 0;
};

}  // namespace

std::uint64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize) {
    // Rounds up, so a short last slice counts: length 10 with slices of 4 gives 13 / 4 = 3. An
    // empty file has none, and a slice size of 0 gives 0 instead of a division by zero.
    return sliceSize == 0 ? 0 : (length + sliceSize - 1) / sliceSize;
}

RecoverySet readRecoverySet(RecoveryFiles& files, const std::vector<std::string>& paths) {
    RecoverySet set;
    Gatherer gatherer(set);
    for (const std::string& path : paths) {
        std::unique_ptr<File> file = files.openForReading(path);
        if (!file) {
            set.damagedFiles.push_back(path);
            continue;
        }
        const ScanEnd end = scanPackets(
            files, *file, [&](const ScannedPacket& packet) { gatherer.take(packet, path); });
        if (end == ScanEnd::OutOfMemory) {
            set.outOfMemory = true;
            return set;
        }
        if (end != ScanEnd::Whole) set.damagedFiles.push_back(path);
    }
    Gathered* gathered = gatherer.chosen();
    if (gathered == nullptr) return set;
    const MainPacket& main = *gathered->main;
    set.setId = *gatherer.chosenId();
    set.sliceSize = main.sliceSize;
    set.creator = gathered->creator;
    const std::size_t count = main.fileIds.size();
    set.files.assign(count, {});
    set.slices.assign(count, {});
    set.complete = !set.overLimit;
    for (std::size_t i = 0; i < count; ++i) {
        const auto description = gathered->descriptions.find(main.fileIds[i]);
        const auto checksums = gathered->checksums.find(main.fileIds[i]);
        if (description == gathered->descriptions.end() || checksums == gathered->checksums.end()) {
            set.complete = false;
            continue;
        }
        set.files[i] = std::move(description->second);
        set.slices[i] = std::move(checksums->second);
        if (set.slices[i].size() != slicesOf(set.files[i].length, set.sliceSize))
            set.complete = false;
    }
    // Ascending by exponent, as the map holds them; only slices of the set's own size.
    for (auto& [key, data] : gathered->recovery) {
        if (key.second == set.sliceSize) set.recovery.push_back(std::move(data));
    }
    return set;
}

}  // namespace zarn::recovery
