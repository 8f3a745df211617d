// Room layers from the game package, the copy of a definition's layers into the playing room, the
// passes at room start and end, and the per-step layer update.

#include <cmath>
#include <cstring>
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Various.h"
#include "Base/Bytes.h"

namespace {

// Sizes in bytes of the fixed parts of the records, each ending just after the last field read
// from it. The background size includes the 36 common bytes, so its own fields start at offset 36.
constexpr uint32_t kLayerCommonBytes = 36;
constexpr uint32_t kBackgroundLayerBytes = 76;
constexpr uint32_t kTileRecordBytes = 48;
constexpr uint32_t kSpriteRecordBytes = 44;

// Keeps the bit pattern, so a stored 0xFFFFFFFF reads as -1.
int32_t I32(const uint8_t* at) {
    return static_cast<int32_t>(Package_ReadU32(at));
}
// The top byte is the alpha: 255 gives 1 and 128 gives about 0.502.
float LayerAlphaOf(uint32_t colour) {
    return static_cast<float>(colour >> 24) / 255.0f;
}

// The caller must have checked that the record holds all 76 bytes, since nothing is checked here.
void ReadBackgroundLayer(CRoom* room, CLayer* layer, const uint8_t* record) {
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_BACKGROUND);
    auto data = std::make_unique<LayerBackgroundData>();
    data->xscale = data->yscale = 1;
    data->visible = I32(record + 36) != 0;
    data->foreground = I32(record + 40) != 0;
    data->sprite = I32(record + 44);
    data->htiled = I32(record + 48) != 0;
    data->vtiled = I32(record + 52) != 0;
    data->stretch = I32(record + 56) != 0;
    const uint32_t colour = Package_ReadU32(record + 60);
    // Swaps the lowest and third bytes, so 0xFF112233 gives blend 0x332211 and alpha 1. Tiles and
    // sprites on asset layers keep their low 24 bits in the stored order.
    data->blend = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    data->alpha = LayerAlphaOf(colour);
    data->imageIndex = Bytes_ReadF32(record + 64);
    data->imageSpeed = Bytes_ReadF32(record + 68);
    data->speedType = I32(record + 72);
    element->data = std::move(data);
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
}

bool ReadInstanceLayer(const PackageChunk& chunk, CRoom* room, CLayer* layer, uint32_t recordOffset) {
    const uint8_t* head = chunk.Record(recordOffset + 36, 4);
    if (!head) return Package_ReportDamage(chunk, "layer instances out of bounds");
    const uint32_t count = Package_ReadU32(head);
    // The count is held against the file size before it is multiplied, because count * 4 could
    // wrap in 32 bits: 0x40000001 would ask for just 4 bytes.
    const uint8_t* ids = count <= chunk.FileSize() / 4 ? chunk.Record(recordOffset + 40, count * 4) : nullptr;
    if (count > 0 && !ids) return Package_ReportDamage(chunk, "layer instances out of bounds");
    for (uint32_t i = 0; i < count; ++i) {
        CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_INSTANCE);
        // Only the id is stored; the element is tied to a live instance later, when the room is
        // played.
        element->instanceId = I32(ids + 4 * i);
        element->id = g_LayerElementLastId++;
        // Each element goes in at the head, so ids 1, 2, 3 end up in the list as 3, 2, 1.
        Layer_LinkElement(room, layer, element, false);
    }
    return true;
}

