/*
 * Hashes bytes and text, and implements two kinds of table: open-addressing maps with their
 * entries in one block, and chained maps with a node per value. The string and integer maps share
 * the templates: the hash picks a home entry, Probe walks on from it, and InsertKey either
 * replaces a value or grows the map if needed and calls Place. The order of entries along a probe
 * run lets a lookup stop early, so placing and removing must both preserve it. Both kinds find
 * positions by masking, so capacities and bucket counts must be powers of two.
 */
#include "Platform/Hash.h"
#include <bit>
#include <cstring>
#include "Platform/MemoryManager.h"

namespace {
// Spreads every bit over the whole word, which matters because the tables use just the low bits to
// pick an entry.
uint32_t FinalMix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6B;
    h ^= h >> 13;
    h *= 0xC2B2AE35;
    h ^= h >> 16;
    return h;
}

uint32_t ScrambleBlock(uint32_t k) {
    k *= 0xCC9E2D51;
    k = std::rotl(k, 15);
    return k * 0x1B873593;
}

// Folds the hash into the range of live entries: both 0 and 0x80000000 come out as 1. Keys that
// share a hash this way are still told apart by KeysEqual.
uint32_t NonZeroKeyHash(uint32_t hash) {
    hash &= 0x7FFFFFFF;
    return hash == 0 ? 1 : hash;
}

// Rounds down: a capacity of 8 gives 4.8, so 4.
int32_t ThresholdFor(int32_t capacity) {
    return static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
}

// How many steps the position lies past the hash's home entry, wrapping at the end of the block.
// With capacity 8, home 6 and position 1 the result is (8 - 6 + 1) & 7 = 3.
template <typename Map> int32_t ProbeDistance(const Map* map, uint32_t hash, int32_t position) {
    return (map->capacity - static_cast<int32_t>(hash & map->mask) + position) & map->mask;
}

// The entry index of the first live entry with the hash that `matches` accepts, or -1.
template <typename Map, typename Matches> int32_t Probe(const Map* map, uint32_t hash, Matches matches) {
    if (!map->entries) return -1;
    int32_t position = static_cast<int32_t>(hash & map->mask);
    // The bound ends the walk even when the block has no empty entry left.
    for (int32_t distance = 0; distance <= map->capacity; ++distance) {
        const auto& entry = map->entries[position];
        if (entry.hash == 0) return -1;
        if (entry.hash == hash && matches(entry)) return position;
        // Place would have put the key ahead of an occupant that is nearer its home, so the key
        // cannot lie further on. After 2 steps, an occupant at distance 1 ends the search.
        if (distance > ProbeDistance(map, entry.hash, position)) return -1;
        position = (position + 1) & map->mask;
    }
    return -1;
}

// Robin Hood placement of a new entry: a carried entry that has come further than an occupant takes
// its place and the occupant is carried on. Deleted entries are displaced like live ones.
template <typename Map, typename Entry> void Place(Map* map, Entry carried) {
    // The caller must have ruled out a duplicate key and left at least one empty entry, or the
    // loop below finds no end. InsertKey does both before it calls.
    map->count++;
    int32_t carriedDistance = 0;
    int32_t position = static_cast<int32_t>(carried.hash & map->mask);
    while (map->entries[position].hash != 0) {
        Entry& occupant = map->entries[position];
        int32_t occupantDistance = ProbeDistance(map, occupant.hash, position);
        // A tie leaves the occupant in place. An entry 2 steps from home takes the place of one at
        // distance 1, which then moves on and counts 2 at the next position.
        if (occupantDistance < carriedDistance) {
            Entry displaced = occupant;
            occupant = carried;
            carried = displaced;
            carriedDistance = occupantDistance;
        }
        carriedDistance++;
        position = (position + 1) & map->mask;
    }
    map->entries[position] = carried;
}

// Needs capacity set to a power of two, and a zeroed block, since hash 0 is what marks an entry as
// empty. The old block is not freed here; GrowEntries does that itself.
template <typename Map> void InitEntries(Map* map) {
    map->mask = map->capacity - 1;
    map->entries = static_cast<decltype(map->entries)>(
        VEL_ALLOC(static_cast<uint32_t>(map->capacity * sizeof(*map->entries)), true));
    map->count = 0;
    map->threshold = ThresholdFor(map->capacity);
}

