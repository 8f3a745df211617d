/*
 * Parses INI text into linked lists of sections and keys, finds and edits entries, and turns the
 * lists back into text. The parser walks a temporary copy held in the IniFile, and its steps share
 * the position and line count kept there. New nodes go to the head of their list, so a lookup,
 * which compares case exactly, meets the last of several duplicates first. Edits set the changed
 * flag, and a flush writes the file only while it is set. Comments in the source text are not
 * kept, so a rewritten file has none.
 */
#include "Base/IniFile.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Null becomes an empty text, so stored values can be used without null checks.
char* CopyText(const char* text) {
    return VEL_COPY_TEXT(text ? text : "", text ? strlen(text) : 0);
}

// Clearing the pointer lets the same field be freed again without harm, as when IniFile_Clear is
// followed by the destructor.
void FreeText(char*& text) {
    if (text) MemoryManager_Free(text);
    text = nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The parser's view of the text; it never reads past size.
class IniParser {
  public:
    explicit IniParser(IniFile& ini) : ini(ini) {}

    void Run() {
        // A UTF-8 byte order mark is stepped over.
        if (Remaining() >= 3 && memcmp(Here(), "\xEF\xBB\xBF", 3) == 0) ini.position += 3;
        while (ParseSection()) {
            while (ParseKey()) {
            }
        }
    }

  private:
    int Remaining() const { return ini.textSize - ini.position; }
    const char* Here() const { return ini.text + ini.position; }
    bool AtEnd() const { return ini.position >= ini.textSize; }
    char Peek() const { return ini.text[ini.position]; }

    // Skips blanks and comments; counts the line feeds passed and the comments.
    void SkipBlanksAndComments() {
        while (!AtEnd()) {
            char c = Peek();
            if (IsBlank(c)) {
                if (c == '\n') ++ini.lineCount;
                ++ini.position;
            } else if (c == '#' || c == ';') {
                // A comment counts as a line of its own, which ParseKey relies on to notice one
                // between '=' and the value. The line end is left for the next pass, which counts
                // its line feed too.
                ++ini.lineCount;
                while (!AtEnd() && !IsLineEnd(Peek()))
                    ++ini.position;
            } else {
                return;
            }
        }
    }

    int Find(char wanted) const {
        const void* found = memchr(Here(), wanted, static_cast<size_t>(Remaining()));
        return found ? static_cast<int>(static_cast<const char*>(found) - ini.text) : -1;
    }

    // Skips ahead to the next '[', ignoring other text before it. The name is taken exactly as it
    // stands between the brackets, inner blanks included. A missing ']' ends the parse.
    bool ParseSection() {
        SkipBlanksAndComments();
        int open = AtEnd() ? -1 : Find('[');
        if (open < 0) return false;
        ini.position = open + 1;
        int close = Find(']');
        if (close < 0) return false;
        IniSection* section =
            new IniSection{ini.sections, nullptr, VEL_COPY_TEXT(ini.text + open + 1, close - open - 1)};
        ini.sections = section;
        ini.position = close + 1;
        return true;
    }

    // One key of the newest section; false when the section has no more keys.
    bool ParseKey() {
        SkipBlanksAndComments();
        if (AtEnd() || Peek() == '[') return false;
        const int start = ini.position;
        const int equals = Find('=');
        if (equals < 0) {
            // With no '=' left there can be no more keys, and moving to the end also makes
            // ParseSection stop.
            ini.position = ini.textSize;
            return false;
        }
        int end = equals;
        // Trims blanks and comment signs before the '=', so "speed ;=5" gives the key "speed".
        while (end > start &&
               (IsBlank(ini.text[end - 1]) || ini.text[end - 1] == '#' || ini.text[end - 1] == ';'))
            --end;
        ini.position = equals + 1;
        // For "a=" followed by a line "b=1", the skip passes a line feed, so a is dropped and
        // parsing goes on at b. "a= ;note" is dropped as well, while "a=" at the very end of the
        // text is kept with an empty value.
        const int linesBefore = ini.lineCount;
        SkipBlanksAndComments();
        if (ini.lineCount != linesBefore) return true; // the value would be on another line: dropped
        std::string value = ReadValue();
        IniSection* section = ini.sections;
        section->keys =
            new IniKey{section->keys, VEL_COPY_TEXT(ini.text + start, end - start), CopyText(value.c_str())};
        return true;
    }

    // A quoted value keeps '#', ';' and outer blanks, and ends at the same quote or at the line
    // end; there are no escapes. An unquoted one stops at a comment sign and loses trailing
    // blanks, so "1 ; note" reads as "1".
    std::string ReadValue() {
        if (AtEnd()) return {};
        const char quote = Peek();
        if (quote == '"' || quote == '\'') {
            const int start = ++ini.position;
            while (!AtEnd() && Peek() != quote && !IsLineEnd(Peek()))
                ++ini.position;
            std::string value(ini.text + start, ini.position - start);
            // Whatever follows the closing quote on this line is dropped, so it is not taken for
            // the next key.
            while (!AtEnd() && !IsLineEnd(Peek()))
                ++ini.position;
            return value;
        }
        const int start = ini.position;
        while (!AtEnd() && Peek() != '#' && Peek() != ';' && !IsLineEnd(Peek()))
            ++ini.position;
        int end = ini.position;
        while (end > start && (ini.text[end - 1] == ' ' || ini.text[end - 1] == '\t'))
            --end;
        return std::string(ini.text + start, end - start);
    }

    IniFile& ini;
};

// The text copy lives only while the parser runs; names and values get copies of their own.
void ParseText(IniFile* ini, const char* text, int size) {
    ini->text = VEL_COPY_TEXT(text, static_cast<size_t>(size));
    ini->textSize = size;
    ini->position = 0;
    ini->lineCount = 0;
    IniParser(*ini).Run();
    FreeText(ini->text);
    ini->textSize = 0;
}

void DeleteKeys(IniKey* key) {
    while (key) {
        // The link is read before the node that holds it is deleted.
        IniKey* next = key->next;
        FreeText(key->key);
        FreeText(key->value);
        delete key;
        key = next;
    }
}

void DeleteSection(IniSection* section) {
    DeleteKeys(section->keys);
    FreeText(section->name);
    delete section;
}

// The reader takes either quote alike: a value holding double quotes goes in single ones, so it reads
// back whole.
char ValueQuote(const char* value) {
    return value && strchr(value, '"') && !strchr(value, '\'') ? '\'' : '"';
}

bool Same(const char* a, const char* b) {
    return a && b && strcmp(a, b) == 0;
}

} // namespace

