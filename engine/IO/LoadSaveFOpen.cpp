/*
 * Linked lists of accepted file names, newest first; each entry owns a copy of its text and
 * matches either that exact name or names beginning with it.
 */
#include "IO/LoadSaveFOpen.h"
#include <cstdlib>
#include <cstring>

FileNameListEntry* OpenDialogNameList = nullptr;
FileNameListEntry* SaveDialogNameList = nullptr;

void FileNameList_Add(FileNameListEntry*& head, const char* name, bool isPrefix) {
    if (!name) return;
    head = new FileNameListEntry{head, strdup(name), isPrefix};
}

namespace {
bool EntryMatches(const FileNameListEntry& entry, const char* name) {
    // The prefix "saves/" accepts "saves/a.txt" but not "save".
    if (entry.isPrefix) return strncmp(name, entry.text, strlen(entry.text)) == 0;
    return strcmp(name, entry.text) == 0;
}
} // namespace

bool FileNameList_Match(const FileNameListEntry* head, const char* name) {
    if (!name) return false;
    for (const FileNameListEntry* entry = head; entry; entry = entry->next)
        if (EntryMatches(*entry, name)) return true;
    return false;
}

bool FileNameList_MatchPrefix(const FileNameListEntry* head, const char* name) {
    if (!name) return false;
    for (const FileNameListEntry* entry = head; entry; entry = entry->next)
        if (entry->isPrefix && EntryMatches(*entry, name)) return true;
    return false;
}

void FileNameList_Clear(FileNameListEntry*& head) {
    while (head) {
        // The link is read before its entry is deleted. The head ends as null, so the list can be
        // filled again.
        FileNameListEntry* next = head->next;
        free(head->text);
        delete head;
        head = next;
    }
}
