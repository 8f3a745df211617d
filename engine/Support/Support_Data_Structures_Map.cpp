// The map: chained buckets whose order is the iteration order scripts see, and a lookup index over the
// full key hash beside them.
#include "Support/Support_Data_Structures.h"

#include "Value/ValueConversion.h"
#include "Value/Value_Compare.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_CRC32.h"

#include <cstring>

namespace {

// Stores key and value pairs, each element being linked into two structures at once. The bucket
// chains, chosen by hash and mask, fix the iteration order, and their number does not change after
// construction. The index, chosen by hash and indexMask, serves lookups and doubles as the map
// grows without disturbing that order. New pairs enter through AppendHashed and single ones leave
// through Unlink, which keep both structures and the count in step. Clear and Copy release keys
// and values first and then drop all elements together in RemoveAll.
constexpr const char* MapTag = "Support_Data_Structures";
constexpr int32_t DefaultBuckets = 256;
constexpr int32_t LargestBucketCount = 1 << 20;
// Must be a power of two, since IndexRebuild derives its mask as capacity - 1 and growth only
// doubles it.
constexpr uint32_t SmallestIndex = 16;

// For 5 the power goes 1, 2, 4, 8 and 8 is returned. Zero and negative counts give 1, so the mask
// built from the result is valid.
uint32_t RoundUpToPowerOfTwo(int32_t n) {
    if (n < 1) return 1;
    if (n > LargestBucketCount) return LargestBucketCount;
    uint32_t power = 1;
    while (power < uint32_t(n))
        power <<= 1;
    return power;
}

// The zero bytes serve as null pointers, which is why the buckets and the index need no further
// setup.
template <typename T> T* ZeroedBlock(uint32_t count) {
    return static_cast<T*>(MemoryManager_Alloc(count * sizeof(T), MapTag, __LINE__, true));
}

} // namespace

// Keys that should meet in a lookup must hash alike, so an int32 5 is hashed as the real 5. Reals
// are hashed by their bytes, so two numbers that differ only within DS_Precision usually land on
// different hashes.
uint32_t DS_MapKeyHash(const ScriptValue* key) {
    switch (ValueKind(key)) {
    case VALUE_UNSET:
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_STRING:
        return CRC32_String(key->str ? key->str->text : nullptr);
    case VALUE_REAL:
        return CRC32_Buffer(&key->real, 8);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        // These kinds hash the raw 64 bits they hold, not the contents of what those bits may
        // refer to.
        return CRC32_Buffer(&key->i64, 8);
    default: {
        // int32, int64 and bools hash as the number they convert to; the rest cannot be keys, and the
        // conversion says so.
        const double real = ValueToReal(const_cast<ScriptValue*>(key));
        return CRC32_Buffer(&real, 8);
    }
    }
}

CDS_Map::CDS_Map() : CDS_Map(DefaultBuckets) {}

CDS_Map::CDS_Map(int32_t bucketCount) {
    const uint32_t buckets_ = RoundUpToPowerOfTwo(bucketCount);
    buckets = ZeroedBlock<Bucket>(buckets_);
    mask = buckets_ - 1;
    // The count is still zero here, so the rebuild finds no elements and just creates the empty
    // index.
    IndexRebuild(SmallestIndex);
}

// Clear has to run first, because it walks the buckets and wipes the index that are freed next.
CDS_Map::~CDS_Map() {
    Clear();
    MemoryManager_Free(buckets);
    MemoryManager_Free(index);
}

// --- lookup index -------------------------------------------------------------------------------------

// Elements of one hash keep their chain order in the index, so the first match is the chain's first.
void CDS_Map::IndexInsert(CDS_MapElement* element) {
    element->indexNext = nullptr;
    CDS_MapElement** link = &index[element->hash & indexMask];
    // Goes to the tail of the slot, past elements of other hashes that share it, as the order of
    // equal hashes depends on appending.
    while (*link)
        link = &(*link)->indexNext;
    *link = element;
}

// Finds the slot through the element's stored hash, which therefore must not change while the
// element is linked. Working on the link itself spares a special case for the head.
void CDS_Map::IndexRemove(CDS_MapElement* element) {
    for (CDS_MapElement** link = &index[element->hash & indexMask]; *link; link = &(*link)->indexNext) {
        if (*link == element) {
            *link = element->indexNext;
            return;
        }
    }
}

