#pragma once

#include <cstdint>

namespace zarn {

enum class RebuildMethod : std::uint32_t { Program = 0, BatchFile = 1 };
enum class DestinationKind : std::uint32_t {
    Folder = 0,
    Floppy = 1,
    NamedFolder = 2,
    SameAsSource = 3
};
enum class MemoryMode : std::uint32_t { Maximum = 0, Physical = 1, Half = 2 };

// The user's lasting choices, stored in the settings file as seven 32-bit words in this
// order, and recoveryVolumes in the first spare word after them. Values are kept as
// stored, also outside their enumeration; the loader validates the three enumerations
// and the volume count.
struct SettingsRecord {
    std::uint32_t wizardAtStart = 0;
    RebuildMethod rebuildMethod = RebuildMethod::Program;
    DestinationKind destinationKind = DestinationKind::NamedFolder;
    std::uint32_t useChecksum = 1;
    std::uint32_t useDescription = 0;
    std::uint32_t stayOnTop = 0;
    MemoryMode memoryMode = MemoryMode::Half;
    // PAR 2.0 recovery volumes a split writes beside its set; 0 writes none.
    std::uint32_t recoveryVolumes = 0;
};

// The most recovery volumes a split writes.
inline constexpr std::uint32_t kMaxRecoveryVolumes = 99;

}  // namespace zarn
