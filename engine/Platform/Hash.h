#pragma once
// Hashing and the hash tables of the runner that are not tied to one subsystem: the open-addressing
// map in its string-keyed form (variable and asset names) and its integer-keyed form (property maps),
// and the chained map keyed by a 32-bit integer (objects by index, instances by id).

#include <cstdint>

uint32_t MurmurHash3(const void* bytes, int length, uint32_t seed);
// MurmurHash3 of the text's bytes without the terminator, seed 0.
uint32_t HashString(const char* text);
bool StringEquals(const char* a, const char* b);

// Key hashes of the open-addressing maps: top bit cleared (it marks a deleted entry), and a
// hash of 0 (the empty-entry marker) taken as 1 so that such keys can still be stored.
uint32_t CHashMap_HashString(const char* key);
inline uint32_t CHashMap_HashInt(int32_t key) {
    uint32_t hash = (static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFF;
    return hash == 0 ? 1 : hash;
}

// Open-addressing map with Robin Hood probing; an entry's hash is 0 when empty and has the top bit set
// once deleted.
template <typename Key, typename Value> struct CHashMapEntryOf {
    Key key;
    Value value;
    uint32_t hash;
};
template <typename Key, typename Value> struct CHashMapOf {
    int32_t capacity = 0; // a power of two
    int32_t count = 0;
    int32_t mask = 0;
    int32_t threshold = 0;
    CHashMapEntryOf<Key, Value>* entries = nullptr;
};

// An entry holds a key: its hash is neither the empty marker nor marked deleted.
inline bool CHashMap_IsLiveHash(uint32_t hash) {
    return hash != 0 && (hash & 0x80000000u) == 0;
}

// String-keyed name map (variable and asset names). Keys are not owned by the map.
using CHashMapStringEntry = CHashMapEntryOf<const char*, int32_t>;
using CHashMapString = CHashMapOf<const char*, int32_t>;

// Makes the entry block for map->capacity entries (the caller sets the capacity first).
void CHashMap_Init(CHashMapString* map);
// Entry index of the key, or -1. Texts are compared once the hashes match.
int32_t CHashMap_FindString(const CHashMapString* map, const char* key);
// Inserts the key, or replaces the value when the key is there already.
void CHashMap_InsertString(CHashMapString* map, const char* key, int32_t value);
void CHashMap_GrowString(CHashMapString* map);
// Removes the entry at that index, moving the entries behind it back so no probe chain breaks.
void CHashMap_RemoveAt(CHashMapString* map, int32_t index);
// Frees the entry block; the map is left empty with capacity 0.
void CHashMap_FreeString(CHashMapString* map);

// Integer-keyed map (property maps: slot number to value cell).
using CHashMapEntry = CHashMapEntryOf<int32_t, void*>;
using CHashMap = CHashMapOf<int32_t, void*>;

// Makes the entry block for map->capacity entries (the caller sets the capacity first).
void CHashMap_InitSlots(CHashMap* map);
// Inserts the key, or replaces the value when the key is there already.
void CHashMap_Insert(CHashMap* map, int32_t key, void* value);
// Address of the key's value when the key sits at its home entry, or null (it may lie further on).
inline void** CHashMap_FindAtHome(const CHashMap* map, int32_t key) {
    if (!map->entries) return nullptr;
    const uint32_t hash = CHashMap_HashInt(key);
    CHashMapEntry& home = map->entries[hash & uint32_t(map->mask)];
    return home.hash == hash && home.key == key ? &home.value : nullptr;
}
// Address of the key's value, or null: a key at its home entry is found without a call.
void** CHashMap_FindProbing(const CHashMap* map, int32_t key);
inline void** CHashMap_Find(const CHashMap* map, int32_t key) {
    if (void** value = CHashMap_FindAtHome(map, key)) return value;
    return CHashMap_FindProbing(map, key);
}
void CHashMap_Grow(CHashMap* map);
// Address of the value of the n-th live entry in entry order (its key in *key), or null past the count.
void** CHashMap_GetNthLive(const CHashMap* map, int32_t n, int32_t* key);
// The next live entry at or after *cursor; the cursor moves past it. Null at the end.
void** CHashMap_NextLive(const CHashMap* map, int32_t* cursor, int32_t* key);
// Frees the entry block; the map is left empty with capacity 0.
void CHashMap_Free(CHashMap* map);

// Chained map keyed by an integer that is its own hash: the bucket is key AND mask.
struct CHashChainNode {
    CHashChainNode* prev;
    CHashChainNode* next;
    int32_t key;
    void* value;
};
struct CHashChainBucket {
    CHashChainNode* first;
    CHashChainNode* last;
};
struct CHashChain {
    CHashChainBucket* buckets = nullptr;
    int32_t mask = 0;
    int32_t count = 0;
};
struct CHashChainIterator {
    int32_t bucket; // -1 once the walk has ended
    CHashChainNode* node;
    const CHashChain* map;
};

// bucketCount must be a power of two.
void CHashChain_Init(CHashChain* map, int32_t bucketCount);
// Appends at the tail of the key's bucket (a key may be inserted twice; lookups find the first).
void CHashChain_Insert(CHashChain* map, int32_t key, void* value);
// The value of the first node with the key, or null.
void* CHashChain_Find(const CHashChain* map, int32_t key);
// Unlinks the first node with the key and answers its value (kept, not disposed); null when none.
void* CHashChain_Remove(CHashChain* map, int32_t key);
// Moves every node into a new bucket array of bucketCount (a power of two); nodes of one key keep
// their order, so lookups find what they found before.
void CHashChain_Rehash(CHashChain* map, int32_t bucketCount);
// Removes every node; each value is handed to dispose when it is given.
void CHashChain_Clear(CHashChain* map, void (*dispose)(void* value));
// Clears the map and frees its bucket array.
void CHashChain_Free(CHashChain* map, void (*dispose)(void* value));

CHashChainIterator CHashChainIterator_Start(const CHashChain* map);
// The next value in bucket order, or null at the end (the bucket index then is -1).
void* CHashChainIterator_Next(CHashChainIterator* it);
