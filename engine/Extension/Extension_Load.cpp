/*
 * Turns the extension records of the game package into the table g_Packages, which the rest of the
 * extension code reads by slot. EXTN_Load walks the record list and hands each record to
 * ReadPackage, which descends through ReadFile to ReadFunction by file offset. At each level
 * RecordWithList checks the record's bounds before its count is used to create anything. One false
 * result travels back up, and the whole table is emptied.
 */
#include "Extension/Extension_Load.h"

#include "Extension/Extension_Class.h"
#include "Base/Runner_Package.h"

#include <utility>

namespace {

// A null entry is a valid slot: it keeps the indexes of the packages after it unchanged.
std::vector<std::unique_ptr<CExtensionPackage>> g_Packages;

constexpr uint32_t kPackageHeaderWords = 4;  // folder name, name, third text, file count
constexpr uint32_t kFileHeaderWords = 5;     // name, final and init function names, kind, function count
constexpr uint32_t kFunctionHeaderWords = 6; // name, id, kind, return type, exported name, argument count

// A record of a fixed head and the list whose count is its last head word; null when it does not fit.
const uint8_t* RecordWithList(const PackageChunk& chunk, uint32_t offset, uint32_t headWords,
                              uint32_t& count) {
    // The fixed head is checked first because the count is its last word; for a package head of 4
    // words that is the word at offset 12.
    const uint8_t* head = chunk.Record(offset, headWords * 4);
    if (!head || !chunk.FileWord(offset + (headWords - 1) * 4, count)) return nullptr;
    // Bounds the count before it is multiplied. A count of 0x40000000 with 4 head words would
    // otherwise wrap in 32 bits to a length of 16 bytes and pass the last check.
    if (uint64_t{count} > chunk.FileSize() / 4) return nullptr;
    return chunk.Record(offset, (headWords + count) * 4);
}

bool ReadText(const PackageChunk& chunk, uint32_t offset, uint32_t word, const char*& text) {
    uint32_t reference;
    return chunk.FileWord(offset + word * 4, reference) && chunk.Text(reference, text);
}

// Reads and checks the fixed words before it stores any of them, so a false result leaves the
// function as it was.
bool ReadFunction(const PackageChunk& chunk, uint32_t offset, CExtensionFunction& function) {
    uint32_t count;
    if (!RecordWithList(chunk, offset, kFunctionHeaderWords, count)) return false;
    const char *name, *exported;
    uint32_t id, kind, returnType;
    if (!ReadText(chunk, offset, 0, name) || !ReadText(chunk, offset, 4, exported) ||
        !chunk.FileWord(offset + 4, id) || !chunk.FileWord(offset + 8, kind) ||
        !chunk.FileWord(offset + 12, returnType))
        return false;
    // The comparison is signed, so the word 0xFFFFFFFF is read as id -1 and accepted; Bind later
    // skips ids below 0.
    if (static_cast<int32_t>(id) > EXTENSION_MAX_FUNCTION_ID) return false;
    function.SetName(name);
    function.SetId(static_cast<int32_t>(id));
    function.SetKind(static_cast<int32_t>(kind));
    function.SetReturnType(static_cast<int32_t>(returnType));
    function.SetExternalName(exported);
    function.SetArgCount(static_cast<int32_t>(count));
    // The stored argument count may be above 16, but types past the sixteenth are not kept.
    for (uint32_t i = 0; i < count && i < EXTENSION_MAX_ARGUMENTS; ++i) {
        uint32_t type;
        // The result needs no check, as RecordWithList has already found the whole list inside the
        // package.
        chunk.FileWord(offset + (kFunctionHeaderWords + i) * 4, type);
        function.SetArgType(static_cast<int32_t>(i), static_cast<int32_t>(type));
    }
    return true;
}

bool ReadFile(const PackageChunk& chunk, uint32_t offset, CExtensionFile& file) {
    uint32_t count;
    const char *name, *finalFunction, *initFunction;
    uint32_t kind;
    // The finalisation name is word 1 and the initialisation name word 2, the reverse of the order
    // in which they run.
    if (!RecordWithList(chunk, offset, kFileHeaderWords, count) || !ReadText(chunk, offset, 0, name) ||
        !ReadText(chunk, offset, 1, finalFunction) || !ReadText(chunk, offset, 2, initFunction) ||
        !chunk.FileWord(offset + 12, kind))
        return false;
    file.SetFileName(name);
    file.SetFinalFunction(finalFunction);
    file.SetInitFunction(initFunction);
    file.SetKind(static_cast<int32_t>(kind));
    // Creates the functions up front, so GetFunction cannot return null in the loop below.
    file.SetFunctionCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        CExtensionFunction* function = file.GetFunction(static_cast<int32_t>(i));
        // A function the record does not describe has no return type.
        function->SetReturnType(-1);
        uint32_t reference;
        chunk.FileWord(offset + (kFileHeaderWords + i) * 4, reference);
        if (!ReadFunction(chunk, reference, *function)) return false;
    }
    return true;
}

bool ReadPackage(const PackageChunk& chunk, uint32_t offset, CExtensionPackage& package) {
    uint32_t count;
    const char *folder, *name, *third;
    if (!RecordWithList(chunk, offset, kPackageHeaderWords, count) || !ReadText(chunk, offset, 0, folder) ||
        !ReadText(chunk, offset, 1, name) || !ReadText(chunk, offset, 2, third))
        return false;
    package.SetText2(folder);
    package.SetName(name);
    package.SetText3(third);
    package.SetFileCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t reference;
        chunk.FileWord(offset + (kPackageHeaderWords + i) * 4, reference);
        if (!ReadFile(chunk, reference, *package.GetFile(static_cast<int32_t>(i)))) return false;
    }
    return true;
}

} // namespace

// The old table goes first, so a failed load leaves no packages rather than those of an earlier
// load.
bool EXTN_Load(const PackageChunk& chunk) {
    g_Packages.clear();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, kPackageHeaderWords * 4, records)) return false;
    for (uint8_t* record : records) {
        if (!record) {
            // An empty record still takes a slot, so a package's index equals its position in the
            // record list.
            g_Packages.push_back(nullptr);
            continue;
        }
        auto package = std::make_unique<CExtensionPackage>();
        // The readers work with offsets from the start of the package, so the record pointer is
        // turned back into one.
        if (!ReadPackage(chunk, static_cast<uint32_t>(record - chunk.File()), *package)) {
            g_Packages.clear();
            return Package_ReportDamage(chunk, "extension record out of bounds");
        }
        g_Packages.push_back(std::move(package));
    }
    return true;
}

void Extension_Reset() {
    g_Packages.clear();
}

int32_t Extension_PackageCount() {
    return static_cast<int32_t>(g_Packages.size());
}

CExtensionPackage* Extension_Package(int32_t index) {
    return index >= 0 && index < Extension_PackageCount() ? g_Packages[static_cast<size_t>(index)].get()
                                                          : nullptr;
}

// The slot is emptied, not erased, so the other packages keep their indexes and a loop over the
// table may drop packages as it goes.
void Extension_DropPackage(int32_t index) {
    if (index >= 0 && index < Extension_PackageCount()) g_Packages[static_cast<size_t>(index)].reset();
}

void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages) {
    g_Packages = std::move(packages);
}
