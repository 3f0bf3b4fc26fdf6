#pragma once

#include <optional>
#include <string>

namespace zarn {

// The key text used when scrambling is on and no key is given. Sets scrambled with an
// empty key join only with the same text, so it is a setting with this built-in value.
inline constexpr const char* kBuiltInDefaultKeyText = "OrvaneZarnSplit";

// Configuration of the engine that is not part of the settings file.
struct EngineOptions {
    std::string defaultKeyText = kBuiltInDefaultKeyText;
    // How many threads move a split's segments besides the job's own; nothing lets the
    // machine decide. Tests set it to run each way.
    std::optional<unsigned> splitThreads;
    // How many threads move a join's pieces where the platform lets several write the
    // rebuilt file at once (Platform::shareTarget); 0 moves one piece after the other,
    // nothing lets the machine decide. Tests set it to run each way.
    std::optional<unsigned> joinThreads;
};

}  // namespace zarn
