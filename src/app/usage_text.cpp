/*
 * Holds the texts the program prints about itself and finds out whether the command line asks for
 * one of them. informationRequest only names the text that is wanted; the caller then fetches it
 * from helpText or versionText and prints it, while usageText serves a start that has no input
 * ready. The texts are fixed when the program is built, and no function here keeps state or prints
 * anything. Nothing checks the help against the program's behaviour, so a change to an option, a
 * default or an exit status has to be made in the text by hand.
 */
#include "app/usage_text.h"

#include <cstdint>

namespace zarn {

namespace {

#ifndef ZARN_VERSION
// Used only when the build does not define ZARN_VERSION itself. A build that does must define it
// as a string literal, quotes included, because versionText appends it to a std::string; a bare
// number would not compile.
#define ZARN_VERSION "1.5"
#endif

// A raw string literal: line breaks, quotes and leading blanks are printed exactly as they stand
// here, so lines have to be wrapped by hand. The text starts directly after the opening
// parenthesis to avoid an empty first line. A closing parenthesis followed at once by a double
// quote would end the literal early; the reverse order, as in (""), does no harm.
constexpr const char* kHelpText =
    R"(Usage: zarn /i=FILE [/o=FOLDER] [/s=KB] [/q]
Split a file into a numbered set of segments, or join a segment set back into
the file it came from.