// Doubles the capacity (or makes the first block) and re-inserts the live entries in entry order.
template <typename Map, typename Reinsert> void GrowEntries(Map* map, Reinsert reinsert) {
    auto* old = map->entries;
    // A map without a block has nothing to copy, so a capacity set beforehand is used as it is,
    // and 0 becomes 8.
    const int32_t oldCapacity = old ? map->capacity : 0;
    map->capacity = oldCapacity > 0 ? oldCapacity * 2 : (map->capacity > 0 ? map->capacity : 8);
    InitEntries(map);
    // Entries marked deleted are dropped here. Place counts the others again from the 0 that
    // InitEntries set.
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (CHashMap_IsLiveHash(old[i].hash)) reinsert(old[i]);
    MemoryManager_Free(old);
}
bool KeysEqual(const char* a, const char* b) {
    return StringEquals(a, b);
}
bool KeysEqual(int32_t a, int32_t b) {
    return a == b;
}
uint32_t KeyHash(const char* key) {
    return CHashMap_HashString(key);
}
uint32_t KeyHash(int32_t key) {
    return CHashMap_HashInt(key);
}

// Entry index of the key with its hash, or -1.
template <typename Key, typename Value>
int32_t FindKey(const CHashMapOf<Key, Value>* map, Key key, uint32_t hash) {
    return Probe(map, hash,
                 [key](const CHashMapEntryOf<Key, Value>& entry) { return KeysEqual(entry.key, key); });
}
template <typename Key, typename Value> int32_t FindKey(const CHashMapOf<Key, Value>* map, Key key) {
    return FindKey(map, key, KeyHash(key));
}

// The keys of a map are distinct and their hashes kept, so growing places the entries again as they are.
template <typename Key, typename Value> void GrowMap(CHashMapOf<Key, Value>* map) {
    GrowEntries(map, [map](const CHashMapEntryOf<Key, Value>& entry) { Place(map, entry); });
}

// Replaces the value when the key is there already; otherwise places a new entry, growing first when the
// map is full enough.
template <typename Key, typename Value> void InsertKey(CHashMapOf<Key, Value>* map, Key key, Value value) {
    const uint32_t hash = KeyHash(key);
    int32_t existing = FindKey(map, key, hash);
    if (existing >= 0) {
        // The entry keeps the key pointer it was first stored with, so for a string map that first
        // text must stay alive, not the one passed now.
        map->entries[existing].value = value;
        return;
    }
    // The test comes before the new entry is counted: with capacity 8 and threshold 4 the sixth
    // key finds a count of 5 and doubles the block to 16.
    if (!map->entries || map->count > map->threshold) GrowMap(map);
    Place(map, CHashMapEntryOf<Key, Value>{key, value, hash});
}

template <typename Map> void FreeEntries(Map* map) {
    // Resetting the map to its defaults clears the entry pointer, so lookups answer -1 and a later
    // insertion starts again with 8 entries.
    MemoryManager_Free(map->entries);
    *map = Map{};
}
} // namespace

uint32_t MurmurHash3(const void* bytes, int length, uint32_t seed) {
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const int blockCount = length / 4;
    uint32_t h = seed;
    for (int i = 0; i < blockCount; ++i) {
        uint32_t k;
        // Copied rather than read through a cast pointer, because the data may not be aligned for
        // a 32-bit read.
        memcpy(&k, data + i * 4, 4);
        h ^= ScrambleBlock(k);
        h = std::rotl(h, 13);
        h = h * 5 + 0xE6546B64;
    }
    const uint8_t* tail = data + blockCount * 4;
    uint32_t k = 0;
    // The 1 to 3 bytes after the last whole block are gathered into one word; 7 bytes make one
    // block and a tail of 3. A length divisible by 4 matches no case and leaves h as it is.
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        h ^= ScrambleBlock(k);
    }
    h ^= static_cast<uint32_t>(length);
    return FinalMix(h);
}

uint32_t HashString(const char* text) {
    if (!text) return 0;
    return MurmurHash3(text, static_cast<int>(strlen(text)), 0);
}