// The old index can be dropped before the walk, since the elements are reached through the buckets
// and IndexInsert resets each indexNext. Chain order carries over to the new index.
void CDS_Map::IndexRebuild(uint32_t capacity) {
    MemoryManager_Free(index);
    index = ZeroedBlock<CDS_MapElement*>(capacity);
    indexMask = capacity - 1;
    for (CDS_MapElement* element = FirstElement(); element; element = NextElement(element))
        IndexInsert(element);
}

// One slot holds several hashes, so the hash is compared first and the costlier key comparison
// runs only when it matches.
CDS_MapElement* CDS_Map::FindHashed(const ScriptValue* key, uint32_t hash) const {
    for (CDS_MapElement* element = index[hash & indexMask]; element; element = element->indexNext)
        if (element->hash == hash && Value_Compare(&element->key, key, DS_Precision) == 0) return element;
    return nullptr;
}

// The first pair in iteration order whose key compares equal, whatever its hash. Equal strings always
// share a hash and never equal another kind, so string keys take the index.
CDS_MapElement* CDS_Map::FindCompared(const ScriptValue* key) const {
    if (ValueKind(key) == VALUE_STRING) return FindHashed(key, DS_MapKeyHash(key));
    // Other kinds are searched pair by pair, because keys can compare equal under DS_Precision and
    // still have different hashes.
    for (CDS_MapElement* element = FirstElement(); element; element = NextElement(element))
        if (Value_Compare(&element->key, key, DS_Precision) == 0) return element;
    return nullptr;
}

// --- pairs --------------------------------------------------------------------------------------------

CDS_MapElement* CDS_Map::Find(const ScriptValue* key) const {
    return FindHashed(key, DS_MapKeyHash(key));
}

// Does not look for an existing key; callers that want unique keys must search beforehand. The
// hash has to be the one DS_MapKeyHash gives for this key.
void CDS_Map::AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash) {
    auto* element = new CDS_MapElement{};
    ValueCopy(&element->key, key);
    ValueCopy(&element->value, value);
    element->hash = hash;
    Bucket& bucket = buckets[hash & mask];
    element->previous = bucket.last;
    if (bucket.last)
        bucket.last->next = element;
    else
        bucket.first = element;
    bucket.last = element;
    ++count;
    // The rebuild already picks up the new element from its bucket, so inserting it as well would
    // link it twice. With 16 slots, the 17th pair triggers the growth to 32.
    if (uint32_t(count) > indexMask + 1)
        IndexRebuild((indexMask + 1) * 2);
    else
        IndexInsert(element);
}

// An existing key keeps its value and the answer is false; Set and Replace are the calls that
// overwrite.
bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value) {
    const uint32_t hash = DS_MapKeyHash(key);
    if (FindHashed(key, hash)) return false;
    AppendHashed(key, value, hash);
    return true;
}

// A non-null text wins and the number is then ignored. The two temporaries are freed here because
// the map stores copies of its own.
bool CDS_Map::AddKeyValue(const char* key, double number, const char* text) {
    ScriptValue keyValue, value;
    ValueMakeString(&keyValue, key);
    if (text)
        ValueMakeString(&value, text);
    else
        ValueSetReal(&value, number);
    const bool added = Add(&keyValue, &value);
    ValueFree(&keyValue);
    ValueFree(&value);
    return added;
}

// Can leave several pairs with one key. Find then returns the earliest, and deleting that one
// brings the next to light.
void CDS_Map::Append(const ScriptValue* key, const ScriptValue* value) {
    AppendHashed(key, value, DS_MapKeyHash(key));
}

void CDS_Map::Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* previous) {
    const uint32_t hash = DS_MapKeyHash(key);
    CDS_MapElement* element = FindHashed(key, hash);
    if (!element) {
        // For a new key there is no earlier value, so previous receives the value being stored.
        if (previous) DS_StoreCopy(previous, value);
        AppendHashed(key, value, hash);
        return;
    }
    // Must be read out before the value is overwritten below.
    if (previous) DS_StoreCopy(previous, &element->value);
    // The key is replaced too and takes on the kind of the new one. The stored hash stays right,
    // since FindHashed matched on it.
    DS_StoreCopy(&element->key, key);
    DS_StoreCopy(&element->value, value);
}

// Answers true when the key was there and false when the pair had to be added. Unlike Set, it
// leaves the stored key as it is.
bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value) {
    const uint32_t hash = DS_MapKeyHash(key);
    if (CDS_MapElement* element = FindHashed(key, hash)) {
        DS_StoreCopy(&element->value, value);
        return true;
    }
    AppendHashed(key, value, hash);
    return false;
}

