#pragma once
// The file family of built-ins.

// Creates the folder part of a path (cut at its last '\', else its last '/') with its missing parents;
// nothing when the path has no separator.
void File_CreateParentDirectory(const char* path);
