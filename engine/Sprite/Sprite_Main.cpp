/*
 * Keeps the table of sprites, addressed by index, and a map from name to index. The table is
 * filled from the package, and sprites are then added, replaced, copied and deleted at run time. A
 * slot owns both its sprite and its name text, while the map's keys and the sprite's name point to
 * that same text, so a name has to leave the map before it is freed. Deleting empties a slot
 * without removing it, so the other indices stay valid. For a web address a record travels with
 * the download and names its sprite by index, and the sprite is filled when the picture arrives.
 */
#include "Sprite/Sprite_Main.h"

#include "Value/ScriptValue.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Graphics/Graphics_Texture.h"
#include "Base/LoadSave.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"
#include "Support/Support_Data_Structures.h"
#include "IO/LoadSave_Http.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {
constexpr uint32_t SpriteRecordMinimumBytes = 60;

// Both pointers are null in an empty slot, which comes from a missing package record or a
// deletion. Code that walks the table has to allow for that.
struct SpriteSlot {
    CSprite* sprite;
    char* name;
};
std::vector<SpriteSlot> sprites;
// Name to index; the keys are the slots' name texts.
CHashMapString names;

void Forget(SpriteSlot& slot) {
    if (slot.name) {
        const int32_t at = CHashMap_FindString(&names, slot.name);
        // The key is compared by address, not by text: if two slots carry the same name, the entry
        // may belong to the other one and must stay. This has to happen before the name is freed
        // below.
        if (at >= 0 && names.entries[at].key == slot.name) CHashMap_RemoveAt(&names, at);
    }
    delete slot.sprite;
    MemoryManager_Free(slot.name);
    slot = SpriteSlot{nullptr, nullptr};
}

// The slot a run-time addition fills: its name is entered in the map only when the addition succeeds.
size_t AppendSlot() {
    // The index is the table size before the push, so with 12 slots in the table the new one is 12
    // and is named __newsprite12.
    const size_t index = sprites.size();
    char text[256];
    snprintf(text, sizeof text, "__newsprite%d", static_cast<int32_t>(index));
    auto* sprite = new CSprite;
    char* name = StringDuplicate(text);
    sprites.push_back(SpriteSlot{sprite, name});
    sprite->index = static_cast<int32_t>(index);
    sprite->name = name;
    return index;
}

// Gives back the slot of an addition that failed.
void DropLastSlot() {
    // Valid only while the new slot is still the last one and its name is not in the map, since
    // nothing is removed from the map here.
    SpriteSlot& slot = sprites.back();
    delete slot.sprite;
    MemoryManager_Free(slot.name);
    sprites.pop_back();
}

void EnterName(size_t index) {
    SpriteSlot& slot = sprites[index];
    // Index and name are written again because this also runs after a load, whatever that did to
    // them.
    slot.sprite->index = static_cast<int32_t>(index);
    slot.sprite->name = slot.name;
    CHashMap_InsertString(&names, slot.name, static_cast<int32_t>(index));
}

