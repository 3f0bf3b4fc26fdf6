#pragma once

#include <string>

namespace zarn {

// A module of the program's own code (the window module), opened while the program
// runs and never closed: its code runs until the process ends.
struct ModuleEntry {
    // The address of the entry symbol; null when the module could not be opened or has
    // no such symbol.
    void* address = nullptr;
    // Whether the file was opened as a module at all.
    bool opened = false;
    // Why not, in the system loader's words, when address is null.
    std::string whyNot;
};

// Opens the module at the absolute path, resolving every symbol it needs at once and
// keeping its own symbols to itself, and looks up its entry. Only the systems whose
// program loads its windows this way (Linux) implement it.
[[nodiscard]] ModuleEntry openModuleEntry(const std::string& path, const char* entry);

}  // namespace zarn