// Both lists are checked before an element is taken, so a damaged list adds nothing to the layer.
bool ReadAssetLayer(const PackageChunk& chunk, CRoom* room, CLayer* layer, const uint8_t* record) {
    std::vector<const uint8_t*> tiles, sprites;
    // No list can hold more entries than the file has four-byte words.
    const uint32_t limit = chunk.FileSize() / 4;
    if (!Room_ReadEntryList(chunk, Package_ReadU32(record + 36), kTileRecordBytes, limit, "layer tile",
                            tiles) ||
        !Room_ReadEntryList(chunk, Package_ReadU32(record + 40), kSpriteRecordBytes, limit, "layer sprite",
                            sprites))
        return false;
    for (const uint8_t* tile : tiles) {
        CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_TILE);
        // Places are stored as whole numbers and turned into floats, while the scales further on
        // are stored as floats.
        element->x = static_cast<float>(I32(tile));
        element->y = static_cast<float>(I32(tile + 4));
        element->sprite = I32(tile + 8);
        element->left = I32(tile + 12);
        element->top = I32(tile + 16);
        element->width = I32(tile + 20);
        element->height = I32(tile + 24);
        element->xscale = Bytes_ReadF32(tile + 36);
        element->yscale = Bytes_ReadF32(tile + 40);
        const uint32_t colour = Package_ReadU32(tile + 44);
        // One word holds both values: 0x80FFFFFF gives a white blend and an alpha of about 0.502.
        element->blend = colour & 0xFFFFFF;
        element->alpha = LayerAlphaOf(colour);
        element->visible = true;
        Layer_AddElement(room, layer, element, false);
    }
    for (const uint8_t* sprite : sprites) {
        CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_SPRITE);
        const char* name = nullptr;
        if (!chunk.Text(Package_ReadU32(sprite), name))
            return Package_ReportDamage(chunk, "text out of bounds");
        element->name = name;
        element->sprite = I32(sprite + 4);
        element->x = static_cast<float>(I32(sprite + 8));
        element->y = static_cast<float>(I32(sprite + 12));
        element->xscale = Bytes_ReadF32(sprite + 16);
        element->yscale = Bytes_ReadF32(sprite + 20);
        const uint32_t colour = Package_ReadU32(sprite + 24);
        element->blend = colour & 0xFFFFFF;
        element->alpha = LayerAlphaOf(colour);
        element->imageSpeed = Bytes_ReadF32(sprite + 28);
        element->speedType = I32(sprite + 32);
        element->imageIndex = Bytes_ReadF32(sprite + 36);
        element->angle = Bytes_ReadF32(sprite + 40);
        // Layer_LinkElement gets an element that already has its id, so the id is drawn from the
        // shared counter first.
        element->id = g_LayerElementLastId++;
        Layer_LinkElement(room, layer, element, false);
    }
    return true;
}

// The grid's size is checked in 64 bits against the cell limit and the bytes the package holds.
bool ReadTileLayer(const PackageChunk& chunk, CRoom* room, CLayer* layer, uint32_t recordOffset) {
    const uint8_t* record = chunk.Record(recordOffset, 48);
    if (!record) return Package_ReportDamage(chunk, "tile layer out of bounds");
    const int32_t width = I32(record + 40), height = I32(record + 44);
    // In 32 bits 65536 by 65536 would wrap to 0 and pass the limit.
    const int64_t cells = int64_t(width) * int64_t(height);
    // Each side is tested for its sign as well, since two negative sides give a positive product:
    // -2 by -3 makes 6.
    if (width < 0 || height < 0 || cells > TILEMAP_MAX_CELLS)
        return Package_ReportDamage(chunk, "tilemap size out of range");
    uint8_t* grid = chunk.Record(recordOffset + 48, static_cast<uint32_t>(cells * 4));
    if (!grid) return Package_ReportDamage(chunk, "tilemap larger than its record");
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_TILEMAP);
    element->tileSet = I32(record + 36);
    element->width = width;
    element->height = height;
    element->name = layer->name;
    // Cells are shared with the package when they are aligned as words; else the element owns a copy.
    if (reinterpret_cast<uintptr_t>(grid) % alignof(uint32_t) == 0) {
        // These cells belong to the package: the flag tells that the element must not delete them,
        // and a write to them would change the package's own data.
        element->cells = reinterpret_cast<uint32_t*>(grid);
        element->cellsInPackage = true;
    } else if (cells > 0) {
        element->cells = new uint32_t[static_cast<size_t>(cells)];
        memcpy(element->cells, grid, static_cast<size_t>(cells) * 4);
    }
    Layer_AddElement(room, layer, element, false);
    return true;
}