// The local file's place: the save area's when it is there, else the program folder's.
bool LocalFileExists(const char* name) {
    return name && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// Vector sprite files end in ".qqs", in any case.
bool IsVectorSpriteFile(const char* name) {
    const size_t length = strlen(name);
    // The length test keeps the pointer from starting before the text when the name has fewer than
    // four characters.
    return length >= 4 && strcasecmp(name + length - 4, ".qqs") == 0;
}

int32_t AddFromFile(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool keepAlpha, int32_t xorig, int32_t yorig) {
    // Checked before a slot is appended, so a missing file leaves the table as it was.
    if (!LocalFileExists(name) && !Sprite_IsSkeletonPath(name)) return -1;
    const size_t index = AppendSlot();
    CSprite* sprite = sprites[index].sprite;
    const bool loaded = IsVectorSpriteFile(name) ? sprite->LoadFromDisk(name, xorig, yorig)
                                                 : sprite->LoadFromFile(name, frames, precise, transparent,
                                                                        smooth, xorig, yorig, keepAlpha);
    // Nothing has been appended since and the name is not yet entered, which is what DropLastSlot
    // requires.
    if (!loaded) {
        DropLastSlot();
        return -1;
    }
    EnterName(index);
    return static_cast<int32_t>(index);
}

bool ReplaceFromFile(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                     bool smooth, bool keepAlpha, int32_t xorig, int32_t yorig) {
    if (index < 0 || index >= Sprite_Number() || (!LocalFileExists(name) && !Sprite_IsSkeletonPath(name)))
        return false;
    SpriteSlot& slot = sprites[size_t(index)];
    // A slot emptied by a deletion has lost its name and gets a new one made from its index.
    if (!slot.name) {
        char text[256];
        snprintf(text, sizeof text, "__newsprite%d", index);
        slot.name = StringDuplicate(text);
    }
    if (!slot.sprite) slot.sprite = new CSprite;
    // Unlike an addition, a failed load keeps the slot and the sprite, and the steps below run
    // either way. The result is just passed back at the end.
    const bool loaded =
        slot.sprite->LoadFromFile(name, frames, precise, transparent, smooth, xorig, yorig, keepAlpha);
    // The name is entered only when the map doesn't know it yet, which is the case for a name just
    // made above.
    if (CHashMap_FindString(&names, slot.name) < 0) EnterName(size_t(index));
    slot.sprite->index = index;
    slot.sprite->name = slot.name;
    Sprite_RefreshInstanceBBoxes(index);
    return loaded;
}

// What a download needs to fill its sprite when it completes.
struct SpriteDownloadRecord {
    // The sprite is remembered by index and not by pointer, because it may be deleted before the
    // download completes.
    int32_t index, frames, xorig, yorig;
    bool precise, transparent, smooth;
};

void StartDownload(const char* url, const SpriteDownloadRecord& download) {
    // The record lives on the heap, since the download outlasts this call. Once the download has
    // started, Sprite_AddURLCleanup frees it; if the start fails it is freed here.
    auto* record = new SpriteDownloadRecord(download);
    if (!Http_StartDownload(url, Sprite_AddURLComplete, Sprite_AddURLCleanup, record)) delete record;
}

// Takes over the sprite and the name. The slot has to be empty, as its old contents are
// overwritten without being freed.
void Place(size_t index, CSprite* sprite, char* name) {
    sprites[index] = SpriteSlot{sprite, name};
    sprite->index = static_cast<int32_t>(index);
    sprite->name = name;
    CHashMap_InsertString(&names, name, static_cast<int32_t>(index));
}
} // namespace

bool SPRT_Load(const PackageChunk& chunk) {
    Sprite_Reset();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, SpriteRecordMinimumBytes, records)) return false;
    sprites.assign(records.size(), SpriteSlot{nullptr, nullptr});
    for (size_t i = 0; i < records.size(); ++i) {
        // A missing record leaves an empty slot, so the sprites after it keep the index they have
        // in the package.
        if (!records[i]) continue;
        // The reads below take offsets from the start of the file, not of the chunk.
        const auto offset = static_cast<uint32_t>(records[i] - chunk.File());
        auto* sprite = new CSprite;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        // The first word of the record is the offset of the name. The parts of the condition run
        // in order, so the text is looked up only after that word has been read.
        if (!sprite->LoadFromChunk(chunk, offset) || !chunk.FileWord(offset, nameOffset) ||
            !chunk.Text(nameOffset, name)) {
            // The sprite is not in the table yet, so nothing else would free it. Those already
            // placed stay until the next reset.
            delete sprite;
            return Package_ReportDamage(chunk, "sprite record does not fit the package");
        }
        Place(i, sprite, StringDuplicate(name ? name : ""));
    }
    return true;
}

void Sprite_Reset() {
    for (SpriteSlot& slot : sprites) {
        delete slot.sprite;
        MemoryManager_Free(slot.name);
    }
    sprites.clear();
    CHashMap_FreeString(&names);
}

void Sprite_FreeAll() {
    // The textures are released while the sprites still exist; the reset then deletes them.
    for (SpriteSlot& slot : sprites)
        if (slot.sprite) slot.sprite->FreeTextures();
    Sprite_Reset();
}

