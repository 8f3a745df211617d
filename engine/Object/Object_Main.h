#pragma once
// The object table: object index to object class, through a chained map so that indices can be
// removed without renumbering. Filled from the OBJT chunk, grown by object_add.

#include <cstdint>
#include "Platform/Hash.h"

class CObject;
class PackageChunk;

constexpr int32_t OBJECT_MAP_BUCKETS = 512;
// Keyed by object index; made with OBJECT_MAP_BUCKETS buckets.
extern CHashChain ObjectMap;

// Count 0 and a new empty map.
void Object_Init();
// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool OBJT_Load(const PackageChunk& chunk);
// Empties the table before a package is read.
void Object_Reset();
// The number of object indices handed out; an index below it may name no object.
int32_t Object_Number();
bool Object_Prepare();
bool Object_Exists(int32_t index);
// The class of an object index, null when none.
CObject* ObjectByIndex(int32_t index);
// "<undefined>" when the index names no object.
const char* Object_Name(int32_t index);
int32_t Object_Find(const char* name);
// A new empty class named "__newobject<index>"; answers its index. Deleted indices are never reused.
int32_t Object_Add();
bool Object_Delete(int32_t index);
void Object_LinkParents();
// Sets a class's parent at run time; false (nothing changes) when the link would close a loop.
bool Object_SetParent(int32_t index, int32_t parentIndex);
void Object_ClearAllInstanceLists();
void Object_Free();
