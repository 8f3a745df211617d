#pragma once
// Files, folders, path splitting and starting programs. Returned texts are memory-manager blocks
// that the caller frees.

#include <string>
#include <vector>

bool FileExists(const char* path);
bool DirectoryExists(const char* path);
// Creates the folder and its missing parents; removes one final separator from the caller's text.
bool DirectoryCreate(char* path);
bool CreateSingleDirectory(const char* path);
void DirectoryDestroy(const char* path);
// Deletes a folder tree without following symbolic links; true when the folder itself was removed.
bool DeleteTree(const char* path);
bool IsDotEntry(const char* name);

char* GetWorkingDirectory();
char* GetTempDirectory();
void TempDirectory_Init();

char* ExtractFilePath(const char* path);
char* ExtractFileName(const char* path);
char* ExtractFileExt(const char* path);
char* ExtractFileDrive(const char* path);
char* StripTrailingBackslash(char* path);

// Opens the target with the desktop's handler (xdg-open); false when there is none.
bool ShellOpen(const char* target, const char* parameters, const char* folder);
// Starts the program with its arguments split as a shell would quote them, but never through a
// shell; with wait set, returns after it ended, pumping messages meanwhile.
bool ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait);
// The quote-aware splitter of ExecuteProgram: blanks separate, double quotes group, backslash
// escapes a quote inside quotes.
std::vector<std::string> SplitProgramArguments(const char* text);

void Support_ShutdownHook();

// File attribute bits (fa_readonly, fa_hidden, fa_sysfile, fa_volumeid, fa_directory, fa_archive).
constexpr int FileAttributeReadOnly = 1, FileAttributeHidden = 2, FileAttributeDirectory = 16,
              FileAttributeArchive = 32, FileAttributeMask = 0x37;
// Appends to the list the names matching the save-area mask, then the mask beside the game (wildcards
// * and ?, case-insensitive in the name part), that pass the attribute filter: folders when it has the
// folder bit; files when it has no other bit or shares one with them. ".", ".." and names already in
// the list are skipped.
void Find_CollectFiles(std::vector<std::string>* list, const char* saveMask, const char* bundleMask,
                       double filter);
// The attribute bits of the first entry matching the path (masked with 0x37); 0 when none matches.
int File_GetAttributes(const char* path);
