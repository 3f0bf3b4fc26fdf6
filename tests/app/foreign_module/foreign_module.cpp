// A window module that is not this program's, for the program to refuse before it calls
// anything in it: one of another build (ZARN_FOREIGN_BUILD), or one without the entry.

namespace {

// The shape of the program's WindowModule, written out on purpose: this module knows
// nothing of the program's headers, as one from another build would not.
struct ForeignModule {
    const char* build;
    void* calls[2];
};

}  // namespace

#ifdef ZARN_FOREIGN_BUILD
extern "C" __attribute__((visibility("default"))) const ForeignModule* zarn_gtk_module_2() {
    static const ForeignModule module{ZARN_FOREIGN_BUILD, {nullptr, nullptr}};
    return &module;
}
#else
extern "C" __attribute__((visibility("default"))) int zarn_gtk_module_0() {
    return 0;
}
#endif
