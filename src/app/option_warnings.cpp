/*
 * Builds the warning lines for command-line arguments that are ignored or read otherwise than
 * written. Each public function takes the whole argument and returns a line, or nothing when there
 * is nothing to tell. The two for sizes and volumes call the same conversion the option reader
 * uses, then compare its result with the number as typed, so the line names the value the job
 * gets. Nothing here changes a setting or prints.
 */
#include "app/option_warnings.h"

#include <algorithm>
#include <array>

#include "app/options.h"
#include "planning/size_planner.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

// The planner never makes a segment smaller than this.
constexpr std::uint32_t kSmallestPlannedKB = 2;

bool isPlainNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain number's value, held at a bound far past every option's range instead of
// wrapping as the option reader's arithmetic does.
std::uint64_t plainNumberValue(std::string_view digits) {
    // Once reached, the bound holds: further digits only multiply it by ten and are cut back. The
    // largest intermediate, 2^40 * 10 + 9, fits in 64 bits, so no length of input wraps.
    constexpr std::uint64_t kFarPastAnyRange = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), kFarPastAnyRange);
    }
    return value;
}

// "/O=" and the like: an option the program knows, written with an upper-case letter.
bool isUpperCaseOption(std::string_view argument) {
    // "/I=" is missing because the reader takes it in either case. "/Q" is compared by two
    // characters, as "/q" needs no equals sign.
    constexpr std::array<std::string_view, 4> kUpperCase = {"/O=", "/S=", "/R=", "/V="};
    const std::string_view prefix = argument.substr(0, 3);
    return std::find(kUpperCase.begin(), kUpperCase.end(), prefix) != kUpperCase.end() ||
           argument.substr(0, 2) == "/Q";
}

// What an option looks like: a dash first, or a slash, a letter and an equals sign.
bool looksLikeAnOption(std::string_view argument) {
    if (argument.starts_with('-')) return true;
    return argument.size() >= 3 && argument[0] == '/' && argument[2] == '=';
}

std::string readAs(std::string_view argument, std::string_view why, std::uint64_t value,
                   std::string_view unit) {
    return std::string(argument) + ": " + std::string(why) + "; read as " + std::to_string(value) +
           " " + std::string(unit);
}

}  // namespace

std::optional<std::string> unknownArgumentWarning(std::uint32_t n, std::string_view argument) {
    // Tested before the path exemption below: "/Quiet" as argument 1 has no equals sign in third
    // place and would otherwise pass silently as a path.
    if (isUpperCaseOption(argument)) {
        return std::string(argument.substr(0, 3)) +
               ": options are written in lower case (only /I= is also taken so); ignored";
    }
    if (n == 1 && !looksLikeAnOption(argument)) return std::nullopt;
    return std::string(argument) + ": not an option of zarn, ignored (options are " +
           std::string(kKnownOptionsText) + ")";
}

std::optional<std::string> segmentSizeWarning(std::string_view argument) {
    // The argument must hold at least its three-character prefix; substr throws on a shorter one.
    const std::string_view value = argument.substr(3);
    // For "/s=0" the reader gives 1 and the planner's minimum makes it 2, so the warning says 2
    // KB.
    const std::uint32_t taken = std::max(segmentSizeFromOption(value), kSmallestPlannedKB);
    if (!isPlainNumber(value)) {
        const std::string_view why =
            value.empty() ? "no size given" : "sizes are whole numbers of KB, without units";
        return readAs(argument, why, taken, "KB");
    }
    const std::uint64_t written = plainNumberValue(value);
    if (written == taken) return std::nullopt;
    if (written > kMaxOptionSegmentKB) {
        return readAs(argument, "sizes are at most 100000 KB", taken, "KB");
    }
    // Only 0 and 1 are left here.
    return readAs(argument, "segments are at least 2 KB", taken, "KB");
}

std::optional<std::string> recoveryVolumesWarning(std::string_view argument) {
    const std::string_view value = argument.substr(3);
    const std::uint32_t taken = recoveryVolumesFromOption(value);
    if (!isPlainNumber(value)) {
        const std::string_view why =
            value.empty() ? "no number given" : "a whole number of volumes is expected";
        return readAs(argument, why, taken, "volumes");
    }
    // Zero volumes is a valid request, so a mismatch can only mean too many.
    if (plainNumberValue(value) == taken) return std::nullopt;
    return readAs(argument, "at most " + std::to_string(kMaxRecoveryVolumes) + " volumes", taken,
                  "volumes");
}

std::optional<std::string> quietSpellingWarning(std::string_view argument) {
    if (argument == "/q") return std::nullopt;
    return std::string(argument) + ": read as /q (anything that begins with /q is)";
}

}  // namespace zarn
