#pragma once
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
