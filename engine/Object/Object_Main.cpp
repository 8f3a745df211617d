/*
 * Owns the object classes, in a map from index to CObject, and keeps parent links and instance
 * lists in step as classes are loaded, added, given a new parent or deleted. Loading fills the map
 * first and links the parents in a second pass; Object_Prepare links them again after the events.
 * objectCount is the next index to hand out and a deletion does not lower it, so it bounds the
 * indices and does not count the classes.
 */
#include "Object/Object_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "Value/ScriptValue.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Class.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"

CHashChain ObjectMap;
// The object whose events are being prepared (event_object).
int32_t EventObjectIndex = -1;

namespace {

constexpr uint32_t ObjectRecordMinimumBytes = 36;
// A parent index above this is treated like a negative one: no parent is linked.
constexpr int32_t HighestParentIndex = 99999;
int32_t objectCount = 0;

void DeleteClass(void* value) {
    delete static_cast<CObject*>(value);
}

// Visits the classes in the map's order, with no promise of index order. It has no early exit, so
// a caller that wants to stop keeps a flag of its own, as Object_Prepare does.
template <typename Visit> void ForEachClass(Visit visit) {
    CHashChainIterator it = CHashChainIterator_Start(&ObjectMap);
    while (void* value = CHashChainIterator_Next(&it))
        visit(static_cast<CObject*>(value));
}

// Links the parent pointer of a class whose parent index names an existing class, refusing a link
// that would close a loop (the class then has no parent).
void LinkParent(CObject* object) {
    if (object->parentIndex < 0 || object->parentIndex > HighestParentIndex) return;
    CObject* parent = ObjectByIndex(object->parentIndex);
    if (!parent) return;
    // If 1 names 2 as its parent and 2 names 1, one of the two links is refused. The refused class
    // loses its parentIndex as well, so the next linking pass returns at the first test.
    if (object->ParentWouldMakeCycle(object->parentIndex)) {
        ErrorConsole->Output("Object %s: parent %d refused, it would make a loop of parents\n",
                             object->name ? object->name : "", object->parentIndex);
        object->parentIndex = -1;
        object->parent = nullptr;
        return;
    }
    object->parent = parent;
}

} // namespace

void Object_Init() {
    objectCount = 0;
    if (!ObjectMap.buckets) CHashChain_Init(&ObjectMap, OBJECT_MAP_BUCKETS);
}

bool OBJT_Load(const PackageChunk& chunk) {
    Object_Reset();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, ObjectRecordMinimumBytes, records)) return false;
    objectCount = static_cast<int32_t>(records.size());
    for (int32_t i = 0; i < objectCount; ++i) {
        // An empty slot still uses up its index: with records for 0 and 2 only, the count is 3 and
        // ObjectByIndex(1) is null.
        if (!records[i]) continue;
        auto* object = new CObject(i);
        const auto recordOffset = static_cast<uint32_t>(records[i] - chunk.File());
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        // The order matters: the first word of the record gives nameOffset, which Text then needs
        // to find the name.
        if (!object->LoadFromChunk(chunk, recordOffset) || !chunk.FileWord(recordOffset, nameOffset) ||
            !chunk.Text(nameOffset, name)) {
            // The class is not in the map yet, so Object_Free would not reach it; those inserted
            // before it stay in the table.
            delete object;
            return Package_ReportDamage(chunk, "object record does not fit the package");
        }
        object->SetName(name);
        CHashChain_Insert(&ObjectMap, i, object);
    }
    // Linked only now because a class may name a parent with a higher index, which was not in the
    // map when its own record was read.
    Object_LinkParents();
    return true;
}

void Object_Reset() {
    Object_Free();
    Object_Init();
}

int32_t Object_Number() {
    return objectCount;
}

