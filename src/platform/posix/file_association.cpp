#include "platform/posix/file_association.h"

#include <vector>

#include "platform/posix/desktop_files.h"

namespace zarn::posix {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool isEntryFor(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos && trimmed(line.substr(0, equals)) == kSegmentMimeType;
}

// Whether path is folder or lies below it, judged by whole path components.
bool isWithin(std::string_view path, std::string_view folder) {
    if (folder.empty() || !path.starts_with(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

}  // namespace

ProgramPlace placeOfProgram(std::string_view programFolder,
                            std::span<const std::string> temporaryFolders,
                            const std::function<bool(const std::string&)>& fileExists) {
    std::string folder(programFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (const std::string& temporary : temporaryFolders) {
        if (isWithin(folder, temporary)) return ProgramPlace::Temporary;
    }
    // A build tree is marked by CMake's cache at its top, any number of levels up.
    while (!folder.empty() && folder.front() == '/') {
        if (fileExists((folder == "/" ? std::string() : folder) + "/CMakeCache.txt")) {
            return ProgramPlace::BuildTree;
        }
        if (folder == "/") break;
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    return ProgramPlace::Lasting;
}

std::string quotedExecArgument(std::string_view argument) {
    // Inside double quotes the Exec key wants ", `, $ and \ escaped by a backslash, and
    // % doubled so it is not read as a field code.
    std::string quoted;
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        if (c == '%') quoted.push_back('%');
        quoted.push_back(c);
    }
    // The key's value is a string, whose own escapes are undone before the quoting is
    // read: each backslash doubles again, and control characters get their escapes.
    std::string escaped = "\"";
    for (char c : quoted) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped.push_back(c);
        }
    }
    escaped.push_back('"');
    return escaped;
}

std::string desktopEntryText(std::string_view programPath) {
    // The installed entry starts "zarn" from the search path; a portable copy names
    // itself, wherever it lies.
    constexpr std::string_view kInstalledExec = "Exec=zarn %f\n";
    std::string text(kDesktopEntry);
    const std::size_t exec = text.find(kInstalledExec);
    const std::string own = "Exec=" + quotedExecArgument(programPath) + " %f\n";
    if (exec == std::string::npos) return text + own;
    return text.replace(exec, kInstalledExec.size(), own);
}

std::string mimePackageText() {
    return std::string(kMimePackage);
}

std::optional<std::string> withDefaultApplication(std::string_view mimeApps) {
    constexpr std::string_view kGroup = "[Default Applications]";
    const std::string entry = std::string(kSegmentMimeType) + "=" + std::string(kDesktopFileName);
    const std::vector<std::string_view> lines = linesOf(mimeApps);

    bool inGroup = false;
    std::optional<std::size_t> groupEnd;  // the line after the group's last entry
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.starts_with('[')) {
            inGroup = line == kGroup;
            if (inGroup) groupEnd = i + 1;
            continue;
        }
        if (!inGroup) continue;
        if (!line.empty() && !line.starts_with('#')) groupEnd = i + 1;
        if (!isEntryFor(line)) continue;
        const std::string_view value = trimmed(line.substr(line.find('=') + 1));
        // Set already, to this program or to the user's own choice.
        if (!value.empty() && value != ";") return std::nullopt;
    }

    std::string merged;
    if (!groupEnd) {
        merged = std::string(mimeApps);
        if (!merged.empty() && merged.back() != '\n') merged.push_back('\n');
        if (!merged.empty()) merged.push_back('\n');
        merged += std::string(kGroup) + "\n" + entry + "\n";
        return merged;
    }
    bool inDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == *groupEnd) merged += entry + "\n";
        const std::string_view line = trimmed(lines[i]);
        if (line.starts_with('[')) {
            inDefaults = line == kGroup;
        } else if (inDefaults && isEntryFor(line)) {
            continue;  // an empty entry for the type gives way to the new one
        }
        merged += std::string(lines[i]) + "\n";
    }
    if (*groupEnd == lines.size()) merged += entry + "\n";
    return merged;
}

}  // namespace zarn::posix
