/*
 * Keeps each room's layers in a doubly linked list sorted by depth, and each layer's elements in a
 * list of their own, with id maps in the room for quick lookup. Records come from pools through
 * LayerPool_Take and ElementPool_Take, are linked into a room, and go back to their pool once
 * unlinked. Lists, counts, maps and the cached last element describe the same records, so a change
 * to one has to keep the others in step. An element needs its id before it is linked, and is made
 * ready for running only afterwards. Id counters, the target room and the script instance are
 * globals shared by all rooms.
 */
#include "Room/Room_Layers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"

// -1 means no target is set, and Layer_GetTargetRoom then answers with the running room.
int32_t g_LayerTargetRoom = -1;
uint32_t g_TilemapGlobalMask = TILE_DEFAULT_MASK;
int32_t g_LayerMaxPackageId = 0;
int32_t g_LayerLastId = 0;
// The next element id to hand out, raised after use, so the first one after a reset is 0. Layer
// ids are raised before use and start at 1.
int32_t g_LayerElementLastId = 0;
bool g_LayerForceDrawDepth = false;
int32_t g_LayerForcedDepth = 0;
CInstance* g_LayerScriptInstance = nullptr;
bool g_LayerPoolsReady = false;

namespace {

// A free list that refills with fresh records, doubling the refill each time it runs dry. Records
// are taken from and given back to the head; they live until the pools are reset.
template <typename T> class RecordPool {
  public:
    void Init(int32_t size) {
        refill_ = size;
        Grow();
    }
    // The back of the vector is the head, so the record given back last is the first reused.
    T* Take() {
        if (free_.empty()) Grow();
        T* record = free_.back();
        free_.pop_back();
        return record;
    }
    // A record may be given back only once per take; a second time would hand it to two owners.
    void Give(T* record) { free_.push_back(record); }
    int32_t Made() const { return made_; }

  private:
    // With a first size of 32 the pool makes 32 records, then 64, then 128. A pool that was never
    // given a size starts with one record.
    void Grow() {
        const int32_t count = refill_ > 0 ? refill_ : 1;
        // Each block is its own allocation, so records keep their addresses when blocks_ itself
        // grows.
        blocks_.push_back(std::make_unique<T[]>(static_cast<size_t>(count)));
        T* block = blocks_.back().get();
        // Pushed in reverse so that block[0] ends at the back and is taken first.
        for (int32_t i = count - 1; i >= 0; --i)
            free_.push_back(&block[i]);
        made_ += count;
        refill_ = count * 2;
    }
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<T*> free_;
    int32_t refill_ = 0;
    int32_t made_ = 0;
};

// The pools outlive every room, rooms that static tables free at exit included.
RecordPool<CLayer>& g_layerPool = *new RecordPool<CLayer>;
// Indexed by kind; kind 3 has no pool.
RecordPool<CLayerElement>* const g_elementPools = new RecordPool<CLayerElement>[8];

constexpr int32_t kElementPoolSizes[8] = {0, 32, 256, 0, 64, 32, 32, 1024};

// The range is tested before the size table is read, so any kind number may be passed in.
bool HasPool(int32_t kind) {
    return kind >= 1 && kind <= 7 && kElementPoolSizes[kind] > 0;
}

// Ignores case, and a null name matches nothing, so unnamed layers and elements are not found by
// name.
bool NamesMatch(const char* a, const char* b) {
    return a && b && strcasecmp(a, b) == 0;
}

// Puts the layer ahead of before, or at the end when before is null. The layer's own links are
// filled in first, because before->prev is about to be overwritten.
void LinkLayerBefore(RoomLayers& layers, CLayer* layer, CLayer* before) {
    layer->next = before;
    layer->prev = before ? before->prev : layers.last;
    (layer->prev ? layer->prev->next : layers.first) = layer;
    (before ? before->prev : layers.last) = layer;
    layers.count++;
}

// Leaves layerMap alone: Layer_SetDepth relinks the same layer at once, while Layer_Destroy erases
// the entry itself.
void UnlinkLayer(RoomLayers& layers, CLayer* layer) {
    (layer->prev ? layer->prev->next : layers.first) = layer->next;
    (layer->next ? layer->next->prev : layers.last) = layer->prev;
    layer->next = layer->prev = nullptr;
    layers.count--;
}

} // namespace

// The kind survives so that ElementPool_Give can still find the right pool. The assignment frees
// ownedName and data, but cells is a plain pointer and is merely dropped, so an owned grid has to
// be deleted before this call.
void CLayerElement::Reset() {
    const int32_t keptKind = kind;
    *this = CLayerElement{};
    kind = keptKind;
}

