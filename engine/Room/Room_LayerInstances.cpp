// Instances on layers: in a version-2 game every instance of the playing room stands on one layer
// through one instance element. Deactivated instances' elements stand at the tail of their layer, so
// walks over a layer stop at the first of them.

#include <cmath>
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"

namespace {

// Uses find, because indexing the map would add an empty entry for each unknown id.
CLayerElement* RegisteredElement(CRoom* room, int32_t instanceId) {
    auto found = room->layers.instanceMap.find(instanceId);
    return found == room->layers.instanceMap.end() ? nullptr : found->second;
}

// Ties both sides together but does not link the element into the layer's list; that is left to
// the caller. Being marked ready, the element is passed over by the set-up in Layer_RoomStartPass.
void Bind(CLayer* layer, CLayerElement* element, CInstance* instance) {
    element->instance = instance;
    element->runtimeReady = true;
    instance->layer = layer->id;
    instance->onLayer = true;
}

// Must run before the element returns to the pool, or the map and the cached last element would
// still lead to it. The instance map is not touched here.
void ForgetElement(CRoom* room, CLayerElement* element) {
    room->layers.elementMap.erase(element->id);
    if (room->layers.lastElement == element) room->layers.lastElement = nullptr;
}

// 2147483520 is the greatest float below 2^31, so the cast stays in range. -3.7 gives -3, 1e12
// gives 2147483520, and infinity or NaN gives 0.
int32_t TruncatedDepth(float depth) {
    if (!std::isfinite(depth)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(std::trunc(depth), 2147483520.0f), -2147483648.0f));
}

} // namespace

// An element registered for the id but not yet bound, as one read from the package is, gets reused
// and keeps its place in the list unless the instance is deactivated. With no such element a new
// one is taken and linked. One that is already bound is reported and left alone.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || instance->onLayer) return;
    CLayerElement* element = RegisteredElement(room, instance->id);
    if (element && element->instance) {
        DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    const bool reused = element != nullptr;
    if (!reused) {
        element = ElementPool_Take(LAYER_ELEMENT_INSTANCE);
        element->id = g_LayerElementLastId++;
        element->instanceId = instance->id;
    }
    Bind(layer, element, instance);
    // The instance takes over the layer's depth, so the two agree from here on.
    instance->depth = static_cast<float>(layer->depth);
    if (!reused)
        Layer_LinkElement(room, layer, element, instance->deactivated);
    else if (instance->deactivated)
        Layer_ReorderInstanceElement(room, instance);
}

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    if (!PackageIsVersion2 || !room || !instance || instance->onLayer) return;
    if (instance->layer != -1) {
        if (CLayer* layer = Layer_FindById(room, instance->layer)) {
            Layer_AddInstanceToLayer(room, layer, instance);
            return;
        }
    }
    // An instance at depth 99.6 looks for a layer at 99 and has a dynamic one made if there is
    // none.
    const int32_t depth = TruncatedDepth(instance->depth);
    CLayer* layer = Layer_FindByDepth(room, depth, true);
    if (!layer) layer = Layer_CreateDynamic(room, depth);
    Layer_AddInstanceToLayer(room, layer, instance);
}

// When the id leads to no layer there is no list to unlink from, so only the instance's own fields
// are cleared.
void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->onLayer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    if (!layer) {
        instance->onLayer = false;
        instance->layer = -1;
        return;
    }
    Layer_RemoveInstanceFromLayer(room, layer, instance);
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || !instance->onLayer) return;
    CLayerElement* element = RegisteredElement(room, instance->id);
    if (!element || !element->layer) return;
    // On a mismatch nothing is changed: the element stays registered and linked where it is.
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n",
                             instance->id, layer->id);
        return;
    }
    ForgetElement(room, element);
    room->layers.instanceMap.erase(instance->id);
    Layer_UnlinkElement(layer, element);
    ElementPool_Give(element);
    instance->onLayer = false;
    instance->layer = -1;
    // The last element takes a dynamic layer with it, so a caller must not use the layer pointer
    // after this call without looking it up again.
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Works from the id alone, so the instance's own layer fields stay as they are.
void Layer_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId) {
    if (!room || !layer) return;
    CLayerElement* element = RegisteredElement(room, instanceId);
    if (!element || element->layer != layer) return;
    ForgetElement(room, element);
    room->layers.instanceMap.erase(instanceId);
    Layer_UnlinkElement(layer, element);
    ElementPool_Give(element);
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->onLayer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    const float depth = instance->depth;
    // Compares whole depths: on a layer at 100 a change to 100.9 moves nothing, while 101 looks
    // for another layer.
    if (layer && layer->depth == TruncatedDepth(depth)) return;
    Layer_RemoveInstance(room, instance);
    // With -1 here Layer_AddInstance chooses by depth instead of going back to the layer named
    // before.
    instance->layer = -1;
    instance->depth = depth;
    Layer_AddInstance(room, instance);
}

// Call it after the deactivated flag has changed, since that flag decides the end of the list at
// which the element is linked again.
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance) {
    if (!PackageIsVersion2 || !room || !instance || !instance->onLayer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    CLayerElement* element = RegisteredElement(room, instance->id);
    if (!layer || !element || element->layer != layer) return;
    Layer_UnlinkElement(layer, element);
    Layer_LinkElement(room, layer, element, instance->deactivated);
}

// Walks from the tail to the head and moves deactivated elements behind the last one. From A, D1,
// B, D2, with the D ones deactivated, D2 stays as the original tail and D1 goes behind it, giving
// A, B, D2, D1. The previous element is read first because the move rewrites the links.
void Layer_SortDeactivatedToTail(CLayer* layer) {
    if (!layer) return;
    CLayerElement* tail = layer->last;
    for (CLayerElement* element = layer->last; element;) {
        CLayerElement* previous = element->prev;
        if (element != tail && element->kind == LAYER_ELEMENT_INSTANCE && element->instance &&
            element->instance->deactivated) {
            Layer_UnlinkElement(layer, element);
            // Unlinking took the element off the count, and it is linked back by hand here.
            layer->count++;
            element->prev = layer->last;
            (layer->last ? layer->last->next : layer->first) = element;
            layer->last = element;
        }
        element = previous;
    }
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    CLayerElement* element = RegisteredElement(room, instanceId);
    return element && element->layer ? element->layer->id : -1;
}

// Keeps to one element per instance: if the instance already stands on a layer through another
// element, that one is unlinked, forgotten and given back before this one is bound. An id that
// names no instance leaves the element unbound.
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!room || !layer || !element) return;
    CInstance* instance = InstanceById(element->instanceId);
    if (!instance) return;
    if (instance->layer != -1 && instance->onLayer) {
        CLayer* held = Layer_FindById(room, instance->layer);
        for (CLayerElement* other = held ? held->first : nullptr; other; other = other->next) {
            if (other == element || other->kind != LAYER_ELEMENT_INSTANCE || other->instance != instance)
                continue;
            Layer_UnlinkElement(held, other);
            ForgetElement(room, other);
            ElementPool_Give(other);
            break;
        }
    }
    Bind(layer, element, instance);
}

// The element keeps its instance id and its place in the layer, so it can be bound again later.
void Element_UnbindInstance(CLayerElement* element) {
    // The bound pointer is the instance the id names; an unbound element names none of this room.
    if (CInstance* instance = element->instance) {
        instance->onLayer = false;
        instance->layer = -1;
    }
    element->instance = nullptr;
}
