#pragma once
// The open-file and save-file dialogs. The filter is a list of description and pattern texts in pairs,
// all split by "|". The process's current folder is the same after the dialog as before it.

#include <string>

// True with the chosen path (whole, however long) after the player chose a file; false after Cancel or
// when no dialog could be shown. Filter, folder and caption may be null.
bool Dialog_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string& path);
// The same; a chosen name without an extension gets the filter's first one.
bool Dialog_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string& path);

// The characters after the first dot that follows the filter's first "|", up to the next "|"; empty
// when there is no such dot.
std::string Dialog_DefaultExtension(const char* filter);