int32_t Sprite_Number() {
    return static_cast<int32_t>(sprites.size());
}

CSprite* Sprite_Data(int32_t index) {
    // Gives null both for an index out of range and for an empty slot, so callers need a single
    // test.
    return index >= 0 && index < Sprite_Number() ? sprites[static_cast<size_t>(index)].sprite : nullptr;
}

int32_t Sprite_FrameOfImageIndex(double imageIndex) {
    // The floor sends -0.5 to -1 and 2.9 to 2. NaN and values beyond the int32_t range fail the
    // comparisons and give 0, as casting them would be undefined. The frame is not wrapped here.
    const double frame = std::floor(imageIndex);
    return frame > -2147483648.0 && frame < 2147483647.0 ? static_cast<int32_t>(frame) : 0;
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int32_t index) {
    return Sprite_Exists(index) ? sprites[static_cast<size_t>(index)].name : "<undefined>";
}

int32_t Sprite_Find(const char* name) {
    const int32_t at = CHashMap_FindString(&names, name);
    return at < 0 ? -1 : names.entries[at].value;
}

void Sprite_InitTextures() {
    for (SpriteSlot& slot : sprites)
        if (slot.sprite) {
            slot.sprite->CreateTextures();
            slot.sprite->BuildTexturePageEntries();
        }
}

int32_t Sprite_AddEmpty() {
    const size_t index = sprites.size();
    char text[256];
    snprintf(text, sizeof text, "__newsprite%d", static_cast<int32_t>(index));
    // An empty slot is pushed first, because Place writes to an existing one.
    sprites.push_back(SpriteSlot{nullptr, nullptr});
    Place(index, new CSprite, StringDuplicate(text));
    return static_cast<int32_t>(index);
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorig, int32_t yorig) {
    (void)preload; // a loaded sprite is always preloaded
    // For local files keepAlpha is the opposite of transparent.
    if (!Http_IsWebAddress(name))
        return AddFromFile(name, frames, precise, transparent, smooth, !transparent, xorig, yorig);
    // The sprite stays empty until its picture arrives.
    const size_t index = AppendSlot();
    // The name is entered at once, so the sprite can be found and its index used while the
    // download runs. The index is returned even if the download can't start; the sprite then just
    // stays empty.
    EnterName(index);
    StartDownload(name, {int32_t(index), frames, xorig, yorig, precise, transparent, smooth});
    return static_cast<int32_t>(index);
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorig,
                        int32_t yorig) {
    (void)preload;
    return AddFromFile(name, frames, precise, true, false, true, xorig, yorig);
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xorig, int32_t yorig) {
    (void)preload;
    if (!Http_IsWebAddress(name))
        return ReplaceFromFile(index, name, frames, precise, transparent, smooth, !transparent, xorig, yorig);
    if (index < 0 || index >= Sprite_Number()) return false;
    SpriteSlot& slot = sprites[size_t(index)];
    // The completion skips an index without a sprite, so an empty slot needs one before the
    // download starts. An existing sprite keeps its picture until then.
    if (!slot.sprite) {
        if (!slot.name) {
            char text[256];
            snprintf(text, sizeof text, "__newsprite%d", index);
            slot.name = StringDuplicate(text);
        }
        slot.sprite = new CSprite;
        EnterName(size_t(index));
    }
    StartDownload(name, {index, frames, xorig, yorig, precise, transparent, smooth});
    // Nothing has been replaced yet, so the result is false even when the download has started.
    return false;
}

int32_t Sprite_AddURLComplete(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId) {
    const auto* download = static_cast<const SpriteDownloadRecord*>(userData);
    const bool arrived = Http_ImageDownloadArrived(record, download->index, mapId);
    // Looked up only now: if the sprite was deleted in the meantime this is null, and the picture
    // is dropped.
    CSprite* sprite = Sprite_Data(download->index);
    if (!arrived || !sprite) return ASYNC_EVENT_IMAGE_LOADED;
    if (!sprite->LoadFromImageData(Http_ResultImage(record), download->frames, download->precise,
                                   download->transparent, download->smooth, download->xorig, download->yorig,
                                   !download->transparent))
        DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", record->url);
    sprite->index = download->index;
    sprite->name = sprites[size_t(download->index)].name;
    // Instances may already be using the sprite with its former size, so their boxes have to be
    // worked out again.
    Sprite_RefreshInstanceBBoxes(download->index);
    return ASYNC_EVENT_IMAGE_LOADED;
}

