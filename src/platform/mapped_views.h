#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace zarn {

// The file views being read, kept where a fault handler can look them up: reading a
// mapped file that was cut shorter under the view, or whose storage fails, is a fault
// (SIGBUS, an in-page error) that would end the process. The handler finds the view the
// address lies in, puts zeros in place of the rest of it and marks it cut, and the reader
// goes on to learn from intact() that the bytes were not the file's. A fixed table without
// locks, because a handler may take no lock and allocate nothing.
class MappedViews {
public:
    // Room for more views than the program ever reads at once.
    static constexpr std::size_t kSlots = 64;

    // Notes a view of length bytes at start; nothing when every slot is taken.
    [[nodiscard]] static std::optional<std::size_t> add(std::uintptr_t start, std::size_t length);
    // Forgets the view before it is unmapped.
    static void remove(std::size_t slot);

    struct Found {
        std::size_t slot;
        std::uintptr_t start;
        std::size_t length;
    };
    // The view that holds address, for the handler.
    [[nodiscard]] static std::optional<Found> find(std::uintptr_t address);
    static void markCut(std::size_t slot);
    [[nodiscard]] static bool isCut(std::size_t slot);
};

// A view noted in MappedViews, as a reader sees it: its bytes, intact while no fault cut
// it. What is the system's own is how the view is given back once it is forgotten
// (release, told whether a fault cut it).
class TrackedView final : public MappedBytes {
public:
    using Release = void (*)(void* base, std::size_t length, bool cut);
    TrackedView(void* base, std::size_t length, std::size_t slot,
                std::span<const std::uint8_t> bytes, Release release)
        : base_(base), length_(length), slot_(slot), bytes_(bytes), release_(release) {}
    ~TrackedView() override;
    TrackedView(const TrackedView&) = delete;
    TrackedView& operator=(const TrackedView&) = delete;

    [[nodiscard]] std::span<const std::uint8_t> bytes() const override { return bytes_; }
    [[nodiscard]] bool intact() const override { return !MappedViews::isCut(slot_); }

private:
    void* base_;
    std::size_t length_;
    std::size_t slot_;
    std::span<const std::uint8_t> bytes_;
    Release release_;
};

}  // namespace zarn
