#include "app/standard_output.h"

#include <memory>
#include <vector>

#include "engine/prompts.h"
#include "engine/segment_format.h"

namespace zarn {

namespace {

// How far the search for an unused folder name goes.
constexpr unsigned kHoldingFolderTries = 1000;
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

std::string rebuiltPathIn(Program& program, const std::string& holding) {
    return joinPath(holding, program.job.sourceName, program.platform.pathSeparator());
}

void say(Program& program, const std::string& text) {
    program.screen.printMessage("zarn: " + printableText(text, false) + "\n");
}

}  // namespace

std::string makeHoldingFolder(Program& program) {
    Platform& platform = program.platform;
    const std::string temporary = platform.temporaryFolder();
    if (temporary.empty()) {
        say(program, "/o=-: no temporary folder to rebuild the file in");
        return {};
    }
    clearSystemError();
    for (unsigned n = 1; n <= kHoldingFolderTries; ++n) {
        std::string folder =
            temporary + platform.pathSeparator() + ".zarn-output-" + std::to_string(n);
        if (platform.createFolder(folder)) return folder;
        // A folder a killed run left, or anything else at the name, sends the search on;
        // a name with nothing at it that still could not be made ends it.
        if (!platform.fileExists(folder) && !platform.attributesOf(folder)) break;
    }
    say(program, "/o=-: no folder to rebuild the file in");
    say(program, failureLine(platform, temporary));
    return {};
}

bool sendRebuiltFile(Program& program, const std::string& holding) {
    Platform& platform = program.platform;
    const std::string path = rebuiltPathIn(program, holding);
    std::unique_ptr<File> file = platform.openForReading(path, Sharing::OthersMayRead);
    // A join that made no file (abandoned, refused) has said why.
    if (!file) return true;
    std::vector<std::uint8_t> buffer(kOutputChunk);
    for (;;) {
        clearSystemError();
        const std::size_t got = file->readInto(buffer);
        if (got == 0) break;
        const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), got);
        if (!program.screen.writeOutputBytes(bytes)) {
            say(program, std::string(kWriteErrorText));
            say(program, failureLine(platform, "standard output"));
            return false;
        }
    }
    return true;
}

void removeHoldingFolder(Program& program, const std::string& holding) {
    (void)program.platform.removeFile(rebuiltPathIn(program, holding));
    (void)program.platform.removeEmptyFolder(holding);
}

void HoldingFolderPlatform::endProcess(ExitReason reason) {
    removeHoldingFolder(program_, holding_);
    ForwardingPlatform::endProcess(reason);
}

}  // namespace zarn
