#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
// order. Values are kept as stored; the loader validates the three enumerations.
struct SettingsRecord {
    std::uint32_t wizardAtStart = 0;
    std::uint32_t rebuildMethod = 0;
    std::uint32_t destinationKind = 2;
    std::uint32_t useChecksum = 1;
    std::uint32_t useDescription = 0;
    std::uint32_t stayOnTop = 0;
    std::uint32_t memoryMode = 2;
};

// The key text used when scrambling is on and no key is given. Sets scrambled with an
// empty key join only with the same text, so it is a setting with this built-in value.
inline constexpr const char* kBuiltInDefaultKeyText = "OrvaneZarnSplit";

// Configuration of the engine that is not part of the settings file.
struct EngineOptions {
    std::string defaultKeyText = kBuiltInDefaultKeyText;
    // How many threads move a split's segments besides the job's own; nothing lets the
    // machine decide. Tests set it to run each way.
    std::optional<unsigned> splitThreads;
};

}  // namespace zarn