// The old copy is freed before the text is read, so text must not point into the present
// ownedName. Null leaves the element unnamed.
void CLayerElement::SetOwnedName(const char* text) {
    ownedName.reset();
    name = nullptr;
    if (!text) return;
    const size_t length = strlen(text);
    ownedName = std::make_unique<char[]>(length + 1);
    memcpy(ownedName.get(), text, length + 1);
    name = ownedName.get();
}

// An owned name is deleted first because the assignment would only overwrite the pointer. List
// links are wiped too, so a linked layer must be unlinked beforehand.
void CLayer::Reset() {
    if (nameOwned) delete[] name;
    *this = CLayer{};
}

// As with elements, the old name goes first, so the layer's own name must not be passed in.
// nameOwned records that the new text has to be deleted later.
void CLayer::SetName(const char* text) {
    if (nameOwned) delete[] name;
    name = nullptr;
    nameOwned = false;
    if (!text) return;
    const size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    name = copy;
    nameOwned = true;
}

// ---- pools ---------------------------------------------------------------------------------------------

void Layer_InitPools() {
    // Both take functions call this, so the pools are filled at the first take and later calls
    // return here.
    if (g_LayerPoolsReady) return;
    g_LayerPoolsReady = true;
    g_layerPool.Init(32);
    for (int32_t kind = 1; kind <= 7; ++kind) {
        if (!HasPool(kind)) continue;
        g_elementPools[kind].Init(kElementPoolSizes[kind]);
    }
    // The first take thus drops any script instance made earlier; Layer_LoadLayer takes its layer
    // before it calls Layer_EnsureScriptInstance.
    Layer_FreeScriptInstance();
    g_TilemapGlobalMask = TILE_DEFAULT_MASK;
}

CLayer* LayerPool_Take() {
    Layer_InitPools();
    return g_layerPool.Take();
}

// The layer must already be out of its room's list and map, which would otherwise still point at a
// reset record.
void LayerPool_Give(CLayer* layer) {
    layer->Reset();
    g_layerPool.Give(layer);
}

// Returns null for a kind without a pool: 0, 3 or anything outside 1 to 7. The record comes back
// reset with its kind set, but it has no id and no layer yet.
CLayerElement* ElementPool_Take(int32_t kind) {
    Layer_InitPools();
    if (!HasPool(kind)) return nullptr;
    CLayerElement* element = g_elementPools[kind].Take();
    element->Reset();
    element->kind = kind;
    return element;
}

void ElementPool_Give(CLayerElement* element) {
    // Cells that lie in the package's data are not the element's to delete. This must run before
    // Reset, which clears both the pointer and the flag.
    if (element->kind == LAYER_ELEMENT_TILEMAP && !element->cellsInPackage) delete[] element->cells;
    element->Reset();
    if (HasPool(element->kind)) g_elementPools[element->kind].Give(element);
}

int32_t LayerPool_Made() {
    return g_layerPool.Made();
}

void Layer_ResetAll() {
    Layer_FreeScriptInstance();
    g_LayerTargetRoom = -1;
    g_TilemapGlobalMask = TILE_DEFAULT_MASK;
    // Records still held by rooms are not touched, so their ids could be handed out again while
    // those rooms live.
    g_LayerMaxPackageId = g_LayerLastId = g_LayerElementLastId = 0;
    g_LayerForceDrawDepth = false;
    g_LayerForcedDepth = 0;
}

void Layer_EnsureScriptInstance() {
    if (!g_LayerScriptInstance) g_LayerScriptInstance = new CInstance(0);
}

void Layer_FreeScriptInstance() {
    delete g_LayerScriptInstance;
    g_LayerScriptInstance = nullptr;
}

// ---- lookups -------------------------------------------------------------------------------------------

CRoom* Layer_GetTargetRoom() {
    // A target that Room_Data does not know also falls through to the running room.
    if (g_LayerTargetRoom != -1)
        if (CRoom* room = Room_Data(g_LayerTargetRoom)) return room;
    return Run_Room;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    auto found = room->layers.layerMap.find(id);
    return found == room->layers.layerMap.end() ? nullptr : found->second;
}

// When several layers share a name, the first in list order wins.
CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        if (NamesMatch(layer->name, name)) return layer;
    return nullptr;
}

CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room) return nullptr;
    // Relies on the ascending order to stop early: among depths 0, 100 and 200, a search for 150
    // ends at 200.
    for (CLayer* layer = room->layers.first; layer && layer->depth <= depth; layer = layer->next)
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic)) return layer;
    return nullptr;
}