void Sprite_AddURLCleanup(HTTP_REQ_CONTEXT* record) {
    delete static_cast<SpriteDownloadRecord*>(record->userData);
    // With the pointer cleared, a second cleanup would delete null, which does nothing.
    record->userData = nullptr;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xorig, int32_t yorig) {
    (void)preload;
    return ReplaceFromFile(index, name, frames, precise, true, false, true, xorig, yorig);
}

int32_t Sprite_Duplicate(int32_t index) {
    // The pointer survives AppendSlot: the table may move its slots as it grows, but they only
    // point to the sprites.
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    const size_t copy = AppendSlot();
    EnterName(copy);
    CSprite* sprite = sprites[copy].sprite;
    sprite->Assign(*source);
    const bool shared = sprite->UsesPackageEntries();
    // The entries are copied by value, because the list they hang on may be cleared and is built
    // anew below, while their sizes are needed after that.
    std::vector<TexturePageEntry> kept;
    for (const TexturePageEntry* entry : sprite->pageEntries)
        kept.push_back(entry ? *entry : TexturePageEntry{});
    // If no bitmaps can be made, the copy stays as Assign left it.
    if (sprite->BitmapsFromTextures()) {
        // The entries belong to the source; the copy draws from its own textures from now on.
        if (shared) sprite->pageEntries.clear();
        sprite->CreateTextures();
        sprite->BuildTexturePageEntries();
        // A frame whose page was stored at a reduced size keeps its full size.
        for (size_t frame = 0; frame < kept.size() && frame < sprite->pageEntries.size(); ++frame) {
            const TexturePageEntry& old = kept[frame];
            TexturePageEntry* entry = sprite->pageEntries[frame];
            // Also guards the division below against a width of 0.
            if (!entry || old.width <= 0) continue;
            // For a frame of 64 pixels stored 32 wide the ratio is 2, so a new entry of 32 x 20
            // becomes 64 x 40. The ratio is taken from the widths and used for both directions.
            const auto ratio = static_cast<int16_t>(old.cropWidth / old.width);
            entry->cropWidth = entry->frameWidth = static_cast<int16_t>(entry->cropWidth * ratio);
            entry->cropHeight = entry->frameHeight = static_cast<int16_t>(entry->cropHeight * ratio);
        }
        // Comes after the source's entries are dropped, since MasksFromBitmaps builds nothing
        // while the sprite uses package entries.
        sprite->MasksFromBitmaps();
    }
    sprite->index = static_cast<int32_t>(copy);
    sprite->name = sprites[copy].name;
    return static_cast<int32_t>(copy);
}

void Sprite_RefreshInstanceBBoxes(int32_t index) {
    if (!Run_Room) return;
    // Deactivated instances are marked too, or they could come back with the box of the old
    // picture.
    for (InstanceList* list : {&Run_Room->activeInstances, &Run_Room->deactivatedInstances})
        for (CInstance* instance = list->head; instance; instance = instance->depthNext)
            if (instance->spriteIndex == index) instance->MarkGeometryDirty();
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Data(source);
    if (!from || destination < 0 || destination >= Sprite_Number()) return false;
    SpriteSlot& slot = sprites[size_t(destination)];
    if (!slot.sprite) slot.sprite = new CSprite;
    slot.sprite->Assign(*from);
    // The copy must answer to its own slot, so index and name are set after Assign. The name is
    // null if the slot had none, and no name is made or entered here.
    slot.sprite->index = destination;
    slot.sprite->name = slot.name;
    return true;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    SpriteSlot& slot = sprites[size_t(index)];
    slot.sprite->Clear();
    // The slot stays in the table, so Sprite_Number doesn't shrink, and additions append at the
    // end instead of reusing the index.
    Forget(slot);
    return true;
}