// Reads the part common to the four kinds, then hands the rest to the reader for that kind. Name
// and kind are checked before a layer is taken from the pool, so a record that fails there leaves
// the room unchanged.
bool ReadLayer(const PackageChunk& chunk, CRoom* room, uint32_t recordOffset) {
    const uint8_t* record = chunk.Record(recordOffset, kLayerCommonBytes);
    if (!record) return Package_ReportDamage(chunk, "layer record out of bounds");
    const char* name = nullptr;
    if (!chunk.Text(Package_ReadU32(record), name)) return Package_ReportDamage(chunk, "text out of bounds");
    const int32_t kind = I32(record + 8);
    if (kind < 1 || kind > 4) return Package_ReportDamage(chunk, "unknown layer kind");
    CLayer* layer = LayerPool_Take();
    // A layer from the pool may have been used before, so its fields are put back before the
    // record's values go in.
    layer->Reset();
    layer->name = name;
    layer->id = I32(record + 4);
    layer->depth = I32(record + 12);
    layer->x = Bytes_ReadF32(record + 16);
    layer->y = Bytes_ReadF32(record + 20);
    layer->hspeed = Bytes_ReadF32(record + 24);
    layer->vspeed = Bytes_ReadF32(record + 28);
    layer->visible = Package_ReadU32(record + 32) != 0;
    // The layer joins the room first so that a damaged element list leaves nothing unowned.
    Layer_InsertByDepth(room, layer);
    g_LayerMaxPackageId = std::max(g_LayerMaxPackageId, layer->id);
    switch (kind) {
    case 1: {
        // The record is asked for again at its full length, because the first check covered only
        // the common 36 bytes.
        const uint8_t* background = chunk.Record(recordOffset, kBackgroundLayerBytes);
        if (!background) return Package_ReportDamage(chunk, "background layer out of bounds");
        ReadBackgroundLayer(room, layer, background);
        return true;
    }
    case 2:
        return ReadInstanceLayer(chunk, room, layer, recordOffset);
    case 3: {
        // 44 bytes are the common part and the two offsets that lead to the tile list and the
        // sprite list.
        const uint8_t* assets = chunk.Record(recordOffset, 44);
        if (!assets) return Package_ReportDamage(chunk, "asset layer out of bounds");
        return ReadAssetLayer(chunk, room, layer, assets);
    }
    // Only kind 4 gets here, as the range check above has turned away the others.
    default:
        return ReadTileLayer(chunk, room, layer, recordOffset);
    }
}

// A copy of one element of a definition, or null for kinds that are not copied.
CLayerElement* CopyElement(const CLayerElement& from) {
    // Tested before an element is taken, so there is none to give back; the copy below follows
    // this pointer.
    if (from.kind == LAYER_ELEMENT_BACKGROUND && !from.data) return nullptr;
    CLayerElement* copy = ElementPool_Take(from.kind);
    if (!copy) return nullptr;
    // The copy keeps the definition's id, so an element is found under the same id in the playing
    // room.
    copy->id = from.id;
    if (from.ownedName)
        copy->SetOwnedName(from.name);
    else
        copy->name = from.name;
    switch (from.kind) {
    case LAYER_ELEMENT_BACKGROUND:
        copy->data = std::make_unique<LayerBackgroundData>(*from.data);
        break;
    case LAYER_ELEMENT_INSTANCE:
        // The bound instance is not copied, only its id; the copy gets its instance at room start.
        copy->instanceId = from.instanceId;
        break;
    case LAYER_ELEMENT_TILEMAP: {
        copy->tileSet = from.tileSet;
        copy->x = from.x, copy->y = from.y;
        copy->width = from.width, copy->height = from.height;
        copy->frame = from.frame;
        // A negative side counts as 0, and the product is taken in 64 bits, so the size is sound
        // before it reaches the allocation.
        const int64_t cells = int64_t(std::max(from.width, 0)) * std::max(from.height, 0);
        if (from.cells && cells > 0) {
            // The copy has cells of its own even where the definition shares the package's, so
            // changing a tile in the playing room leaves the definition as it was.
            copy->cells = new uint32_t[static_cast<size_t>(cells)];
            memcpy(copy->cells, from.cells, static_cast<size_t>(cells) * 4);
        }
        break;
    }
    case LAYER_ELEMENT_PARTICLE_SYSTEM:
        // No new system is made: the copy refers to the same one as the definition's element.
        copy->particleSystem = from.particleSystem;
        break;
    default: // sprite and tile: every field
        copy->sprite = from.sprite;
        copy->imageIndex = from.imageIndex, copy->imageSpeed = from.imageSpeed;
        copy->speedType = from.speedType;
        copy->xscale = from.xscale, copy->yscale = from.yscale, copy->angle = from.angle;
        copy->blend = from.blend, copy->alpha = from.alpha;
        copy->x = from.x, copy->y = from.y;
        copy->visible = from.visible;
        copy->left = from.left, copy->top = from.top;
        copy->width = from.width, copy->height = from.height;
        break;
    }
    return copy;
}

