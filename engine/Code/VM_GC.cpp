#include "Code/VM_GC.h"

#include "Graphics/Graphics_Camera.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Support/Support_Data_Structures.h"

uint32_t GC_Generation = 0;
int32_t GC_MarkedCount = 0;
bool GC_FirstMarkWalk = true;

namespace {

int32_t sweepCursor = 0;
int32_t sweepTotal = 0;
int32_t sweepSlice = 0;

void MarkRoomList(const InstanceList& list, GCMarkState* state) {
    for (CInstance* instance = list.head; instance; instance = instance->depthNext)
        instance->Mark(state);
}

void MarkFromRoots(GCMarkState* state) {
    if (GlobalObject) GlobalObject->Mark(state);
    if (Run_Room) {
        MarkRoomList(Run_Room->activeInstances, state);
        MarkRoomList(Run_Room->deactivatedInstances, state);
    }
    // The instances that layer and camera scripts run as hold what those scripts keep between frames.
    if (g_LayerScriptInstance) g_LayerScriptInstance->Mark(state);
    if (CInstance* camera = g_CameraManager.ScriptInstance()) camera->Mark(state);
    DS_MarkAll(state);
}

bool BitSet(const uint32_t* bitmap, int32_t index) {
    return (bitmap[index / 32] >> (index % 32)) & 1;
}

void Sweep(uint32_t* bitmap, int32_t size, int32_t words) {
    if (sweepCursor == 0) sweepTotal = sweepSlice = size;
    const int32_t end = sweepCursor + sweepSlice < sweepTotal ? sweepCursor + sweepSlice : sweepTotal;
    if (size % 32) bitmap[words - 1] |= ~0u << (size % 32);
    for (int32_t index = sweepCursor; index < end; ++index) {
        if (bitmap[index / 32] == ~0u) {
            index |= 31;
            continue;
        }
        QQObjectBase* object = index < ObjectRegistry.capacity ? ObjectRegistry.items[index] : nullptr;
        if (!BitSet(bitmap, index) && object && object->objectKind != OBJECT_KIND_INSTANCE)
            QQObject_Free(object);
    }
    sweepCursor = end == sweepTotal ? 0 : end;
}

} // namespace

bool GC_MarkAndSweep(QQObjectBase* object) {
    if (!ObjectStyleMode) return false;
    const int32_t size = ObjectRegistry.capacity;
    GC_Generation++;
    const int32_t words = (size + 31) / 32;
    GCMarkState state;
    state.registrySize = size;
    state.bitmap =
        static_cast<uint32_t*>(VEL_ALLOC(static_cast<uint32_t>((words > 0 ? words : 1) * 4), true));
    MarkFromRoots(&state);
    bool unmarked = false;
    if (object) {
        const int32_t index = object->registryIndex;
        unmarked = !(index >= 0 && index < size && BitSet(state.bitmap, index));
    } else {
        Sweep(state.bitmap, size, words);
    }
    MemoryManager_Free(state.bitmap);
    return unmarked;
}

void Objects_DestroyAll() {
    // Off object-style mode the registry is empty unless the game called the script-object built-ins,
    // which work in either mode: what they made goes too, or the pass end would forget it unfreed.
    while (ObjectRegistry.liveCount > 0) {
        bool freedAny = false;
        for (int32_t i = 0; i < ObjectRegistry.capacity; ++i) {
            if (QQObjectBase* object = ObjectRegistry.items[i]) {
                QQObject_Free(object);
                freedAny = true;
            }
        }
        // Objects that took no slot (a registry without capacity) cannot be reached here.
        if (!freedAny) break;
    }
    if (ObjectStyleMode) GlobalObject = nullptr;
}