  /i=PATH    the input. A file whose name ends in .zrn is a segment: the set
             it belongs to is joined, whichever of its segments is named. Any
             other file is split.
  /o=FOLDER  the output folder; the default is the Desktop folder. Written
             before /i=, or left out, the job goes into a folder inside it
             named after the source file without its extension; written after
             /i=, straight into FOLDER. /o=- writes a join's file to standard
             output instead: only the file's bytes, every message on standard
             error, the stored name and times unused, the checksum still
             checked (status 1 on a mismatch): zarn /i=x0001.zrn /o=- | tar x
  /s=KB      the segment size of a split in KB of 1024 bytes, 1 to 100000;
             the default is 512. A join takes the size from its set.
  /q         quiet: no progress line and no "Finished". Questions are still
             asked; errors, refusals, warnings and a failed check ("CRC
             Failed") are still printed.
  /r=N       a split also writes N PAR 2.0 recovery volumes beside the set,
             0 to 99 (the default is the setting, normally 0). With N volumes
             any N lost or damaged segments can be rebuilt, by zarn's join or
             by any PAR2 tool.
  /v=PATH    only check the set of the segment PATH against its recovery
             files, and report every segment that is missing or damaged.
  --help     print this text and exit (also -h)
  --version  print the version and exit (also -V)

Options are applied in the order given. /I= works as /i=; /o=, /s= and /q
are written in lower case, and any argument that begins with /q counts as
/q. A value with blanks goes in quotes as one argument: "/o=My Parts".
An empty argument ("") ends the options.

Every argument that is ignored or read otherwise than written gets one
warning line on standard error before the job starts, with /q too, and the
job goes on:
  zarn: warning: -s: not an option of zarn, ignored (options are /i= /o=
  /s= /r= /v= /q)
  zarn: warning: /s=10M: sizes are whole numbers of KB, without units; read
  as 129 KB
The same goes for /s= out of 2 to 100000 (/s=0 is read as 2 KB), /r= past
99, upper-case /O=, /S=, /R=, /V=, /Q, /quiet (read as /q), a second /i=
once an input is taken, and arguments after an empty one.

An existing file is never replaced without asking. On a terminal zarn asks
"Continue or Cancel?"; "a" (all) is Continue for this file and every further
one the job would replace. Without a terminal (a script, a pipe), or at the
end of input, the answer is Cancel and the job ends with status 99.

The settings (checksum, rebuild method, memory use) are read from dZarn.dat:
beside the program, or, for an installed copy, in
$XDG_CONFIG_HOME/Orvane/Zarn/ (by default ~/.config/Orvane/Zarn/).

A failure is told in two lines: what went wrong, then the file and the
system's reason, as in "zarn: /tmp/parts/film/film0004.zrn: No space left on
device". A join writes into a hidden ".NAME.partial" file beside the final
name and gives it that name only when every byte is in.

A job that does not finish (a question answered Cancel, Ctrl-C, SIGTERM, a
hang-up, a failure) takes back what it made in this run and says so in one
line, as in "zarn: Cancelled: the segments written so far were removed; 1
older segment had been replaced". A join removes its partial file, and the
file it was to replace stays as it was. A split removes every segment,
script and recovery file it wrote, and the folders it made for them if
nothing else is in them; an older segment it replaced with your consent is
gone, and the line counts it. Files that were there before and were not
replaced stay as they were; a file that cannot be removed is named. A job
killed outright (SIGKILL, a crash) takes nothing back: a join's or repair's
".NAME.partial" file stays until the next job that writes the same name in
that folder removes it (never while its owner runs), and a split leaves its
segments. A second Ctrl-C while a job takes back ends it at once, leaving
the segments it had finished.

Exit status:
   0  finished; or, for a start while the zarn window runs, the window took
      the file to load
   1  joined, but the rebuilt file is not the one that was split: its
      checksum (CRC) differs, or the segments hold another number of bytes
      than the set says ("The segments hold N bytes; the set says M."); or,
      with /v=, a segment is missing or damaged
   2  no input could be used: missing, empty, not readable, or a set whose
      first segment is missing or damaged
   3  the output folder cannot be created, or a file has its name
   5  not enough memory
   6  segments are missing or damaged and the recovery volumes are too few
      to rebuild them
  74  a segment or file could not be read or written (a segment rebuilt
      from the recovery volumes too), or a quiet join found a segment
      missing; the line below the message says which and why
  75  another copy of zarn with its window is running (batch jobs run side
      by side); a file given alone was handed to that window, which was
      busy and did not load it
  99  abandoned: a question was answered Cancel or could not be asked; or
      refused: the rebuilt file would replace a segment, the output would
      replace the source, or the set's file name cannot be used
 129  hung up (SIGHUP: the terminal closed); what the job made is removed
 130  interrupted by Ctrl-C (SIGINT); what the job made is removed
 143  ended by SIGTERM; what the job made is removed

Examples:
  zarn /o=/tmp/parts /i=film.mkv /s=102400 /q
      splits film.mkv into /tmp/parts/film/film0001.zrn, film0002.zrn, ...
  zarn /i=/tmp/parts/film/film0003.zrn /o=/home/me/restored /q
      joins that set into /home/me/restored/film.mkv; lost or damaged
      segments are first rebuilt from recovery volumes beside the set
  zarn /o=/tmp/parts /i=film.mkv /r=1 /q
      splits as above and writes film.par2 and film.vol00+01.par2 beside
      the segments
  zarn /v=/tmp/parts/film/film0001.zrn
      reports the state of every segment of that set (exit status 0 or 1)
)";

// Repeats the first line of the help text, so a change to that line belongs in both places. The
// two literals are joined into one string by the compiler.
constexpr const char* kUsageText =
    "Usage: zarn /i=FILE [/o=FOLDER] [/s=KB] [/q]\n"
    "Try 'zarn --help' for more information.\n";

}  // namespace

// The first match in command-line order wins: "--version --help" gives Version. An argument has to
// match as a whole and in the same case, so "/i=--help" is not a request and "-v" is not "-V". The
// scan does not look at the job's options at all, which is why a request is found after /i= as
// well as before it.
InformationRequest informationRequest(const ArgumentSource& arguments) {
    std::string argument;
    // Arguments are counted from 1. The loop has no bound of its own: without a match, it ends
    // only when the source reports one of the two statuses below, so an ArgumentSource must report
    // NoSuchArgument past its last argument.
    for (std::uint32_t n = 1;; ++n) {
        const ArgumentStatus status = arguments.argument(n, argument);
        // Unbalanced quotes stop the scan just as the end of the arguments does, so a --help that
        // comes after them is not found, while one before them has already been returned. Any
        // other status goes on to the comparisons.
        if (status == ArgumentStatus::NoSuchArgument ||
            status == ArgumentStatus::UnbalancedQuotes) {
            return InformationRequest::None;
        }
        if (argument == "--help" || argument == "-h") return InformationRequest::Help;
        if (argument == "--version" || argument == "-V") return InformationRequest::Version;
    }
}

std::string helpText() {
    return kHelpText;
}

// The first piece has to be a std::string, since two literals cannot be joined with +. With the
// default above the result is "zarn 1.5" and a line end.
std::string versionText() {
    return std::string("zarn ") + ZARN_VERSION + "\n";
}

// The text already ends its last line, so TerminalScreen::printMessage would add no second line
// end.
std::string usageText() {
    return kUsageText;
}

}  // namespace zarn