IniFile::~IniFile() {
    IniFile_Clear(this);
}

IniFile* IniFile_Open(const char* fileName, bool) {
    IniFile* ini = new IniFile;
    ini->fileName = CopyText(fileName);
    int size = 0;
    char* text = static_cast<char*>(LoadSave_ReadSaveOrBundleFile(fileName, &size));
    if (text) {
        ParseText(ini, text, size);
        MemoryManager_Free(text);
    }
    // The INI keeps its file name even when nothing was read, so a later flush can create the
    // file.
    return ini;
}

// No file name is set, so a flush of this INI returns its text without writing a file.
IniFile* IniFile_OpenFromText(const char* text) {
    IniFile* ini = new IniFile;
    if (text) ParseText(ini, text, static_cast<int>(strlen(text)));
    return ini;
}

void IniFile_Delete(IniFile* ini) {
    delete ini;
}

IniSection* IniFile_GetSection(IniFile* ini, const char* name) {
    if (!ini || !name) return nullptr;
    for (IniSection* section = ini->sections; section; section = section->next)
        if (Same(section->name, name)) return section;
    return nullptr;
}

IniKey* IniFile_GetKey(IniFile* ini, const char* section, const char* key) {
    IniSection* found = IniFile_GetSection(ini, section);
    if (!found || !key) return nullptr;
    for (IniKey* entry = found->keys; entry; entry = entry->next)
        if (Same(entry->key, key)) return entry;
    return nullptr;
}

