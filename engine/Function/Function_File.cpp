/*
 * Gives scripts numbered binary files, numbered text files and one unnumbered file held in memory,
 * and registers these built-ins together with the neighbouring file, ini, http and json ones. A
 * numbered open finds a free id, maps the name to a location in the save area or the bundle,
 * stores the handle in a slot and returns the id, or -1 when it fails. Later calls find the slot
 * again by that id and its open state, and a close makes the id free for reuse. The slot tables
 * and the in-memory file are shared by all these functions with no lock of their own.
 * Function_File_Init clears them and has to run before the first open.
 */
#include "Function/Function_File.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "Buffer/IBuffer.h"
#include "Function/Function_File_Builtins.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Support/Support_FileM.h"
#include "host/fs/Fs.h"

// Cuts the path at its last separator and creates what is left: saves/a/b.txt creates saves/a. A
// forward slash is looked for only when there is no backslash. A bare a.txt has no folder, and
// /a.txt leaves an empty one, so neither creates anything.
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

// The answer can be empty; TextWritePath takes that as a failed open.
std::string File_SaveLocation(const char* name) {
    return LoadSave_MapSaveName(LoadSave_CurrentRoots(), name);
}

std::string File_ReadLocation(const char* name) {
    return LoadSave_MapBundleName(LoadSave_CurrentRoots(), name);
}

// The save area wins, so a copy written there hides the bundled file of the same name. When
// neither exists, a caller that may create the file gets the save location, and one that must read
// gets an empty string.
std::string File_ExistingLocation(const char* name, bool fallBackToSave) {
    if (LoadSave_SaveFileExists(name)) return File_SaveLocation(name);
    if (LoadSave_BundleFileExists(name)) return File_ReadLocation(name);
    return fallBackToSave ? File_SaveLocation(name) : std::string();
}

void File_Report(const char* text) {
    ReportScriptError(text, false);
}

// The old value is freed before the text is copied, so text must not point into the string that
// result still holds.
void File_SetText(ScriptValue* result, const char* text) {
    ValueFree(result);
    ValueMakeString(result, text ? text : "");
}

// Frees first, so it can be called twice on one result. The opens rely on this: they store -1 at
// the start and the id at the end.
void File_SetNumber(ScriptValue* result, double number) {
    ValueFree(result);
    ValueSetReal(result, number);
}

namespace {

// Ids run from 1 to 31. Slot 0 is not handed out, because both searches start at 1.
constexpr int32_t SlotCount = 32;
// TextFree must stay 0, since the state table starts out zeroed and would otherwise begin with
// every slot taken. The in-memory file uses the same three states.
constexpr int32_t TextFree = 0, TextReading = 1, TextWriting = 2;
// These values index the table of open modes in F_FileBinOpen, so their order and that table's
// must agree.
constexpr int32_t ModeRead = 0, ModeWrite = 1, ModeReadWrite = 2;

// The slot owns its name, which comes from strdup, and its handle. Whether it is in use is not
// recorded here but in BinaryFileOpen and TextFileState, under the same index. Only the binary
// files use mode.
struct FileSlot {
    char* name = nullptr;
    int32_t mode = 0;
    LoadSaveFile* handle = nullptr;
};

FileSlot BinaryFileSlots[SlotCount];
bool BinaryFileOpen[SlotCount];
FileSlot TextFileSlots[SlotCount];
int32_t TextFileState[SlotCount];

// The name was made by strdup, so it goes back through free, which accepts null. Clearing the
// pointer makes a repeated call harmless.
void FreeName(FileSlot& slot) {
    free(slot.name);
    slot.name = nullptr;
}

// Clearing the handle keeps a second call from closing the same stream again.
void CloseHandle(FileSlot& slot) {
    if (slot.handle) LoadSave_fclose(slot.handle);
    slot.handle = nullptr;
}

// The lowest free id is taken, so ids come back quickly: with 1 and 3 open and 2 just closed, the
// next open returns 2. An id kept after its close may then name another file.
int32_t FreeBinaryId() {
    for (int32_t id = 1; id < SlotCount; ++id)
        if (!BinaryFileOpen[id]) return id;
    return -1;
}

int32_t FreeTextId() {
    for (int32_t id = 1; id < SlotCount; ++id)
        if (TextFileState[id] == TextFree) return id;
    return -1;
}

// The slot of an open binary file, or the report every binary built-in gives for a bad id.
FileSlot* OpenBinary(ScriptValue* args, int32_t argc, const char* message) {
    const int32_t id = GivenInt32(args, argc, 0);
    // The range is tested first, because the id comes straight from the script and indexes the
    // arrays.
    if (id >= 1 && id < SlotCount && BinaryFileOpen[id]) return &BinaryFileSlots[id];
    File_Report(message);
    return nullptr;
}

// The state must match exactly, so reading from a file open for writing gives the same report as
// an id that was never opened.
FileSlot* TextInState(ScriptValue* args, int32_t argc, int32_t state, const char* message) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (id >= 1 && id < SlotCount && TextFileState[id] == state) return &TextFileSlots[id];
    File_Report(message);
    return nullptr;
}

