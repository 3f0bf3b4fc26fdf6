#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

}  // namespace zarn