// The result is the entry's own text, not a copy: it must not be freed, and it ends when the key
// is rewritten or deleted. The default comes back as the caller's pointer.
const char* IniFile_ReadString(IniFile* ini, const char* section, const char* key, const char* def) {
    IniKey* entry = IniFile_GetKey(ini, section, key);
    return entry ? entry->value : def;
}

double IniFile_ReadReal(IniFile* ini, const char* section, const char* key, double def) {
    IniKey* entry = IniFile_GetKey(ini, section, key);
    // The default serves only for a missing key; a value that is no number, such as "abc", reads
    // as 0.
    return entry ? strtod(entry->value, nullptr) : def;
}

// Creates the section and key when they are missing; a null value is stored as an empty text. The
// section SYSTEM_COMMAND is never stored: its one known command flushes the INI at once.
bool IniFile_WriteString(IniFile* ini, const char* section, const char* key, const char* value) {
    if (!ini || !section || !key) return false;
    // Set before the command check, so a flush command writes a named file even when no key was
    // changed.
    ini->changed = true;
    if (strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (strcmp(key, "INI_FILE_FLUSH") == 0 && value && strcmp(value, "NOW") == 0)
            MemoryManager_Free(IniFile_Flush(ini));
        return true;
    }
    IniKey* entry = IniFile_GetKey(ini, section, key);
    if (!entry) {
        IniSection* owner = IniFile_GetSection(ini, section);
        if (!owner) owner = ini->sections = new IniSection{ini->sections, nullptr, CopyText(section)};
        entry = owner->keys = new IniKey{owner->keys, CopyText(key), nullptr};
    }
    FreeText(entry->value);
    entry->value = CopyText(value);
    return true;
}

bool IniFile_DeleteKey(IniFile* ini, const char* section, const char* key) {
    IniSection* owner = IniFile_GetSection(ini, section);
    if (!owner || !key) return false;
    // Walking the links rather than the nodes lets the first key be unlinked like the others.
    for (IniKey** link = &owner->keys; *link; link = &(*link)->next) {
        if (Same((*link)->key, key)) {
            IniKey* found = *link;
            *link = found->next;
            // DeleteKeys frees a whole chain, so the key is cut off from those after it first.
            found->next = nullptr;
            DeleteKeys(found);
            ini->changed = true;
            return true;
        }
    }
    return false;
}

// Removes the first section of that name together with its keys; a duplicate further down the list
// stays.
bool IniFile_DeleteSection(IniFile* ini, const char* section) {
    if (!ini || !section) return false;
    for (IniSection** link = &ini->sections; *link; link = &(*link)->next) {
        if (Same((*link)->name, section)) {
            IniSection* found = *link;
            *link = found->next;
            DeleteSection(found);
            ini->changed = true;
            return true;
        }
    }
    return false;
}

char* IniFile_Flush(IniFile* ini) {
    if (!ini) return nullptr;
    std::string text;
    // Sections and keys come out in list order, newest first, so a parsed "[a]" then "[b]" is
    // written with b before a.
    for (IniSection* section = ini->sections; section; section = section->next) {
        text += '[';
        text += section->name;
        text += "]\r\n";
        for (IniKey* key = section->keys; key; key = key->next) {
            text += key->key;
            text += '=';
            const char quote = ValueQuote(key->value);
            text += quote;
            text += key->value;
            text += quote;
            text += "\r\n";
        }
    }
    if (ini->changed) {
        // A failed write keeps the changed flag, so the next flush tries again.
        bool written = !ini->fileName ||
                       LoadSave_WriteSaveFile(ini->fileName, text.data(), static_cast<int>(text.size()));
        // An INI without a file name counts as written, so its flag is cleared too.
        if (written) ini->changed = false;
    }
    return VEL_COPY_TEXT(text.c_str(), text.size());
}

// Frees the lists, the file name and any parser text but leaves the object usable. With its name
// gone, later flushes write no file.
void IniFile_Clear(IniFile* ini) {
    if (!ini) return;
    while (ini->sections) {
        IniSection* next = ini->sections->next;
        DeleteSection(ini->sections);
        ini->sections = next;
    }
    FreeText(ini->fileName);
    FreeText(ini->text);
}
