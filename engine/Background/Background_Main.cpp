/*
 * Keeps the table that maps a background index to its object and name, and carries out the
 * operations that load, add, replace, copy and delete backgrounds. An index is a position in the
 * vector: deletion empties a slot without moving the others, and new backgrounds go on the end, so
 * indices held elsewhere stay valid until Background_Reset. Files are loaded at once, while a web
 * address starts a download that carries an index and fills the background when it completes. The
 * table owns both the objects and the name strings.
 */
#include "Background/Background_Main.h"

#include "Background/Background_Class.h"
#include "Value/ScriptValue.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"
#include "IO/LoadSave_Http.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// The five words LoadFromChunk reads from a record in either package version, 5 * 4 bytes.
constexpr uint32_t BackgroundRecordMinimumBytes = 20;

struct BackgroundSlot {
    CBackground* background;
    char* name;
};
std::vector<BackgroundSlot> backgrounds;

// Empties the slot but leaves it in the table. Clearing both pointers keeps a later
// Background_Reset from freeing them again.
void FreeSlot(BackgroundSlot& slot) {
    delete slot.background;
    MemoryManager_Free(slot.name);
    slot = BackgroundSlot{nullptr, nullptr};
}
} // namespace

// A damaged record ends the load with false; the backgrounds read before it stay in the table
// until the next Background_Reset.
bool BGND_Load(const PackageChunk& chunk) {
    Background_Reset();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, BackgroundRecordMinimumBytes, records)) return false;
    backgrounds.assign(records.size(), BackgroundSlot{nullptr, nullptr});
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        // LoadFromChunk and FileWord work with offsets from the start of the file, so the record
        // pointer is turned back into one.
        const auto offset = static_cast<uint32_t>(records[i] - chunk.File());
        auto* background = new CBackground;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!background->LoadFromChunk(chunk, offset) || !chunk.FileWord(offset, nameOffset) ||
            !chunk.Text(nameOffset, name)) {
            delete background;
            return Package_ReportDamage(chunk, "background record does not fit the package");
        }
        // The name is copied because the slot later frees it, which must not happen to text inside
        // the package.
        backgrounds[i] = BackgroundSlot{background, StringDuplicate(name ? name : "")};
    }
    return true;
}

void Background_Reset() {
    for (BackgroundSlot& slot : backgrounds)
        FreeSlot(slot);
    backgrounds.clear();
}

void Background_Shutdown() {
    Background_Reset();
}

// Counts empty slots too, so a loop up to this number must test each index with Background_Exists.
int32_t Background_Number() {
    return static_cast<int32_t>(backgrounds.size());
}

CBackground* Background_Data(int32_t index) {
    return index >= 0 && index < Background_Number() ? backgrounds[size_t(index)].background : nullptr;
}

bool Background_Exists(int32_t index) {
    return Background_Data(index) != nullptr;
}

const char* Background_Name(int32_t index) {
    return Background_Exists(index) ? backgrounds[size_t(index)].name : "<undefined>";
}