CLayerElement* Element_FindById(CRoom* room, int32_t id, CLayer** layerOut) {
    if (!room) return nullptr;
    RoomLayers& layers = room->layers;
    CLayerElement* element = layers.lastElement;
    // Repeated lookups of the same id skip the map. A failed lookup leaves the cached element as
    // it was, and Layer_RemoveElement clears it when that element goes.
    if (!element || element->id != id) {
        auto found = layers.elementMap.find(id);
        element = found == layers.elementMap.end() ? nullptr : found->second;
        if (element) layers.lastElement = element;
    }
    if (layerOut) *layerOut = element ? element->layer : nullptr;
    return element;
}

CLayerElement* Element_FindByName(CLayer* layer, const char* name) {
    if (!layer) return nullptr;
    for (CLayerElement* element = layer->first; element; element = element->next)
        if (NamesMatch(element->name, name)) return element;
    return nullptr;
}

// Walks the layer and not the room's map, so an element on another layer is not returned.
CLayerElement* Element_FindInLayerById(CLayer* layer, int32_t id) {
    if (!layer) return nullptr;
    for (CLayerElement* element = layer->first; element; element = element->next)
        if (element->id == id) return element;
    return nullptr;
}

// ---- layers --------------------------------------------------------------------------------------------

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    CLayer* layer = LayerPool_Take();
    layer->Reset();
    // Steps past both the package's ids and those made at run time: with 12 and 5 the new layer
    // gets 13, and the next one 14.
    g_LayerLastId = std::max(g_LayerMaxPackageId, g_LayerLastId) + 1;
    layer->id = g_LayerLastId;
    layer->depth = depth;
    layer->SetName(name);
    Layer_InsertByDepth(room, layer);
    return layer;
}

// The dynamic mark lets Layer_AddElementAtDepth reuse the layer and Layer_RemoveElementById drop
// it once it is empty.
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    CLayer* layer = Layer_Create(room, depth, nullptr);
    if (layer) layer->dynamic = true;
    return layer;
}

// A new layer goes behind those of equal depth: 100 put into 0, 100, 100, 200 lands just before
// 200. With nothing deeper, before ends as null and the layer becomes the last.
void Layer_InsertByDepth(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    CLayer* before = room->layers.first;
    while (before && before->depth <= layer->depth)
        before = before->next;
    LinkLayerBefore(room->layers, layer, before);
    room->layers.layerMap[layer->id] = layer;
}

void Layer_Append(CRoom* room, CLayer* layer) {
    LinkLayerBefore(room->layers, layer, nullptr);
    room->layers.layerMap[layer->id] = layer;
}

// The search starts at the layer's neighbours and runs only in the direction of the change. A
// layer that moves deeper lands behind its equals, one that moves up lands ahead of them: in 0,
// 100, 200, 300, changing 300 to 100 puts it between 0 and the old 100.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth) {
    if (!room || !layer || layer->depth == depth) return;
    const bool deeper = depth > layer->depth;
    layer->depth = depth;
    RoomLayers& layers = room->layers;
    if (deeper) {
        CLayer* before = layer->next;
        while (before && before->depth <= depth)
            before = before->next;
        // The layer already stands in the right place, so the new depth is enough and the links
        // stay.
        if (before && before->prev == layer) return;
        if (!before && layers.last == layer) return;
        UnlinkLayer(layers, layer);
        LinkLayerBefore(layers, layer, before);
    } else {
        CLayer* after = layer->prev;
        while (after && after->depth >= depth)
            after = after->prev;
        if (after && after->next == layer) return;
        if (!after && layers.first == layer) return;
        UnlinkLayer(layers, layer);
        LinkLayerBefore(layers, layer, after ? after->next : layers.first);
    }
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer || layer->destroying) return;
    // Set before any element goes, since destroying an instance may lead back here for the same
    // layer; the second call then returns at once.
    layer->destroying = true;
    // Reads the head afresh each round, because Layer_RemoveElement unlinks the element and gives
    // it back to its pool.
    while (CLayerElement* element = layer->first)
        Layer_RemoveElement(room, layer, element, true);
    UnlinkLayer(room->layers, layer);
    room->layers.layerMap.erase(layerId);
    LayerPool_Give(layer);
}

