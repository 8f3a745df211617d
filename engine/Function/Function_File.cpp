#include "Function/Function_File.h"
#include <cstring>
#include <string>
#include "Support/Support_FileM.h"

void File_CreateParentDirectory(const char* path) {
    if (!path) return;
    std::string folder = path;
    size_t cut = folder.find_last_of('\\');
    if (cut == std::string::npos) cut = folder.find_last_of('/');
    if (cut == std::string::npos) return;
    folder.resize(cut);
    if (folder.empty()) return;
    DirectoryCreate(folder.data());
}
