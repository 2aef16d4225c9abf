// Libraries reached through the copy Qt has loaded, not linked: XCB through
// Qt's X11 plugin. Linked, a library
// would stand in the global symbol scope before Qt, and every symbol the
// dynamic linker looks up at start-up, most of them Qt's own, would be
// looked for in it first.
#pragma once

#include <dlfcn.h>

namespace dentaku::platform {

// `name` in the loaded library `file`, or nullptr where either is missing.
// The global scope is searched first: a library that one of Qt's own
// libraries links (libxcb, through libX11) is found there in one lookup,
// whereas the first dlopen of a library loaded only as a dependency builds
// its whole search list, which at start-up costs more than the request it
// serves.
template <class Function>
Function* LoadedSymbol(const char* file, const char* name) {
    if (void* const global = dlsym(RTLD_DEFAULT, name)) return reinterpret_cast<Function*>(global);
    void* const library = dlopen(file, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    auto* const symbol = reinterpret_cast<Function*>(dlsym(library, name));
    dlclose(library);  // the plugin's reference keeps it loaded
    return symbol;
}

} // namespace dentaku::platform
