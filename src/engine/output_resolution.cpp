#include "engine/output_resolution.h"

#include "text/text_routines.h"

namespace zarn {

namespace {

// Whether a folder text takes the bare name without a separator in between: an empty
// text, and the roots. On Windows any text of up to three characters counts, the
// forms of a drive ("C:" and "C:\"); on Linux only the root "/" itself, since a short
// name such as "/ab" is an ordinary folder.
bool takesNameDirectly(const std::string& folder, char separator) {
    if (separator == '\\') return folder.size() <= 3;
    return folder.empty() || folder == std::string(1, separator);
}

// The output field names the folder, and the job writes into a folder named after the
// source inside it, unless the field already ends in that name.
std::optional<std::string> resolveNamedFolder(JobContext& context, std::string_view outputField,
                                              char separator) {
    JobRecord& job = context.job;
    if (job.splitMode) job.sourceName = fileNamePart(job.inputPath, separator);
    const std::string bareName = folderNameFor(job.sourceName);

    job.outputFolder = std::string(outputField);
    const std::string ending = std::string(1, separator) + bareName;
    if (job.outputFolder.size() >= ending.size() &&
        job.outputFolder.compare(job.outputFolder.size() - ending.size(), ending.size(), ending) ==
            0) {
        return std::nullopt;
    }
    if (!takesNameDirectly(job.outputFolder, separator)) job.outputFolder += separator;
    job.outputFolder += bareName;
    return job.outputFolder;
}

}  // namespace

std::optional<std::string> resolveOutputFolder(JobContext& context, std::string_view outputField) {
    JobRecord& job = context.job;
    const char separator = context.platform.pathSeparator();
    switch (static_cast<DestinationKind>(context.settings.destinationKind)) {
        case DestinationKind::NamedFolder:
            return resolveNamedFolder(context, outputField, separator);
        case DestinationKind::SameAsSource:
            job.outputFolder = folderPart(job.inputPath, separator);
            return job.outputFolder;
        case DestinationKind::Folder:
        case DestinationKind::Floppy:
            break;
    }
    // Folder, Floppy and any other value: the output field is read when the job starts.
    return std::nullopt;
}

void resolveBatchOutputFolder(JobContext& context) {
    JobRecord& job = context.job;
    // A batch job always goes into a folder named after its source; a given folder that
    // already ends in a separator gets a second one, which names the same place.
    job.outputFolder += context.platform.pathSeparator();
    job.outputFolder += folderNameFor(job.sourceName);
}

std::string folderNameFor(const std::string& sourceName) {
    std::string name = stripExtension(sourceName);
    for (std::size_t at = name.size(); at > 0 && (name[at - 1] == '.' || name[at - 1] == ' ');
         --at) {
        name[at - 1] = '_';
    }
    return name.empty() ? "_" : name;
}

}  // namespace zarn
