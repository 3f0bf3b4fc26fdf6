/*
 * Loads a shared library and looks up one symbol in it, handing back failures as the loader's
 * text.
 */
#include "platform/program_module.h"

#include <dlfcn.h>

namespace zarn {

namespace {

std::string loaderError() {
    // Reading the message also clears it, so one call fetches it; a std::string cannot be built
    // from null.
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown reason";
}

}  // namespace

ModuleEntry openModuleEntry(const std::string& path, const char* entry) {
    ModuleEntry found;
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        found.whyNot = loaderError();
        return found;
    }
    // Stays true when the symbol is missing, which tells that case from a failed load.
    found.opened = true;
    found.address = ::dlsym(handle, entry);
    if (found.address == nullptr) found.whyNot = loaderError();
    return found;
}

}  // namespace zarn