FileSlot* TextForReading(ScriptValue* args, int32_t argc) {
    return TextInState(args, argc, TextReading, "File is not opened for reading.");
}

FileSlot* TextForWriting(ScriptValue* args, int32_t argc) {
    return TextInState(args, argc, TextWriting, "File not opened for writing.");
}

// A text id for a new open, with a name left in its slot freed; -1 after the report.
int32_t TakeTextId() {
    const int32_t id = FreeTextId();
    if (id < 0) {
        File_Report("Cannot open another file (maximum exceeded).");
        return -1;
    }
    // The id is not reserved yet: its state stays TextFree until StartText runs. An open that
    // fails after this point has nothing to undo.
    FreeName(TextFileSlots[id]);
    return id;
}

// Hands the open file over to the slot, which F_FileTextClose later closes. The slot's old name
// must be gone by now, as TakeTextId sees to, or the new pointer would overwrite one still owed a
// free.
void StartText(int32_t id, const std::string& name, LoadSaveFile* handle, int32_t state) {
    TextFileSlots[id].name = strdup(name.c_str());
    TextFileSlots[id].handle = handle;
    TextFileState[id] = state;
}

// Opens the path into the text slot; the console line names the path when it does not open.
void OpenTextSlot(ScriptValue* result, int32_t id, const std::string& path, const char* mode, int32_t state) {
    LoadSaveFile* file = LoadSave_fopen(path.c_str(), mode);
    // On failure the result keeps the -1 its caller stored, and the slot stays free.
    if (!file) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    StartText(id, path, file, state);
    File_SetNumber(result, id);
}

// The save location of a text file to write, its folder made; empty after the console line.
std::string TextWritePath(const char* name) {
    const std::string path = File_SaveLocation(name);
    if (path.empty()) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return path;
    }
    // The folder has to be there before the open for writing that follows.
    File_CreateParentDirectory(path.c_str());
    return path;
}

// Expects a checked id from 1 to 31. Handle, name and flag go together, so FreeBinaryId can hand
// the slot out again.
void CloseBinary(int32_t id) {
    CloseHandle(BinaryFileSlots[id]);
    FreeName(BinaryFileSlots[id]);
    BinaryFileOpen[id] = false;
}

// --- binary files -------------------------------------------------------------------------------------

