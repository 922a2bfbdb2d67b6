// How the project's test hosts open a plugin's module: dlopen on Linux,
// LoadLibrary on Windows (where the hosts run under Wine). Not part of any
// plugin.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>

inline void *openModule(const char *path, std::string &error) {
    HMODULE module = LoadLibraryA(path);
    if (!module) error = "LoadLibrary failed: error " + std::to_string(GetLastError());
    return reinterpret_cast<void *>(module);
}

inline void *moduleSymbol(void *module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

inline void closeModule(void *module) {
    FreeLibrary(static_cast<HMODULE>(module));
}
#else
#include <dlfcn.h>

inline void *openModule(const char *path, std::string &error) {
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) error = dlerror();
    return module;
}

inline void *moduleSymbol(void *module, const char *name) {
    return dlsym(module, name);
}

inline void closeModule(void *module) {
    dlclose(module);
}
#endif
