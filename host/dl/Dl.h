#pragma once
// Shared libraries loaded at run time: the only place that loads one.

#include <string>

#include "host/compiler/FalseReports.h"

namespace host {

// Loads a library by its absolute path (a system library by its file name, "libname.so.N", as the
// dynamic linker finds it) with every symbol bound now and none shared with other libraries; null on
// failure, with the system's reason in `error`.
void* Library_Open(const char* path, std::string* error);
// The address of an exported symbol, or null.
void* Library_Symbol(void* library, const char* name);
// The exported function `name` into `out`; false when the library lacks it.
template <typename Function> bool Library_Bind(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(Library_Symbol(library, name));
    return out != nullptr;
}
void Library_Close(void* library);

// A library's functions, bound at once when it was loaded; `error` says why not when `loaded` is false.
template <typename Api> struct LoadedLibrary {
    Api api{};
    bool loaded = false;
    std::string error;
};

// Loads the library and has `bindAll(library, api)` bind every function the caller uses. Kept in a
// function-local static, it is loaded at its first use, once for the run, and never unloaded.
template <typename Api, typename BindAll> LoadedLibrary<Api> Library_Load(const char* path, BindAll bindAll) {
    LoadedLibrary<Api> result;
    void* library = Library_Open(path, &result.error);
    if (!library) return result;
    result.loaded = bindAll(library, result.api);
    if (!result.loaded) {
        VEL_FALSE_STRING_SUM_REPORT_BEGIN
        result.error = std::string(path) + ": a function this program calls is missing";
        VEL_FALSE_REPORT_END
        Library_Close(library);
    }
    return result;
}

// A private, writable copy of `size` bytes of this program's own read-only data at `address`, made by
// mapping the program's file: a page is read when first touched and copied only when written. Null
// when the bytes are not in the program's file as loaded. Given back with ImageCopy_Release.
void* ImageCopy_Map(const void* address, size_t size);
void ImageCopy_Release(void* copy, size_t size);

// The path with every link and "." or ".." resolved; empty when it does not exist.
std::string RealPath(const char* path);

} // namespace host