VEL_BUILTIN(F_FileBinOpen) {
    // Stored first, so each early return below already reports a failure.
    File_SetNumber(result, -1);
    const int32_t id = FreeBinaryId();
    if (id < 0) {
        File_Report("Cannot open another file (maximum exceeded).");
        return;
    }
    FileSlot& slot = BinaryFileSlots[id];
    // Whatever handle or name the free slot still holds is released before it is overwritten.
    CloseHandle(slot);
    FreeName(slot);
    const char* name = GivenString(args, argc, 0);
    int32_t mode = GivenInt32(args, argc, 1);
    // Any number but 0 and 1 counts as 2, so 7 and -1 both become 2. This keeps the index into the
    // three mode strings within range.
    if (mode != ModeRead && mode != ModeWrite) mode = ModeReadWrite;
    // A name found nowhere maps to the save location in every mode, so reading a missing file
    // fails at the open and not here.
    const std::string path = File_ExistingLocation(name, true);
    if (mode != ModeRead) File_CreateParentDirectory(path.c_str());
    static const char* const modes[] = {"rb", "wb", "rw"};
    LoadSaveFile* handle = path.empty() ? nullptr : LoadSave_fopen(path.c_str(), modes[mode]);
    if (!handle) {
        DebugConsole->Output("Error opening binary file %s\n", name);
        return;
    }
    // The path is kept because F_FileBinRewrite opens the file again by it.
    slot.name = strdup(path.c_str());
    slot.handle = handle;
    slot.mode = mode;
    // Set only after the open has succeeded; until then the id still counts as free.
    BinaryFileOpen[id] = true;
    File_SetNumber(result, id);
}

VEL_BUILTIN(F_FileBinRewrite) {
    FileSlot* slot = OpenBinary(args, argc, "Trying to rewrite unopened file.");
    if (!slot) return;
    // The old stream is closed before the same path is opened again, since the wb+ mode empties
    // the file.
    CloseHandle(*slot);
    slot->handle = LoadSave_fopen(slot->name, "wb+");
    LoadSave_fseek(slot->handle, 0, 0);
    // From here on F_FileBinReadByte refuses this file, whatever mode it was first opened with.
    slot->mode = ModeWrite;
}

