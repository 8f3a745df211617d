#pragma once
#include <cstdint>
// File names the player chose in the file dialogs: the mappings accept them although they lie
// outside the game's folders.

struct FileNameListEntry {
    FileNameListEntry* next;
    char* text;
    bool isPrefix;
};

void FileNameList_Add(FileNameListEntry*& head, const char* name, bool isPrefix);
bool FileNameList_Match(const FileNameListEntry* head, const char* name);
bool FileNameList_MatchPrefix(const FileNameListEntry* head, const char* name);
void FileNameList_Clear(FileNameListEntry*& head);

// Names returned by get_open_filename / get_open_filename_ext and by the save dialogs.
extern FileNameListEntry* OpenDialogNameList;
extern FileNameListEntry* SaveDialogNameList;
// Paths and folder prefixes that writes may use as they are ("temprloc" of the async groups adds
// folders). A prefix holds whole path components only: nothing leaves its folder.
extern FileNameListEntry* AllowedSaveLocations;

// An open in-memory file: read whole at open, written whole to the save location at close.
class IBuffer;
struct LoadSaveFile {
    IBuffer* buffer; // a grow buffer with the content; its position is the file position
    bool textMode;   // the mode had 't'
    char* name;      // the name to write back to; set only for files open for writing
    bool writeMode;  // written back at close
};

// Modes are letters in any order: 'r' reads, 'w' starts empty, 'a' reads and appends, '+' writes,
// 't' skips a leading byte-order mark. Null for a read-only mode and a missing file.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// Writes the used bytes back when open for writing; false when that write failed.
bool LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_ftell(LoadSaveFile* file);
// Origin 0 from the start, 1 from the position, 2 from the end; answers the position.
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin);
bool LoadSave_feof(LoadSaveFile* file);
// At the end, or before a CR or LF.
bool LoadSave_feoln(LoadSaveFile* file);
// The next byte; 255 at the end (the position still moves one byte on).
uint8_t LoadSave_fgetc(LoadSaveFile* file);
// Skips white space and reads the longest decimal number there (0 when there is none); answers the
// bytes consumed.
int32_t LoadSave_freadnumber(LoadSaveFile* file, double* value);
int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveFile* file);
int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveFile* file);
// Writes the text with every LF that has no CR before it written as CR LF; answers the bytes written.
int32_t LoadSave_fputs(LoadSaveFile* file, const char* text);