bool StringEquals(const char* a, const char* b) {
    // Null equals null alone, not an empty text.
    if (!a || !b) return a == b;
    return strcmp(a, b) == 0;
}

uint32_t CHashMap_HashString(const char* key) {
    return NonZeroKeyHash(HashString(key));
}
void CHashMap_Init(CHashMapString* map) {
    InitEntries(map);
}

int32_t CHashMap_FindString(const CHashMapString* map, const char* key) {
    if (!key) return -1;
    return FindKey(map, key);
}

void CHashMap_InsertString(CHashMapString* map, const char* key, int32_t value) {
    if (key) InsertKey(map, key, value);
}

void CHashMap_GrowString(CHashMapString* map) {
    GrowMap(map);
}

void CHashMap_RemoveAt(CHashMapString* map, int32_t index) {
    if (!map->entries || index < 0 || index >= map->capacity) return;
    int32_t hole = index;
    int32_t next = (hole + 1) & map->mask;
    // Entries behind the hole move back one place until one is empty, marked deleted or already at
    // home. With home 2 for entries 2, 3 and 4, removing 2 shifts the other two to 2 and 3 and
    // empties 4. Indexes found earlier may therefore name another key afterwards.
    while (CHashMap_IsLiveHash(map->entries[next].hash) &&
           ProbeDistance(map, map->entries[next].hash, next) != 0) {
        map->entries[hole] = map->entries[next];
        hole = next;
        next = (next + 1) & map->mask;
    }
    map->entries[hole].hash = 0;
    map->count--;
}

void CHashMap_FreeString(CHashMapString* map) {
    FreeEntries(map);
}

void CHashMap_InitSlots(CHashMap* map) {
    InitEntries(map);
}

void** CHashMap_FindProbing(const CHashMap* map, int32_t key) {
    int32_t at = FindKey(map, key);
    // The address points into the entry block, so it goes stale once the map grows, and an
    // insertion may move another key's entry under it.
    return at < 0 ? nullptr : &map->entries[at].value;
}

void CHashMap_Insert(CHashMap* map, int32_t key, void* value) {
    InsertKey(map, key, value);
}

void CHashMap_Grow(CHashMap* map) {
    GrowMap(map);
}

void** CHashMap_NextLive(const CHashMap* map, int32_t* cursor, int32_t* key) {
    if (!map->entries) return nullptr;
    // Starting with a cursor of 0 and passing it back unchanged visits each live entry once,
    // provided the map is not altered in between.
    for (int32_t i = *cursor < 0 ? 0 : *cursor; i < map->capacity; ++i) {
        if (!CHashMap_IsLiveHash(map->entries[i].hash)) continue;
        *cursor = i + 1;
        if (key) *key = map->entries[i].key;
        return &map->entries[i].value;
    }
    *cursor = map->capacity;
    return nullptr;
}

// Walks from the first entry on every call, so stepping n through a whole map costs far more than
// CHashMap_NextLive with a kept cursor.
void** CHashMap_GetNthLive(const CHashMap* map, int32_t n, int32_t* key) {
    if (n < 0 || n >= map->count) return nullptr;
    int32_t cursor = 0;
    void** value = nullptr;
    for (int32_t i = 0; i <= n; ++i)
        if (!(value = CHashMap_NextLive(map, &cursor, key))) return nullptr;
    return value;
}

void CHashMap_Free(CHashMap* map) {
    FreeEntries(map);
}

void CHashChain_Init(CHashChain* map, int32_t bucketCount) {
    map->buckets = static_cast<CHashChainBucket*>(
        VEL_ALLOC(static_cast<uint32_t>(bucketCount * sizeof(CHashChainBucket)), true));
    map->mask = bucketCount - 1;
    map->count = 0;
}

void CHashChain_Insert(CHashChain* map, int32_t key, void* value) {
    if (!map->buckets) return;
    // A negative key still gives a valid bucket, since the mask has no sign bit: key -1 with mask
    // 7 lands in bucket 7.
    CHashChainBucket& bucket = map->buckets[key & map->mask];
    auto* node = static_cast<CHashChainNode*>(VEL_ALLOC(sizeof(CHashChainNode), true));
    node->key = key;
    node->value = value;
    // The node's next pointer is not written here, so the end of the chain relies on the
    // allocation being zeroed.
    node->prev = bucket.last;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    map->count++;
}

