/*
 * Emulates C file handles on whole files held in memory, and keeps linked lists of accepted file
 * names. An open loads the content into a grow buffer whose position serves as the file position,
 * so reads, writes and seeks touch no disk. A handle open for writing reaches the save location
 * when it is closed, and the close also frees the handle. The name lists own copies of their texts
 * and are matched as exact names or as prefixes.
 */
#include "Base/LoadSaveFOpen.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "Buffer/IBuffer.h"
#include "Base/LoadSave.h"
#include "host/fs/Fs.h"
#include "Platform/MemoryManager.h"
#include "Base/Text.h"

FileNameListEntry* OpenDialogNameList = nullptr;
FileNameListEntry* SaveDialogNameList = nullptr;
FileNameListEntry* AllowedSaveLocations = nullptr;

void FileNameList_Add(FileNameListEntry*& head, const char* name, bool isPrefix) {
    if (!name) return;
    // The new entry goes in front and owns its copy of the name. Duplicates are kept.
    head = new FileNameListEntry{head, strdup(name), isPrefix};
}

namespace {
bool EntryMatches(const FileNameListEntry& entry, const char* name) {
    // The comparison is by bytes and knows no path components, so a folder prefix has to end with
    // '/': "a/b/" accepts "a/b/c" but not "a/bc", while "a/b" would accept both.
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
    // Exact entries are passed over here, even one equal to the name.
    for (const FileNameListEntry* entry = head; entry; entry = entry->next)
        if (entry->isPrefix && EntryMatches(*entry, name)) return true;
    return false;
}

void FileNameList_Clear(FileNameListEntry*& head) {
    while (head) {
        // The link is read before its entry is deleted. The text came from strdup and the entry
        // from new, hence free for one and delete for the other. The caller's head ends up null,
        // so the list can be filled again.
        FileNameListEntry* next = head->next;
        free(head->text);
        delete head;
        head = next;
    }
}

// --- in-memory files ----------------------------------------------------------------------------------

namespace {
bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the longest decimal number at the start of the bytes: sign, digits with an optional
// point, an optional exponent. 0 when there is none.
size_t NumberLength(const uint8_t* bytes, size_t count) {
    // For "-12.5e3x" the sign, "12", the point and "5" bring this to 5, and the exponent to 7; the
    // "x" stays unread.
    size_t at = 0;
    if (at < count && (bytes[at] == '+' || bytes[at] == '-')) ++at;
    size_t digits = 0;
    while (at < count && IsAsciiDigit(bytes[at]))
        ++at, ++digits;
    if (at < count && bytes[at] == '.') {
        ++at;
        while (at < count && IsAsciiDigit(bytes[at]))
            ++at, ++digits;
    }
    // Digits on one side of the point are enough: ".5" and "5." are numbers, "." and "-" are not.
    if (digits == 0) return 0;
    if (at < count && (bytes[at] == 'e' || bytes[at] == 'E')) {
        size_t exponent = at + 1;
        if (exponent < count && (bytes[exponent] == '+' || bytes[exponent] == '-')) ++exponent;
        // An exponent counts only with a digit in it, so "12e+" gives 2 and leaves "e+" for the
        // next read.
        if (exponent < count && IsAsciiDigit(bytes[exponent])) {
            while (exponent < count && IsAsciiDigit(bytes[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    return at;
}
} // namespace

namespace {
// The bytes of a file opened for writing reach the disk only when it is closed, so a target that can
// never take them (a folder of that name) must fail the open, not the close nobody checks.
bool CannotBeWritten(const char* name) {
    char path[2048];
    return !LoadSave_GetSaveFileName(path, sizeof path, name) || host::IsDirectory(path);
}
} // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = strchr(mode, 't') != nullptr;
    const bool read = strchr(mode, 'r') || strchr(mode, 'a');
    const bool write = strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
    const bool append = strchr(mode, 'a') != nullptr;
    // Tested before anything is loaded, so a refusal has nothing to free.
    if (write && CannotBeWritten(name)) return nullptr;
    LoadSaveFile* file = nullptr;
    if (read) {
        int size = 0;
        // The game folder comes first here and the save area second, the reverse of
        // LoadSave_ReadSaveOrBundleFile. An empty file still yields a block, so it opens as empty
        // and does not count as missing.
        void* block = LoadSave_ReadBundleFile(name, &size);
        if (!block) block = LoadSave_ReadSaveFile(name, &size);
        if (block) {
            file = new LoadSaveFile{new Buffer_Standard(size, BUFFER_GROW, 1), false, nullptr, false};
            file->buffer->WriteBlock(block, 1, size);
            file->buffer->Seek(0, 0);
            MemoryManager_Free(block);
            const uint8_t* bytes = file->buffer->data;
            // The mark stays in the buffer and only the position passes it, so a file written back
            // keeps it.
            if (text && size >= 3 && bytes[0] == 239 && bytes[1] == 187 && bytes[2] == 191)
                file->buffer->Seek(0, 3);
        }
    }
    // With 'w' alone nothing was loaded and the file starts empty. A missing file opened with 'a'
    // or "r+" gets an empty buffer too. An existing one opened with "r+" keeps the position at its
    // start, so writes overwrite; 'a' moves to the end.
    if (write) {
        if (!file)
            file = new LoadSaveFile{new Buffer_Standard(0, BUFFER_GROW, 1), false, nullptr, false};
        else if (append)
            file->buffer->Seek(2, 0);
        file->name = strdup(name);
        file->writeMode = true;
    }
    if (file) file->textMode = text;
    return file;
}

bool LoadSave_fclose(LoadSaveFile* file) {
    if (!file) return false;
    bool written = true;
    // The save has to come before the buffer is deleted. The handle is gone afterwards even when
    // the write failed, so the close cannot be tried again.
    if (file->writeMode && file->name) written = file->buffer->Save(file->name, 0, file->buffer->used);
    free(file->name);
    delete file->buffer;
    delete file;
    return written;
}

int32_t LoadSave_ftell(LoadSaveFile* file) {
    return file ? file->buffer->position : 0;
}

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin) {
    if (!file) return 0;
    // Seek takes the origin first and the offset second. An origin outside 0 to 2 leaves the
    // position where it is.
    if (origin >= 0 && origin <= 2) file->buffer->Seek(origin, offset);
    return file->buffer->position;
}

bool LoadSave_feof(LoadSaveFile* file) {
    return !file || file->buffer->position >= file->buffer->size;
}

bool LoadSave_feoln(LoadSaveFile* file) {
    if (LoadSave_feof(file)) return true;
    const uint8_t next = file->buffer->data[file->buffer->position];
    return next == '\r' || next == '\n';
}

uint8_t LoadSave_fgetc(LoadSaveFile* file) {
    if (!file) return 255;
    if (LoadSave_feof(file)) {
        file->buffer->Seek(1, 1);
        return 255;
    }
    return file->buffer->data[file->buffer->position++];
}

int32_t LoadSave_freadnumber(LoadSaveFile* file, double* value) {
    *value = 0;
    if (!file) return 0;
    IBuffer& buffer = *file->buffer;
    const int32_t start = buffer.position;
    // Blanks stay consumed even when no number follows: "  12.5 " answers 6 and "  x" answers 2
    // with the value 0.
    while (buffer.position < buffer.size && IsBlank(buffer.data[buffer.position]))
        ++buffer.position;
    if (buffer.position >= buffer.size) return buffer.position - start;
    const uint8_t* at = buffer.data + buffer.position;
    const size_t length = NumberLength(at, static_cast<size_t>(buffer.size - buffer.position));
    if (length > 0) {
        // The copy gives strtod a terminator and limits it to the measured length. On the buffer
        // itself it would also take forms such as "0x1F", of which only the "0" is read here.
        const std::string number(reinterpret_cast<const char*>(at), length);
        *value = strtod(number.c_str(), nullptr);
        buffer.position += static_cast<int32_t>(length);
    }
    return buffer.position - start;
}

int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveFile* file) {
    if (!file) return 0;
    return file->buffer->ReadBlock(destination, size, count);
}

int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveFile* file) {
    if (!file) return 0;
    return file->buffer->WriteBlock(source, size, count);
}

int32_t LoadSave_fputs(LoadSaveFile* file, const char* text) {
    if (!file || !text || !text[0]) return 0;
    std::string converted;
    for (size_t i = 0; text[i]; ++i) {
        // "a\nb\r\n" becomes "a\r\nb\r\n", so 5 characters in the text are 6 bytes written.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return LoadSave_fwrite(converted.data(), 1, static_cast<int32_t>(converted.size()), file);
}
