#pragma once
// The collector of script objects: mark and sweep over the object registry, from the global object,
// the current room's instances and the data structures. Inert unless object-style mode is on.

#include <cstdint>
#include <unordered_set>
#include <vector>

class QQObjectBase;
struct ArrayRecord;

// The state of one mark walk: one bit per registry slot, and the objects reached but not yet walked
// (kept on a list, not the call stack, so long chains of objects cannot overflow it).
struct GCMarkState {
    uint32_t* bitmap = nullptr;
    int32_t registrySize = 0;
    std::vector<QQObjectBase*> pending;
    // Arrays reached but not yet walked, and every array reached (an array met twice is walked once).
    std::vector<const ArrayRecord*> pendingArrays;
    std::unordered_set<const ArrayRecord*> arraysReached;
};

// Raised by one at the start of each collection; objects are stamped with it when marked or made.
extern uint32_t GC_Generation;
// Objects marked since start (the registry's marked-object counter).
extern int32_t GC_MarkedCount;
// Set at start: the first mark walk of the run also visits objects older than the age limit.
extern bool GC_FirstMarkWalk;
// Whether collection may run on a worker thread (debug_event switches it; nothing reads it yet).
inline bool GC_MultithreadedFlag = false;

// Reaches the object in the running walk (its contents are walked by GC_MarkAll).
void GC_MarkObject(QQObjectBase* object, GCMarkState* state);
// With null: collects, returns false. With an object: marks from the roots and answers whether that
// object was left unmarked; nothing is freed.
bool GC_MarkAndSweep(QQObjectBase* object);
// Shutdown: frees every registered object, and in object-style mode clears the global object.
void Objects_DestroyAll();