// The maps and the cached element hold plain pointers, so they have to be emptied when the layers
// they lead to are freed.
void ClearMaps(RoomLayers& layers) {
    layers.layerMap.clear();
    layers.elementMap.clear();
    layers.instanceMap.clear();
    layers.lastElement = nullptr;
}

// Frames a step of an element whose speed is in frames per step (1) or per second of game speed.
float FramesPerStep(float imageSpeed, int32_t speedType) {
    // A type other than 1 counts as frames per second: a speed of 15 at a game speed of 60 gives
    // 0.25 frames a step. A rate of 0 or below gives no movement instead of a division by zero.
    if (speedType == 1) return imageSpeed;
    const double rate = GameTimer.rate;
    return rate > 0 ? static_cast<float>(imageSpeed / rate) : 0.0f;
}

// fmod keeps the sign of the index, so a negative remainder is lifted by one full round: with 4
// frames 4.25 becomes 0.25 and -0.5 becomes 3.5. Without frames the index comes back unchanged.
float WrapFrame(float index, int32_t frames) {
    if (frames <= 0) return index;
    const float wrapped = std::fmod(index, static_cast<float>(frames));
    return wrapped < 0 ? wrapped + static_cast<float>(frames) : wrapped;
}

void AnimateTilemap(CLayerElement& element) {
    const CBackground* tileSet = Background_Data(element.tileSet);
    const double rate = GameTimer.rate;
    // A tile set without frames or frame time leaves the frame at 0 rather than dividing by zero.
    if (!tileSet || tileSet->framesPerTile <= 0 || tileSet->frameTime <= 0 || !(rate > 0)) {
        element.frame = 0;
        return;
    }
    // The frame time is in microseconds: 100000 makes 10 frames a second, which at a game speed of
    // 60 is about 0.167 frames a step.
    const double step = (1000000.0 / double(tileSet->frameTime)) / rate;
    element.frame = static_cast<float>(std::fmod(element.frame + step, double(tileSet->framesPerTile)));
}

// Only backgrounds, sprites and tilemaps have a frame to advance here. When the sprite is not
// found the index is left alone, so the animation halts without losing its place.
void AnimateElement(CLayerElement& element) {
    switch (element.kind) {
    case LAYER_ELEMENT_BACKGROUND:
        if (LayerBackgroundData* d = element.data.get()) {
            const CSprite* sprite = Sprite_Data(d->sprite);
            if (sprite)
                d->imageIndex =
                    WrapFrame(d->imageIndex + FramesPerStep(d->imageSpeed, d->speedType), sprite->frameCount);
        }
        break;
    case LAYER_ELEMENT_SPRITE:
        if (const CSprite* sprite = Sprite_Data(element.sprite))
            element.imageIndex =
                WrapFrame(element.imageIndex + FramesPerStep(element.imageSpeed, element.speedType),
                          sprite->frameCount);
        break;
    case LAYER_ELEMENT_TILEMAP:
        AnimateTilemap(element);
        break;
    default:
        break;
    }
}

} // namespace

// A list offset of 0 means there are no layers to read and counts as success. Reading ends at the
// first damaged record with false, and layers read before it stay in the room, which owns them.
bool Layer_LoadFromPackage(CRoom* room, const PackageChunk& chunk, uint32_t listOffset) {
    if (!room || listOffset == 0) return true;
    // Has to come before the readers, which take their layers and elements from these pools.
    Layer_InitPools();
    const uint8_t* head = chunk.Record(listOffset, 4);
    if (!head) return Package_ReportDamage(chunk, "layer list out of bounds");
    const uint32_t count = Package_ReadU32(head);
    // The same guard against a wrapping count * 4 as in ReadInstanceLayer.
    const uint8_t* offsets =
        count <= chunk.FileSize() / 4 ? chunk.Record(listOffset + 4, count * 4) : nullptr;
    if (count > 0 && !offsets) return Package_ReportDamage(chunk, "layer list out of bounds");
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadLayer(chunk, room, Package_ReadU32(offsets + 4 * i))) return false;
    return true;
}