namespace {
CHashChainNode* FindNode(const CHashChain* map, int32_t key) {
    if (!map->buckets) return nullptr;
    for (CHashChainNode* node = map->buckets[key & map->mask].first; node; node = node->next)
        if (node->key == key) return node;
    return nullptr;
}

// At either end of the chain the bucket's first or last pointer takes the place of the missing
// neighbour. The node is freed here, so callers read its value beforehand.
void Unlink(CHashChain* map, CHashChainNode* node) {
    CHashChainBucket& bucket = map->buckets[node->key & map->mask];
    (node->prev ? node->prev->next : bucket.first) = node->next;
    (node->next ? node->next->prev : bucket.last) = node->prev;
    MemoryManager_Free(node);
    map->count--;
}
} // namespace

void* CHashChain_Find(const CHashChain* map, int32_t key) {
    CHashChainNode* node = FindNode(map, key);
    return node ? node->value : nullptr;
}

void* CHashChain_Remove(CHashChain* map, int32_t key) {
    CHashChainNode* node = FindNode(map, key);
    if (!node) return nullptr;
    void* value = node->value;
    Unlink(map, node);
    return value;
}

// The nodes themselves are relinked, not copied, so count stays as it is. Going from 4 to 8
// buckets moves key 5 from bucket 1 to bucket 5.
void CHashChain_Rehash(CHashChain* map, int32_t bucketCount) {
    if (!map->buckets) return;
    CHashChainBucket* old = map->buckets;
    const int32_t oldCount = map->mask + 1;
    map->buckets = static_cast<CHashChainBucket*>(
        VEL_ALLOC(static_cast<uint32_t>(bucketCount * sizeof(CHashChainBucket)), true));
    map->mask = bucketCount - 1;
    for (int32_t i = 0; i < oldCount; ++i) {
        for (CHashChainNode* node = old[i].first; node;) {
            // Saved first, because appending the node to its new bucket overwrites its next
            // pointer.
            CHashChainNode* next = node->next;
            CHashChainBucket& bucket = map->buckets[node->key & map->mask];
            node->prev = bucket.last;
            node->next = nullptr;
            (bucket.last ? bucket.last->next : bucket.first) = node;
            bucket.last = node;
            node = next;
        }
    }
    MemoryManager_Free(old);
}

void CHashChain_Clear(CHashChain* map, void (*dispose)(void* value)) {
    if (!map->buckets) return;
    for (int32_t i = 0; i <= map->mask; ++i) {
        CHashChainNode* node = map->buckets[i].first;
        // The bucket is emptied before its values are disposed of, so a dispose function that
        // looks up a key of this bucket finds nothing instead of a node about to be freed.
        map->buckets[i] = CHashChainBucket{nullptr, nullptr};
        while (node) {
            CHashChainNode* next = node->next;
            if (dispose) dispose(node->value);
            MemoryManager_Free(node);
            node = next;
        }
    }
    map->count = 0;
}

void CHashChain_Free(CHashChain* map, void (*dispose)(void* value)) {
    // Clearing needs the bucket array and mask, so it has to come before the array is freed.
    CHashChain_Clear(map, dispose);
    MemoryManager_Free(map->buckets);
    *map = CHashChain{};
}

CHashChainIterator CHashChainIterator_Start(const CHashChain* map) {
    return CHashChainIterator{0, nullptr, map};
}

// The iterator stands on the node it returned last and reads that node's next pointer on the
// following call, so that node must not be removed in between. A rehash would also make its bucket
// index meaningless.
void* CHashChainIterator_Next(CHashChainIterator* it) {
    if (it->bucket < 0 || !it->map->buckets) {
        it->bucket = -1;
        return nullptr;
    }
    if (it->node && it->node->next) {
        it->node = it->node->next;
        return it->node->value;
    }
    // A null node means the walk has just begun, and bucket 0 must not be skipped.
    if (it->node) it->bucket++;
    for (; it->bucket <= it->map->mask; ++it->bucket) {
        if (CHashChainNode* first = it->map->buckets[it->bucket].first) {
            it->node = first;
            return first->value;
        }
    }
    it->bucket = -1;
    it->node = nullptr;
    return nullptr;
}