VEL_BUILTIN(F_FileBinClose) {
    if (!OpenBinary(args, argc, "Trying to close unopened file.")) return;
    // OpenBinary has checked the id, which CloseBinary needs because it indexes without a test.
    CloseBinary(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_FileBinSeek) {
    FileSlot* slot = OpenBinary(args, argc, "File is not opened.");
    // The offset counts from the start of the file, not from the current position.
    if (slot) LoadSave_fseek(slot->handle, GivenInt32(args, argc, 1), 0);
}

VEL_BUILTIN(F_FileBinSize) {
    FileSlot* slot = OpenBinary(args, argc, "File is not opened.");
    if (!slot) return;
    const int32_t position = LoadSave_ftell(slot->handle);
    // The size is what the seek to the end returns. In a file of 100 bytes read up to 10, position
    // holds 10 and size 100.
    const int32_t size = LoadSave_fseek(slot->handle, 0, 2);
    // Puts the file back where it was, so asking for the size between two reads does not disturb
    // them.
    LoadSave_fseek(slot->handle, position, 0);
    File_SetNumber(result, size);
}

VEL_BUILTIN(F_FileBinPosition) {
    FileSlot* slot = OpenBinary(args, argc, "File is not opened.");
    if (slot) File_SetNumber(result, LoadSave_ftell(slot->handle));
}

VEL_BUILTIN(F_FileBinReadByte) {
    FileSlot* slot = OpenBinary(args, argc, "File is not opened.");
    if (!slot) return;
    // A failed read therefore gives 0 together with the report, and the script always reads a
    // number from an open file.
    File_SetNumber(result, 0);
    uint8_t byte = 0;
    // The mode is tested first, so a file open for writing is not read at all.
    if (slot->mode == ModeWrite || LoadSave_fread(&byte, 1, 1, slot->handle) != 1) {
        File_Report("Error reading byte.");
        return;
    }
    File_SetNumber(result, byte);
}

VEL_BUILTIN(F_FileBinWriteByte) {
    FileSlot* slot = OpenBinary(args, argc, "File is not opened.");
    // Writing to a file opened for reading is ignored without a report; only a bad id is reported,
    // by OpenBinary.
    if (!slot || slot->mode == ModeRead) return;
    // Keeps the low eight bits: 300 is written as 44 and -1 as 255.
    const uint8_t byte = static_cast<uint8_t>(GivenInt32(args, argc, 1));
    LoadSave_fwrite(&byte, 1, 1, slot->handle);
}

// --- text files ---------------------------------------------------------------------------------------

VEL_BUILTIN(F_FileTextOpenFromString) {
    File_SetNumber(result, -1);
    // Only a real string is accepted; a number is not turned into text first.
    if (argc < 1 || ValueKind(&args[0]) != VALUE_STRING) {
        DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t id = TakeTextId();
    if (id < 0) return;
    const char* text = GivenString(args, argc, 0);
    const int32_t length = static_cast<int32_t>(strlen(text));
    // The text lives in a growing memory buffer in place of a disk stream, so the other text
    // built-ins read it through the same LoadSave functions.
    LoadSaveFile* file = new LoadSaveFile{new Buffer_Standard(0, BUFFER_GROW, 1), true, nullptr, false};
    file->buffer->WriteBlock(text, 1, length);
    // Writing leaves the position behind the last byte, so without this the first read would start
    // at the end.
    file->buffer->Seek(0, 0);
    // The name is only a label for the slot; no file is opened by it.
    StartText(id, "FileFromString", file, TextReading);
    File_SetNumber(result, id);
}

VEL_BUILTIN(F_FileTextOpenRead) {
    File_SetNumber(result, -1);
    const int32_t id = TakeTextId();
    if (id < 0) return;
    const char* name = GivenString(args, argc, 0);
    // No fallback here: a name found in neither place has nothing to read, and the empty path
    // leads to the console line.
    const std::string path = File_ExistingLocation(name, false);
    if (path.empty()) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    OpenTextSlot(result, id, path, "rt", TextReading);
}

// Opens a text file for writing at the save location of the name. For appending, a file only beside
// the game is first copied into the save area, so the original stays as it is.
void OpenTextForWriting(ScriptValue* result, const char* name, bool append) {
    File_SetNumber(result, -1);
    const int32_t id = TakeTextId();
    if (id < 0) return;
    const std::string path = TextWritePath(name);
    if (path.empty()) return;
    // The copy is made only while the save area has no file of that name. Otherwise the bundled
    // text would replace what earlier appends had stored.
    if (append && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int size = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &size);
        // Has to finish before the open below, so that appended text follows the bundled content.
        if (bytes) LoadSave_WriteFileAtomic(path.c_str(), bytes, static_cast<size_t>(size));
        MemoryManager_Free(bytes);
    }
    // The a+ mode keeps what is in the file and adds to its end, while w starts it empty.
    OpenTextSlot(result, id, path, append ? "a+" : "w", TextWriting);
}

VEL_BUILTIN(F_FileTextOpenWrite) {
    OpenTextForWriting(result, GivenString(args, argc, 0), false);
}

VEL_BUILTIN(F_FileTextOpenAppend) {
    OpenTextForWriting(result, GivenString(args, argc, 0), true);
}

VEL_BUILTIN(F_FileTextClose) {
    const int32_t id = GivenInt32(args, argc, 0);
    if (id < 1 || id >= SlotCount) {
        File_Report("Trying to close text file that has not been opened.");
        return;
    }
    // Closing an id that is already free does nothing and gives no report. Only an id outside 1 to
    // 31 is reported.
    if (TextFileState[id] != TextFree) {
        FreeName(TextFileSlots[id]);
        CloseHandle(TextFileSlots[id]);
    }
    TextFileState[id] = TextFree;
}

VEL_BUILTIN(F_FileTextEof) {
    FileSlot* slot = TextForReading(args, argc);
    if (slot) File_SetNumber(result, LoadSave_feof(slot->handle) ? 1 : 0);
}

VEL_BUILTIN(F_FileTextEoln) {
    FileSlot* slot = TextForReading(args, argc);
    // Meant to be asked between reads of one line, since F_FileTextReadString stops in front of
    // the line end.
    if (slot) File_SetNumber(result, LoadSave_feoln(slot->handle) ? 1 : 0);
}

// The rest of the line without its line end, which stays unread.
VEL_BUILTIN(F_FileTextReadString) {
    FileSlot* slot = TextForReading(args, argc);
    if (!slot) return;
    std::string text;
    while (!LoadSave_feof(slot->handle)) {
        const uint8_t byte = LoadSave_fgetc(slot->handle);
        if (byte == '\r' || byte == '\n') {
            // Steps back over the line end so that F_FileTextReadln can take it. Without a readln
            // in between, a second call stops at once and returns an empty text.
            LoadSave_fseek(slot->handle, -1, 1);
            break;
        }
        // An end mark of -1 becomes 255 once it is stored in a uint8_t, so 255 is left out of the
        // text. A real byte of that value is dropped with it.
        if (byte != 255) text += static_cast<char>(byte);
    }
    File_SetText(result, text.c_str());
}

VEL_BUILTIN(F_FileTextReadReal) {
    FileSlot* slot = TextForReading(args, argc);
    if (!slot) return;
    // Starts at 0, so the script gets a defined number if nothing is stored into it.
    double value = 0;
    LoadSave_freadnumber(slot->handle, &value);
    File_SetNumber(result, value);
}

// The rest of the line with its line end.
VEL_BUILTIN(F_FileTextReadln) {
    FileSlot* slot = TextForReading(args, argc);
    if (!slot) return;
    std::string text;
    while (!LoadSave_feof(slot->handle)) {
        const uint8_t byte = LoadSave_fgetc(slot->handle);
        // The byte is added before the test, so the LF is part of the result. Only LF ends the
        // line, and a CR before it is kept as well.
        text += static_cast<char>(byte);
        if (byte == '\n') break;
    }
    File_SetText(result, text.c_str());
}

VEL_BUILTIN(F_FileTextWriteString) {
    FileSlot* slot = TextForWriting(args, argc);
    if (slot) LoadSave_fputs(slot->handle, GivenString(args, argc, 1));
}

VEL_BUILTIN(F_FileTextWriteReal) {
    FileSlot* slot = TextForWriting(args, argc);
    if (!slot) return;
    char text[64];
    // Six significant digits and a trailing space that keeps consecutive numbers apart: 3.14159265
    // is written as 3.14159 and 1234567 as 1.23457e+06.
    snprintf(text, sizeof text, "%g ", GivenReal(args, argc, 1));
    LoadSave_fputs(slot->handle, text);
}

VEL_BUILTIN(F_FileTextWriteln) {
    FileSlot* slot = TextForWriting(args, argc);
    if (slot) LoadSave_fputs(slot->handle, "\n");
}

// --- the legacy file ----------------------------------------------------------------------------------
// One text file named relative to the working folder. It is held in memory: read whole at open (line
// ends read as the C library's text mode reads them), written whole through a temporary file at close,
// with LF written as CR LF.

struct LegacyFile {
    int32_t state = TextFree;
    std::string path;
    std::string content;
    size_t position = 0;
    // Set when a read runs into the end, not when the last byte is taken; only F_FileReadReal sets
    // it as soon as the content is used up.
    bool endReached = false;
} Legacy;

// The name inside the working folder, normalised; empty when it would lead out of it.
std::string LegacyPath(const char* name) {
    namespace fs = std::filesystem;
    std::string text = name;
    // With forward slashes only, std::filesystem splits the name the same way on every platform.
    for (char& c : text)
        if (c == '\\') c = '/';
    const fs::path folder = fs::path(host::CurrentDirectory()).lexically_normal();
    const fs::path path = (folder / text).lexically_normal();
    // With /game as the folder, saves/../a.txt normalises to /game/a.txt and is accepted as a.txt,
    // while ../a.txt gives a relative path that begins with two dots and is refused.
    const fs::path inside = path.lexically_relative(folder);
    // An empty name or a single dot would mean the folder itself, so both are refused too.
    if (text.empty() || inside.empty() || *inside.begin() == ".." || inside == ".") return {};
    return path.string();
}

// Every open that gets a name calls this first, so opening a second file stores the first. A file
// open for reading is only dropped.
void LegacyClose() {
    if (Legacy.state == TextWriting)
        LoadSave_WriteFileAtomic(Legacy.path.c_str(), Legacy.content.data(), Legacy.content.size());
    // Resets everything at once, so the next open starts with empty content, position 0 and the
    // free state.
    Legacy = LegacyFile{};
}

// The file as text mode reads it: CR LF becomes LF.
std::string ReadAsText(const std::string& path) {
    int size = 0;
    char* bytes = static_cast<char*>(LoadSave_ReadFile(path.c_str(), &size));
    std::string text;
    // Only a CR directly before an LF is dropped; a lone CR stays. If the file could not be read,
    // the loop does not run and the text is empty.
    for (int i = 0; bytes && i < size; ++i)
        if (!(bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')) text += bytes[i];
    MemoryManager_Free(bytes);
    return text;
}

void LegacyOpenForWriting(const char* name, bool append, const char* failure) {
    if (!name) {
        File_Report(failure);
        return;
    }
    // A null name returned above without touching the current file. From here on the old file is
    // stored and closed, even if the new name is then refused.
    LegacyClose();
    const std::string path = LegacyPath(name);
    if (path.empty() || host::IsDirectory(path.c_str())) {
        File_Report(failure);
        return;
    }
    Legacy.path = path;
    if (append && FileExists(path.c_str())) {
        int size = 0;
        char* bytes = static_cast<char*>(LoadSave_ReadFile(path.c_str(), &size));
        // The bytes are taken as they are, not through ReadAsText, because they go back to disk
        // unchanged at the close.
        if (bytes) Legacy.content.assign(bytes, static_cast<size_t>(size));
        MemoryManager_Free(bytes);
    }
    // Nothing has reached the disk yet. The close writes the whole content, so a file opened and
    // closed without a write ends up with just what was loaded, or empty.
    Legacy.state = TextWriting;
}

// The translation happens here, while text is added: a single LF adds two bytes. Content loaded
// for appending does not pass through and is not translated twice.
void LegacyWrite(const char* text) {
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') Legacy.content += '\r';
        Legacy.content += *c;
    }
}

// Reading the last byte does not yet raise the end flag; the next call does. With 3 bytes, the
// fourth call sets it and returns EOF.
int LegacyGet() {
    if (Legacy.position >= Legacy.content.size()) {
        Legacy.endReached = true;
        return EOF;
    }
    // The cast keeps a byte of 0xFF at 255; as a signed char it would be -1 and look like EOF.
    return static_cast<unsigned char>(Legacy.content[Legacy.position++]);
}

bool LegacyReadable() {
    if (Legacy.state == TextReading) return true;
    File_Report("File not opened for reading.");
    return false;
}

bool LegacyWritable() {
    if (Legacy.state == TextWriting) return true;
    File_Report("File not opened for writing.");
    return false;
}

VEL_BUILTIN(F_FileOpenRead) {
    // Comes before the lookup, so a file that was just being written is on disk and can be opened
    // for reading.
    LegacyClose();
    const std::string path = LegacyPath(GivenString(args, argc, 0));
    // A missing file gives no report here. The state stays free, and the first read then reports
    // it.
    if (path.empty() || !FileExists(path.c_str())) return;
    Legacy.path = path;
    Legacy.content = ReadAsText(path);
    Legacy.state = TextReading;
}

VEL_BUILTIN(F_FileOpenWrite) {
    // Without an argument a null goes on, which LegacyOpenForWriting turns into the failure
    // message.
    LegacyOpenForWriting(argc > 0 ? ArgString(args, 0) : nullptr, false, "Error opening file for writing.");
}

VEL_BUILTIN(F_FileOpenAppend) {
    LegacyOpenForWriting(argc > 0 ? ArgString(args, 0) : nullptr, true, "Error opening file for appending.");
}

VEL_BUILTIN(F_FileClose) {
    LegacyClose();
}

VEL_BUILTIN(F_FileEof) {
    if (Legacy.state != TextReading) {
        File_Report("File is not opened for reading.");
        return;
    }
    File_SetNumber(result, Legacy.endReached ? 1 : 0);
}

VEL_BUILTIN(F_FileReadString) {
    if (!LegacyReadable()) return;
    std::string text;
    // One call returns at most 1024 characters; the rest of a longer line comes with the next
    // call.
    while (text.size() < 1024) {
        const int c = LegacyGet();
        // The line end is used up here, unlike in F_FileTextReadString: for ab, LF, cd the first
        // call gives ab and the second cd.
        if (c == EOF || c == '\r' || c == '\n') break;
        text += static_cast<char>(c);
    }
    File_SetText(result, text.c_str());
}

VEL_BUILTIN(F_FileReadReal) {
    if (!LegacyReadable()) return;
    // Line ends count as space, so a number on a later line is found too.
    while (Legacy.position < Legacy.content.size() &&
           isspace(static_cast<unsigned char>(Legacy.content[Legacy.position])))
        ++Legacy.position;
    const char* start = Legacy.content.c_str() + Legacy.position;
    char* end = nullptr;
    // Reads as far as the text still forms a number: 12abc gives 12 and leaves abc. If there is no
    // number, end equals start, so the value is 0 and the position stays.
    const double value = strtod(start, &end);
    Legacy.position += static_cast<size_t>(end - start);
    // Tested at once, so a loop that reads numbers until file_eof stops right after the last one.
    if (Legacy.position >= Legacy.content.size()) Legacy.endReached = true;
    File_SetNumber(result, value);
}

VEL_BUILTIN(F_FileReadln) {
    if (!LegacyReadable()) return;
    std::string text;
    while (text.size() < 1024) {
        const int c = LegacyGet();
        if (c == EOF) break;
        // Added before the test, so the LF stays in the result. The limit of 1024 characters holds
        // here as well.
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    File_SetText(result, text.c_str());
}

VEL_BUILTIN(F_FileWriteString) {
    if (LegacyWritable()) LegacyWrite(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_FileWriteReal) {
    if (!LegacyWritable()) return;
    char text[64];
    // At least ten columns with four decimals, padded on the left: 3.14159 becomes four spaces and
    // 3.1416. Longer text is cut to the 63 characters the array can hold.
    snprintf(text, sizeof text, "%10.4f", GivenReal(args, argc, 0));
    LegacyWrite(text);
}

VEL_BUILTIN(F_FileWriteln) {
    if (LegacyWritable()) LegacyWrite("\n");
}

} // namespace

// Clears the tables by assignment, without closing handles or freeing names, so it must run while
// nothing is open.
void Function_File_Init() {
    for (int32_t id = 0; id < SlotCount; ++id) {
        BinaryFileSlots[id] = FileSlot{};
        BinaryFileOpen[id] = false;
        TextFileSlots[id] = FileSlot{};
        TextFileState[id] = TextFree;
    }
    Legacy = LegacyFile{};
    // Each row holds the script's name, the handler, the argument count and a last number, which
    // is 0 in every row but load_csv.
    static const BuiltinRow rows[] = {
        {"file_bin_open", F_FileBinOpen, 2, 0},
        {"file_bin_rewrite", F_FileBinRewrite, 1, 0},
        {"file_bin_close", F_FileBinClose, 1, 0},
        {"file_bin_position", F_FileBinPosition, 1, 0},
        {"file_bin_size", F_FileBinSize, 1, 0},
        {"file_bin_seek", F_FileBinSeek, 2, 0},
        {"file_bin_read_byte", F_FileBinReadByte, 1, 0},
        {"file_bin_write_byte", F_FileBinWriteByte, 2, 0},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1, 0},
        {"file_text_open_read", F_FileTextOpenRead, 1, 0},
        {"file_text_open_write", F_FileTextOpenWrite, 1, 0},
        {"file_text_open_append", F_FileTextOpenAppend, 1, 0},
        {"file_text_close", F_FileTextClose, 1, 0},
        {"file_text_read_string", F_FileTextReadString, 1, 0},
        {"file_text_read_real", F_FileTextReadReal, 1, 0},
        {"file_text_readln", F_FileTextReadln, 1, 0},
        {"file_text_eof", F_FileTextEof, 1, 0},
        {"file_text_eoln", F_FileTextEoln, 1, 0},
        {"file_text_write_string", F_FileTextWriteString, 2, 0},
        {"file_text_write_real", F_FileTextWriteReal, 2, 0},
        {"file_text_writeln", F_FileTextWriteln, 1, 0},
        {"file_open_read", F_FileOpenRead, 1, 0},
        {"file_open_write", F_FileOpenWrite, 1, 0},
        {"file_open_append", F_FileOpenAppend, 1, 0},
        {"file_close", F_FileClose, 0, 0},
        {"file_read_string", F_FileReadString, 0, 0},
        {"file_read_real", F_FileReadReal, 0, 0},
        {"file_readln", F_FileReadln, 0, 0},
        {"file_eof", F_FileEof, 0, 0},
        {"file_write_string", F_FileWriteString, 1, 0},
        {"file_write_real", F_FileWriteReal, 1, 0},
        {"file_writeln", F_FileWriteln, 0, 0},
        {"file_exists", F_FileExists, 1, 0},
        {"file_delete", F_FileDelete, 1, 0},
        {"file_rename", F_FileRename, 2, 0},
        {"file_copy", F_FileCopy, 2, 0},
        {"directory_exists", F_DirectoryExists, 1, 0},
        {"directory_create", F_DirectoryCreate, 1, 0},
        {"directory_destroy", F_DirectoryDestroy, 1, 0},
        {"file_find_first", F_FileFindFirst, 2, 0},
        {"file_find_next", F_FileFindNext, 0, 0},
        {"file_find_close", F_FileFindClose, 0, 0},
        {"file_attributes", F_FileAttributes, 2, 0},
        {"filename_name", F_FilenameName, 1, 0},
        {"filename_path", F_FilenamePath, 1, 0},
        {"filename_dir", F_FilenameDir, 1, 0},
        {"filename_drive", F_FilenameDrive, 1, 0},
        {"filename_ext", F_FilenameExt, 1, 0},
        {"filename_change_ext", F_FilenameChangeExt, 2, 0},
        {"execute_program", F_ExecuteProgram, 3, 0},
        {"execute_shell", F_ExecuteShell, 2, 0},
        {"parameter_count", F_ParameterCount, 0, 0},
        {"parameter_string", F_ParameterString, 1, 0},
        {"environment_get_variable", F_EnvironmentGetVariable, 1, 0},
        {"ini_open_from_string", F_IniOpenFromString, 1, 0},
        {"ini_open", F_IniOpen, 1, 0},
        {"ini_close", F_IniClose, 0, 0},
        {"ini_read_string", F_IniReadString, 3, 0},
        {"ini_read_real", F_IniReadReal, 3, 0},
        {"ini_write_string", F_IniWriteString, 3, 0},
        {"ini_write_real", F_IniWriteReal, 3, 0},
        {"ini_key_exists", F_IniKeyExists, 2, 0},
        {"ini_section_exists", F_IniSectionExists, 1, 0},
        {"ini_key_delete", F_IniKeyDelete, 2, 0},
        {"ini_section_delete", F_IniSectionDelete, 1, 0},
        {"http_post_string", F_HttpPostString, 2, 0},
        {"http_get", F_HttpGet, 1, 0},
        {"http_get_file", F_HttpGetFile, 2, 0},
        {"http_request", F_HttpRequest, 4, 0},
        {"json_encode", F_JsonEncode, 1, 0},
        {"json_decode", F_JsonDecode, 1, 0},
        {"zip_unzip", F_ZipUnzip, 2, 0},
        {"load_csv", F_LoadCSV, 1, 1},
    };
    BuiltinRows_Add(rows);
}

void File_CloseAll() {
    for (int32_t id = 1; id < SlotCount; ++id) {
        // Goes by the handle and not by the open flag, so a handle still held in a slot marked
        // free is closed too.
        if (BinaryFileSlots[id].handle) CloseHandle(BinaryFileSlots[id]);
        FreeName(BinaryFileSlots[id]);
        BinaryFileOpen[id] = false;
    }
}
