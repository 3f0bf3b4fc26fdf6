/*
 * Finds the window module from the program's own path, opens it and checks that it comes from the
 * same build. Of the possible places, the first that exists is used, and its entry function hands
 * back the module's description. Each failure returns null with the reason in whyNot, which is
 * left alone on success.
 */
#include "app/window_module.h"

#include <filesystem>
#include <system_error>

#include "platform/program_module.h"

namespace zarn {

namespace {

// "/usr/bin/zarn" gives "/usr/bin", "/zarn" gives "/", and a name without a slash gives an empty
// folder.
std::string folderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    return file.substr(0, slash == 0 ? 1 : slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    return std::filesystem::exists(path, error);
}

}  // namespace

std::vector<std::string> windowModulePlaces(const std::string& programFile) {
    const std::string folder = folderOf(programFile);
    // A relative folder would be looked up from the current folder, so it yields no places.
    if (folder.empty() || folder.front() != '/') return {};
    const std::filesystem::path installed =
        std::filesystem::path(folder) / ZARN_WINDOW_MODULE_FOLDER / ui::gtk::kWindowModuleFile;
    return {joined(folder, ui::gtk::kWindowModuleFile), installed.lexically_normal().string()};
}

const ui::gtk::WindowModule* loadWindowModule(const std::string& programFile, std::string& whyNot) {
    const std::vector<std::string> places = windowModulePlaces(programFile);
    if (places.empty()) {
        whyNot = "the program's own file cannot be told, so its window module cannot be found";
        return nullptr;
    }
    // The first place that holds a file is the one; when none does, the last is named.
    std::string path = places.back();
    for (const std::string& place : places) {
        // Existence alone decides: if this file then fails to load, the next place is not tried.
        if (exists(place)) {
            path = place;
            break;
        }
    }
    const std::string named = "the window module " + path;
    const ModuleEntry opened = openModuleEntry(path, ui::gtk::kWindowModuleEntry);
    if (!opened.opened) {
        whyNot = named + " cannot be loaded: " + opened.whyNot;
        return nullptr;
    }
    if (opened.address == nullptr) {
        whyNot = named + " is not one of this program: " + opened.whyNot;
        return nullptr;
    }
    const auto entry = reinterpret_cast<ui::gtk::WindowModuleEntry>(opened.address);
    const ui::gtk::WindowModule* module = entry();
    const std::string build = ui::gtk::windowModuleBuild();
    // The null checks come first because comparing a std::string with a null pointer is undefined.
    if (module == nullptr || module->build == nullptr || build != module->build) {
        whyNot = named + " belongs to another build (" +
                 (module != nullptr && module->build != nullptr ? module->build : "none") +
                 "; this program is " + build + ")";
        return nullptr;
    }
    return module;
}

}  // namespace zarn