bool Object_Prepare() {
    StartupLog->Output("Preparing %d objects:\n", objectCount);
    bool prepared = true;
    ForEachClass([&](CObject* object) {
        if (!prepared) return;
        StartupLog->Output("\tObjects %d: %s\n", object->index, object->name ? object->name : "");
        EventObjectIndex = object->index;
        prepared = object->PrepareEvents();
    });
    if (!prepared) return false;
    Object_LinkParents();
    return true;
}

bool Object_Exists(int32_t index) {
    return ObjectByIndex(index) != nullptr;
}

CObject* ObjectByIndex(int32_t index) {
    return static_cast<CObject*>(CHashChain_Find(&ObjectMap, index));
}

const char* Object_Name(int32_t index) {
    const CObject* object = ObjectByIndex(index);
    return object && object->name ? object->name : "<undefined>";
}

// Compares the whole name with case. Answers -1 for a null name or when no class has it.
int32_t Object_Find(const char* name) {
    if (!name) return -1;
    int32_t found = -1;
    ForEachClass([&](CObject* object) {
        if (found < 0 && object->name && strcmp(object->name, name) == 0) found = object->index;
    });
    return found;
}

int32_t Object_Add() {
    if (!ObjectMap.buckets) Object_Init();
    char name[64];
    // Name and index come from the same count: at 12 the class is "__newobject12", the answer is
    // 12 and the count becomes 13.
    snprintf(name, sizeof name, "__newobject%d", objectCount);
    auto* object = new CObject(objectCount);
    object->SetNameOwned(StringDuplicate(name));
    CHashChain_Insert(&ObjectMap, objectCount, object);
    return objectCount++;
}

bool Object_Delete(int32_t index) {
    // Taken out of the map first, so that neither the walk below nor a lookup by index finds it.
    // An index without a class counts as success.
    auto* object = static_cast<CObject*>(CHashChain_Remove(&ObjectMap, index));
    if (!object) return true;
    // Nothing may keep pointing at the deleted class: children lose their parent link and its
    // instances their object.
    ForEachClass([&](CObject* other) {
        if (other->parent == object) other->parent = nullptr;
    });
    // Its own instances leave every list; those of classes below it leave the family lists of the
    // chain they no longer belong to, so no list keeps an instance that is destroyed later.
    std::vector<CInstance*> family;
    // Copied first, because the loop below takes instances off this very list.
    for (auto* node = object->familyInstances.head; node; node = node->next)
        family.push_back(node->item);
    for (CInstance* instance : family) {
        if (instance->object == object) {
            object->RemoveInstance(instance);
            instance->object = nullptr;
            RTree_RekeyInstance(instance);
        } else if (instance->object) {
            // Relies on the parent links having been cut above: the chain of this instance's class
            // no longer reaches the deleted one.
            instance->object->RefreshFamilyLists(instance);
        }
    }
    delete object;
    return true;
}

void Object_LinkParents() {
    ForEachClass(LinkParent);
}

bool Object_SetParent(int32_t index, int32_t parentIndex) {
    CObject* object = ObjectByIndex(index);
    if (!object || object->ParentWouldMakeCycle(parentIndex)) return false;
    object->parentIndex = parentIndex;
    // An index that names no class stays in parentIndex with a null parent; a later
    // Object_LinkParents makes the link if such a class exists by then and the index is in range.
    object->parent =
        parentIndex >= 0 && parentIndex <= HighestParentIndex ? ObjectByIndex(parentIndex) : nullptr;
    // Instances of the class and of those below it move to the family lists of the new chain.
    std::vector<CInstance*> family;
    // The family list also holds the instances of descendants, so one pass covers every class
    // below. It is copied because refreshing can change the list being walked.
    for (auto* node = object->familyInstances.head; node; node = node->next)
        family.push_back(node->item);
    for (CInstance* instance : family)
        if (instance->object) instance->object->RefreshFamilyLists(instance);
    return true;
}

void Object_ClearAllInstanceLists() {
    ForEachClass([](CObject* object) { object->ClearInstanceLists(); });
}

void Object_Free() {
    objectCount = 0;
    CHashChain_Free(&ObjectMap, DeleteClass);
}
