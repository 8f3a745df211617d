#pragma once
// Shared libraries loaded at run time: the only place that loads one.

#include <string>

namespace host {

// Loads a library by its absolute path (a system library by its file name, "libname.so.N", as the
// dynamic linker finds it) with every symbol bound now and none shared with other libraries; null on
// failure, with the system's reason in `error`.
void* Library_Open(const char* path, std::string* error);
// The address of an exported symbol, or null.
void* Library_Symbol(void* library, const char* name);
void Library_Close(void* library);

// The path with every link and "." or ".." resolved; empty when it does not exist.
std::string RealPath(const char* path);

} // namespace host
