#include "Sprite/Sprite_Main.h"

#include "Code/ScriptValue.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Package.h"
#include "Sprite/Sprite_Class.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr uint32_t SpriteRecordMinimumBytes = 60;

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
        if (at >= 0 && names.entries[at].key == slot.name) CHashMap_RemoveAt(&names, at);
    }
    delete slot.sprite;
    MemoryManager_Free(slot.name);
    slot = SpriteSlot{nullptr, nullptr};
}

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
        if (!records[i]) continue;
        const auto offset = static_cast<uint32_t>(records[i] - chunk.File());
        auto* sprite = new CSprite;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!sprite->LoadFromChunk(chunk, offset) || !chunk.FileWord(offset, nameOffset) ||
            !chunk.Text(nameOffset, name)) {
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
    for (SpriteSlot& slot : sprites)
        if (slot.sprite) slot.sprite->FreeTextures();
    Sprite_Reset();
}

int32_t Sprite_Number() {
    return static_cast<int32_t>(sprites.size());
}

CSprite* Sprite_Data(int32_t index) {
    return index >= 0 && index < Sprite_Number() ? sprites[static_cast<size_t>(index)].sprite : nullptr;
}

int32_t Sprite_FrameOfImageIndex(double imageIndex) {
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
    sprites.push_back(SpriteSlot{nullptr, nullptr});
    Place(index, new CSprite, StringDuplicate(text));
    return static_cast<int32_t>(index);
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Data(source);
    if (!from || destination < 0 || destination >= Sprite_Number()) return false;
    SpriteSlot& slot = sprites[size_t(destination)];
    if (!slot.sprite) slot.sprite = new CSprite;
    slot.sprite->Assign(*from);
    slot.sprite->index = destination;
    slot.sprite->name = slot.name;
    return true;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    SpriteSlot& slot = sprites[size_t(index)];
    slot.sprite->Clear();
    Forget(slot);
    return true;
}