// Only detaches the element from its chain, the index and the count; releasing key, value and
// element is left to the caller.
void CDS_Map::Unlink(CDS_MapElement* element) {
    Bucket& bucket = buckets[element->hash & mask];
    if (element->previous)
        element->previous->next = element->next;
    else
        bucket.first = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        bucket.last = element->previous;
    IndexRemove(element);
    --count;
}

bool CDS_Map::Delete(const ScriptValue* key) {
    CDS_MapElement* element = Find(key);
    if (!element) return false;
    Unlink(element);
    ValueFree(&element->key);
    ValueFree(&element->value);
    delete element;
    return true;
}

// --- iteration ----------------------------------------------------------------------------------------

CDS_MapElement* CDS_Map::FirstElement() const {
    if (count == 0) return nullptr;
    for (uint32_t b = 0; b <= mask; ++b)
        if (buckets[b].first) return buckets[b].first;
    return nullptr;
}

// Uses the element's links and stored hash but not its key, so loops may release key and value
// before stepping on, as long as the element itself is still allocated.
CDS_MapElement* CDS_Map::NextElement(const CDS_MapElement* element) const {
    if (element->next) return element->next;
    for (uint32_t b = (element->hash & mask) + 1; b <= mask; ++b)
        if (buckets[b].first) return buckets[b].first;
    return nullptr;
}

ScriptValue* CDS_Map::FindFirst() const {
    CDS_MapElement* element = FirstElement();
    return element ? &element->key : nullptr;
}

ScriptValue* CDS_Map::FindLast() const {
    if (count == 0) return nullptr;
    // Counts an unsigned number down to and including 0: the test sees the value before the
    // decrement and the body the value after it.
    for (uint32_t b = mask + 1; b-- > 0;)
        if (buckets[b].last) return &buckets[b].last->key;
    return nullptr;
}

// Null means either that the key is unknown or that it was the last one; the caller cannot tell
// which.
ScriptValue* CDS_Map::FindNext(const ScriptValue* key) const {
    CDS_MapElement* element = FindCompared(key);
    CDS_MapElement* next = element ? NextElement(element) : nullptr;
    return next ? &next->key : nullptr;
}

ScriptValue* CDS_Map::FindPrevious(const ScriptValue* key) const {
    const CDS_MapElement* element = FindCompared(key);
    if (!element) return nullptr;
    if (element->previous) return &element->previous->key;
    for (uint32_t b = element->hash & mask; b-- > 0;)
        if (buckets[b].last) return &buckets[b].last->key;
    return nullptr;
}

// --- whole map ----------------------------------------------------------------------------------------

// Frees every element and empties the buckets and the index; keys and values are already released.
void CDS_Map::RemoveAll() {
    for (uint32_t b = mask + 1; b-- > 0;) {
        CDS_MapElement* element = buckets[b].first;
        while (element) {
            CDS_MapElement* next = element->next;
            delete element;
            element = next;
        }
        buckets[b] = Bucket{nullptr, nullptr};
    }
    // The index keeps its grown capacity, so refilling the map does not start again from the
    // smallest size.
    memset(static_cast<void*>(index), 0, (indexMask + 1) * sizeof(CDS_MapElement*));
    count = 0;
}

void CDS_Map::Clear() {
    // Declared first so that its destructor runs last, after RemoveAll, when owned structures can
    // be destroyed without meeting a half-cleared map.
    DSOwnedRelease owned(this);
    for (CDS_MapElement* element = FirstElement(); element; element = NextElement(element)) {
        // Has to come before ValueFree, since it reads the marks and the id out of the value.
        owned.Entry(&element->value);
        ValueFree(&element->value);
        ValueFree(&element->key);
    }
    RemoveAll();
}

void CDS_Map::Copy(const CDS_Map* source) {
    // Copying a map onto itself would empty the source before it is read.
    if (!source || source == this) return;
    for (CDS_MapElement* element = FirstElement(); element; element = NextElement(element)) {
        ValueFree(&element->value);
        ValueFree(&element->key);
    }
    RemoveAll();
    // Stored hashes are reused, so no key is hashed again. Buckets are chosen with this map's own
    // mask, so a different bucket count may give another iteration order than the source has.
    for (CDS_MapElement* element = source->FirstElement(); element; element = source->NextElement(element))
        AppendHashed(&element->key, &element->value, element->hash);
}