// ---- elements ------------------------------------------------------------------------------------------

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool initNow) {
    // On -1 nothing has been linked, and the element still belongs to the caller.
    if (!room || !layer || !element) return -1;
    element->id = g_LayerElementLastId++;
    Layer_LinkElement(room, layer, element, false);
    if (initNow) Element_InitRuntime(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool initNow,
                                bool createDynamic) {
    if (!room || !element) return -1;
    // With createDynamic only dynamic layers count, so an ordinary layer at the same depth is
    // passed over and a dynamic one is made beside it. Without it any layer at that depth will do,
    // and -1 is returned when there is none.
    CLayer* layer = Layer_FindByDepth(room, depth, createDynamic);
    if (!layer && createDynamic) layer = Layer_CreateDynamic(room, depth);
    if (!layer) return -1;
    return Layer_AddElement(room, layer, element, initNow);
}

// Expects an element that is on no layer and has its final id, and for an instance its instanceId,
// since both serve as map keys here.
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atTail) {
    layer->count++;
    if (atTail) {
        element->next = nullptr;
        element->prev = layer->last;
        (layer->last ? layer->last->next : layer->first) = element;
        layer->last = element;
    } else {
        element->prev = nullptr;
        element->next = layer->first;
        (layer->first ? layer->first->prev : layer->last) = element;
        layer->first = element;
    }
    element->layer = layer;
    room->layers.elementMap[element->id] = element;
    if (element->kind == LAYER_ELEMENT_INSTANCE) room->layers.instanceMap[element->instanceId] = element;
}

// Touches only the layer's list and count. The room's maps still hold the element, which suits a
// relink; removal for good goes through Layer_RemoveElement.
void Layer_UnlinkElement(CLayer* layer, CLayerElement* element) {
    (element->prev ? element->prev->next : layer->first) = element->next;
    (element->next ? element->next->prev : layer->last) = element->prev;
    element->next = element->prev = nullptr;
    layer->count--;
}

// The id maps need no change because the element keeps its id and stays in the same room. It
// arrives at the head of the target's list.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target) {
    if (!room || !element || !target || element->layer == target) return;
    if (element->layer) Layer_UnlinkElement(element->layer, element);
    target->count++;
    element->prev = nullptr;
    element->next = target->first;
    (target->first ? target->first->prev : target->last) = element;
    target->first = element;
    element->layer = target;
    // A bound instance carries its layer's id itself, so that has to follow the element.
    if (element->kind == LAYER_ELEMENT_INSTANCE && element->instance) {
        element->instance->layer = target->id;
        element->instance->onLayer = true;
        Layer_ReorderInstanceElement(room, element->instance);
    }
}

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance) {
    if (!room || !layer || !element) return;
    RoomLayers& layers = room->layers;
    layers.elementMap.erase(element->id);
    // Without this, Element_FindById could return a record that is already back in the pool.
    if (layers.lastElement == element) layers.lastElement = nullptr;
    // Fetched before Element_Unbind, so the decision to destroy the instance does not depend on
    // what unbinding leaves in the element.
    CInstance* bound = element->instance;
    Element_Unbind(element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto found = layers.instanceMap.find(element->instanceId);
        // A later element may have been linked under the same instance id and replaced this entry,
        // so it is erased only when it still points at this element.
        if (found != layers.instanceMap.end() && found->second == element) layers.instanceMap.erase(found);
        // A deactivated instance is beyond the reach of destruction and only loses its element.
        if (destroyInstance && element->instanceId != -14 && bound && Instance_IsLive(bound))
            Command_DestroyInstance(bound);
    }
    Layer_UnlinkElement(layer, element);
    // Comes last, because the reset wipes the links and the kind-specific fields the steps above
    // depend on.
    ElementPool_Give(element);
}

void Layer_RemoveElementById(CRoom* room, int32_t id, bool dropEmptyDynamic, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* element = Element_FindById(room, id, &layer);
    if (!element || !layer) return;
    Layer_RemoveElement(room, layer, element, destroyInstance);
    // Tested after the removal, when count no longer includes the element. Only dynamic layers are
    // dropped; an ordinary one stays even when empty.
    if (dropEmptyDynamic && layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Does nothing for an element that is already ready, so repeated calls are harmless. Instances are
// handed to Layer_BindInstanceElement; the other kinds need only the flag.
void Element_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!element || element->runtimeReady) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE)
        Layer_BindInstanceElement(room, layer, element);
    else
        element->runtimeReady = true;
}

void Element_Unbind(CLayerElement* element) {
    if (element->kind == LAYER_ELEMENT_INSTANCE) Element_UnbindInstance(element);
    // Lets Element_InitRuntime do its work again if the element is used once more.
    element->runtimeReady = false;
}

// The element is not on any layer yet; the caller adds it, for example through Layer_AddElement,
// which also gives it an id.
CLayerElement* Layer_NewParticleSystemElement() {
    return ElementPool_Take(LAYER_ELEMENT_PARTICLE_SYSTEM);
}