int32_t Background_Find(const char* name) {
    if (!name) return -1;
    // The name is tested as well because Replace and Assign can put a background into an empty
    // slot without giving it a name.
    for (size_t i = 0; i < backgrounds.size(); ++i)
        if (backgrounds[i].background && backgrounds[i].name && strcmp(backgrounds[i].name, name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t Background_Width(int32_t index) {
    const CBackground* background = Background_Data(index);
    return background ? background->width : 0;
}

int32_t Background_Height(int32_t index) {
    const CBackground* background = Background_Data(index);
    return background ? background->height : 0;
}

// Package backgrounds pass through unchanged: they have no bitmap to make a texture from, and
// BuildTexturePageEntry leaves their entry alone.
void Background_InitTextures() {
    for (BackgroundSlot& slot : backgrounds)
        if (slot.background) {
            slot.background->CreateTexture();
            slot.background->BuildTexturePageEntry();
        }
}

// Emptied slots aren't used again: with 5 slots, one of them deleted, the new index is 5. Growing
// the vector may move the slots, so a BackgroundSlot reference must not be kept across this call;
// CBackground pointers remain good.
int32_t Background_AddEmpty() {
    const size_t index = backgrounds.size();
    char text[256];
    snprintf(text, sizeof text, "__newbackground%d", static_cast<int32_t>(index));
    backgrounds.push_back(BackgroundSlot{new CBackground, StringDuplicate(text)});
    return static_cast<int32_t>(index);
}

namespace {

bool LocalFileExists(const char* name) {
    return name && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// What a download needs to fill its background when it completes.
struct BackgroundDownloadRecord {
    int32_t index;
    bool transparent, smooth, preload;
};

// The record is copied to the heap because it must outlive the caller. Once the download has
// started, Background_AddURLCleanup frees it; if it doesn't start, it is freed here.
void StartDownload(const char* url, const BackgroundDownloadRecord& download) {
    auto* record = new BackgroundDownloadRecord(download);
    if (!Http_StartDownload(url, Background_AddURLComplete, Background_AddURLCleanup, record)) delete record;
}

int32_t AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    // Tested before the slot is added, so a missing file uses up no index. A file that exists but
    // doesn't decode still gets one.
    if (!LocalFileExists(name)) return -1;
    const int32_t index = Background_AddEmpty();
    backgrounds[size_t(index)].background->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
    return index;
}

bool ReplaceFromFile(int32_t index, const char* name, bool transparent, bool smooth, bool preload,
                     bool keepAlpha) {
    // Both tests come before the slot is touched, so a refused call leaves the old background as
    // it was.
    if (index < 0 || index >= Background_Number() || !LocalFileExists(name)) return false;
    BackgroundSlot& slot = backgrounds[size_t(index)];
    if (!slot.background) slot.background = new CBackground;
    slot.background->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
    return true;
}

} // namespace

int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload) {
    // Alpha is kept exactly when transparent is off, here and in the download path.
    if (!Http_IsWebAddress(name)) return AddFromFile(name, transparent, smooth, preload, !transparent);
    // The background stays empty until its picture arrives.
    const int32_t index = Background_AddEmpty();
    StartDownload(name, {index, transparent, smooth, preload});
    return index;
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    return AddFromFile(name, true, false, preload, true);
}

bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload) {
    if (!Http_IsWebAddress(name))
        return ReplaceFromFile(index, name, transparent, smooth, preload, !transparent);
    if (index < 0 || index >= Background_Number()) return false;
    BackgroundSlot& slot = backgrounds[size_t(index)];
    // The finished download is dropped if its index holds no background, so an empty slot gets one
    // now. An existing picture stays until the new one arrives.
    if (!slot.background) slot.background = new CBackground;
    StartDownload(name, {index, transparent, smooth, preload});
    return false;
}

int32_t Background_AddURLComplete(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId) {
    const auto* download = static_cast<const BackgroundDownloadRecord*>(userData);
    const bool arrived = Http_ImageDownloadArrived(record, download->index, mapId);
    // Looked up by index only now, because the background may have been deleted while the download
    // ran. The event map is made before this test, so the script still gets its event.
    CBackground* background = Background_Data(download->index);
    if (!arrived || !background) return ASYNC_EVENT_IMAGE_LOADED;
    if (!background->DecodeImage(Http_ResultImage(record), download->transparent, download->smooth,
                                 download->preload, !download->transparent))
        DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", record->url);
    return ASYNC_EVENT_IMAGE_LOADED;
}

// Clearing the pointer makes a second call harmless, since deleting null does nothing.
void Background_AddURLCleanup(HTTP_REQ_CONTEXT* record) {
    delete static_cast<BackgroundDownloadRecord*>(record->userData);
    record->userData = nullptr;
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    return ReplaceFromFile(index, name, true, false, preload, true);
}

int32_t Background_Duplicate(int32_t index) {
    // This pointer stays good while Background_AddEmpty grows the table, because the object itself
    // is on the heap and only the slots move.
    const CBackground* source = Background_Data(index);
    if (!source) return -1;
    const int32_t copy = Background_AddEmpty();
    CBackground* background = backgrounds[size_t(copy)].background;
    background->Assign(*source);
    // Matters only for a source on a package entry, which Assign merely shares. The result can be
    // ignored: if nothing can be read back, the copy goes on drawing through the shared entry.
    background->BitmapFromTexture();
    return copy;
}

// The copy may share the source's package entry, unlike Background_Duplicate, and the destination
// keeps its own name. Assigning a background to itself changes nothing.
bool Background_Assign(int32_t destination, int32_t source) {
    const CBackground* from = Background_Data(source);
    if (!from || destination < 0 || destination >= Background_Number()) return false;
    BackgroundSlot& slot = backgrounds[size_t(destination)];
    if (!slot.background) slot.background = new CBackground;
    slot.background->Assign(*from);
    return true;
}

// Deleting index 2 of 5 leaves 3 and 4 where they are and Background_Number at 5. A second delete
// of the same index gives false.
bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    FreeSlot(backgrounds[size_t(index)]);
    return true;
}

TexturePageEntry* Background_PageEntry(int32_t index) {
    const CBackground* background = Background_Data(index);
    return background ? background->GetPageEntry() : nullptr;
}

// When the answer is false, texture is left untouched.
bool Background_GetTexture(int32_t index, int32_t& texture) {
    const CBackground* background = Background_Data(index);
    if (!background) return false;
    texture = background->GetTexture();
    return true;
}