// Replaces the room's layers with copies of the definition's, which stays untouched. The copies
// are not ready to run yet: bindings and the other set-up follow in Layer_RoomStartPass.
void Layer_BuildRoom(CRoom* room, const CRoom* definition) {
    if (!room || !definition) return;
    Layer_FreeRoomLayers(room);
    ClearMaps(room->layers);
    for (const CLayer* from = definition->layers.first; from; from = from->next) {
        CLayer* layer = LayerPool_Take();
        layer->Reset();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x, layer->y = from->y;
        layer->hspeed = from->hspeed, layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->dynamic = from->dynamic;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        // -1 stands for no script; one layer with a script is enough to need the instance that
        // layer scripts run with.
        if (layer->beginScript != -1 || layer->endScript != -1) Layer_EnsureScriptInstance();
        if (from->nameOwned)
            layer->SetName(from->name);
        else
            layer->name = from->name;
        for (const CLayerElement* element = from->first; element; element = element->next) {
            CLayerElement* copy = CopyElement(*element);
            if (!copy) continue;
            // Linking at the head turns the definition's reversed order back into the package's.
            Layer_LinkElement(room, layer, copy, false);
        }
        // Appending keeps the definition's order, which Layer_InsertByDepth set when the package
        // was read, so no new search by depth is needed.
        Layer_Append(room, layer);
    }
}

// Takes the layers off the head one by one, each after its elements. The inner loop ends only
// because Layer_RemoveElement unlinks the element it is given, and the layer must outlive its last
// element, since its next pointer is read afterwards.
void Layer_FreeRoomLayers(CRoom* room) {
    if (!room) return;
    RoomLayers& layers = room->layers;
    while (CLayer* layer = layers.first) {
        while (CLayerElement* element = layer->first)
            Layer_RemoveElement(room, layer, element, false);
        layers.first = layer->next;
        if (layers.first) layers.first->prev = nullptr;
        LayerPool_Give(layer);
    }
    layers.last = nullptr;
    // The count is set once at the end instead of being lowered for each layer.
    layers.count = 0;
    ClearMaps(layers);
}

// The order of the three passes matters. Elements are set up first, which binds the instances they
// name; then instances still without a layer are given one; and only then are deactivated ones
// moved to the tail, as binding leaves an element where it stands.
void Layer_RoomStartPass(CRoom* room) {
    if (!room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        layer->timerStart = 0;
        for (CLayerElement* element = layer->first; element;) {
            // Read before the set-up, so the walk does not depend on this element's links
            // afterwards.
            CLayerElement* next = element->next;
            if (!element->runtimeReady) Element_InitRuntime(room, layer, element);
            element = next;
        }
    }
    // Layer_AddInstance returns at once for an instance that is already on a layer, so only the
    // rest get an element here, on a dynamic layer if need be. Deactivated instances need one too,
    // which is why both lists are walked.
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (CInstance* instance = list->head; instance; instance = instance->depthNext)
            Layer_AddInstance(room, instance);
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        Layer_SortDeactivatedToTail(layer);
}

// Undoes the start pass: instances lose their layer, while the elements stay linked in theirs.
// Clearing runtimeReady makes the next start pass set them up again.
void Layer_RoomEndPass(CRoom* room) {
    if (!room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        for (CLayerElement* element = layer->first; element; element = element->next) {
            if (element->kind == LAYER_ELEMENT_INSTANCE) Element_UnbindInstance(element);
            element->runtimeReady = false;
        }
    Layer_FreeScriptInstance();
}

// Runs once a step: a layer with hspeed 2 has moved 120 after 60 steps. Layers move and animate
// whether or not they are visible.
void Layer_UpdateRoom(CRoom* room) {
    if (!room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        for (CLayerElement* element = layer->first; element; element = element->next) {
            // Relies on deactivated instances standing at the tail: an element linked behind one
            // of them would not be animated.
            if (element->kind == LAYER_ELEMENT_INSTANCE && element->instance &&
                element->instance->deactivated)
                break;
            AnimateElement(*element);
        }
    }
}
