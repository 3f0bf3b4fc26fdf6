/*
 * Keeps a fixed, lock-free table of mapped views: add claims a slot, find maps a faulting address
 * to its view, and markCut leaves a flag that the reader sees through isCut. TrackedView gives its
 * slot back on destruction.
 */
#include "platform/mapped_views.h"

#include <array>
#include <atomic>

namespace zarn {

namespace {

struct Slot {
    std::atomic<bool> taken{false};
    // 0 while the slot holds no view; set last, so a handler never sees half a view.
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> cut{false};
};

std::array<Slot, MappedViews::kSlots> slots;

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free, "a fault handler reads it");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "a fault handler reads it");

}  // namespace

std::optional<std::size_t> MappedViews::add(std::uintptr_t start, std::size_t length) {
    if (start == 0 || length == 0) return std::nullopt;
    for (std::size_t at = 0; at < slots.size(); ++at) {
        Slot& slot = slots[at];
        bool free = false;
        // The exchange claims the slot in one step, so two threads cannot both take it.
        if (!slot.taken.compare_exchange_strong(free, true)) continue;
        slot.cut.store(false);
        slot.length.store(length);
        slot.start.store(start);
        return at;
    }
    return std::nullopt;
}

void MappedViews::remove(std::size_t slot) {
    // Cleared before taken, or this store could wipe the start of a view newly added to the slot.
    slots[slot].start.store(0);
    slots[slot].taken.store(false);
}

std::optional<MappedViews::Found> MappedViews::find(std::uintptr_t address) {
    for (std::size_t at = 0; at < slots.size(); ++at) {
        const std::uintptr_t start = slots[at].start.load();
        if (start == 0 || address < start) continue;
        const std::size_t length = slots[at].length.load();
        // Subtracting avoids overflow in start + length. With start 4096 and length 512, address
        // 4607 gives 511 and matches; 4608 gives 512 and does not.
        if (address - start < length) return Found{at, start, length};
    }
    return std::nullopt;
}

void MappedViews::markCut(std::size_t slot) {
    slots[slot].cut.store(true);
}

bool MappedViews::isCut(std::size_t slot) {
    return slots[slot].cut.load();
}

TrackedView::~TrackedView() {
    // Read before remove, because a later add may reuse the slot and reset the flag.
    const bool cut = MappedViews::isCut(slot_);
    MappedViews::remove(slot_);
    release_(base_, length_, cut);
}

}  // namespace zarn
