#include "app/window_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

namespace zarn {

namespace {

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
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string loaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown reason";
}

}  // namespace

std::vector<std::string> windowModulePlaces(const std::string& programFile) {
    const std::string folder = folderOf(programFile);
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
        if (exists(place)) {
            path = place;
            break;
        }
    }
    const std::string named = "the window module " + path;
    // Never unloaded: the windows' code runs until the process ends.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        whyNot = named + " cannot be loaded: " + loaderError();
        return nullptr;
    }
    const auto entry =
        reinterpret_cast<ui::gtk::WindowModuleEntry>(::dlsym(handle, ui::gtk::kWindowModuleEntry));
    if (entry == nullptr) {
        whyNot = named + " is not one of this program: " + loaderError();
        return nullptr;
    }
    const ui::gtk::WindowModule* module = entry();
    const std::string build = ui::gtk::windowModuleBuild();
    if (module == nullptr || module->build == nullptr || build != module->build) {
        whyNot = named + " belongs to another build (" +
                 (module != nullptr && module->build != nullptr ? module->build : "none") +
                 "; this program is " + build + ")";
        return nullptr;
    }
    return module;
}

}  // namespace zarn
