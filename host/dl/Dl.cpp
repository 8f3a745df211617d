#include "host/dl/Dl.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace host {

void* Library_Open(const char* path, std::string* error) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "";
    }
    return library;
}

void* Library_Symbol(void* library, const char* name) {
    return library && name ? dlsym(library, name) : nullptr;
}

void Library_Close(void* library) {
    if (library) dlclose(library);
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

} // namespace host
