#include "Sprite/Sprite_Main.h"

#include <vector>
#include "Code/ScriptValue.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Package.h"
#include "Sprite/Sprite_Class.h"

namespace {
constexpr uint32_t SpriteRecordMinimumBytes = 60;

struct SpriteSlot {
    CSprite* sprite;
    char* name;
};
std::vector<SpriteSlot> sprites;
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
        sprites[i] = SpriteSlot{sprite, StringDuplicate(name ? name : "")};
        sprite->index = static_cast<int32_t>(i);
        sprite->name = sprites[i].name;
    }
    return true;
}

void Sprite_Reset() {
    for (SpriteSlot& slot : sprites) {
        delete slot.sprite;
        MemoryManager_Free(slot.name);
    }
    sprites.clear();
}

int32_t Sprite_Number() {
    return static_cast<int32_t>(sprites.size());
}

CSprite* Sprite_Data(int32_t index) {
    return index >= 0 && index < Sprite_Number() ? sprites[static_cast<size_t>(index)].sprite : nullptr;
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int32_t index) {
    return Sprite_Exists(index) ? sprites[static_cast<size_t>(index)].name : "<undefined>";
}

// The table holds package sprites only, and their frames draw from the package's texture pages.
void Sprite_InitTextures() {}
