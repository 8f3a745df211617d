#pragma once
// The data structures scripts reach through integer ids: stacks, queues, lists, priority queues, maps and
// grids; their text form; the six id tables and "DsMutex"; and the helpers through which other
// subsystems build the maps and lists they hand to the game.

#include <cstdint>
#include "Value/ScriptValue.h"
#include "Platform/Mutex.h"

struct GCMarkState;
class CStream;

// Marks in a stored value's kind word: the value is the id of a nested list (bit 30) or map (bit 31)
// that the holding list or map owns.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// The epsilon of every comparison inside a data structure (ds_set_precision keeps it at 0 or more).
extern double DS_Precision;
// On at start: single-cell grid accesses test ids and coordinates.
extern bool DS_GridChecking;

// A list position or a grid beyond this many cells is refused: sizes stay far from 32-bit overflow.
constexpr int64_t DS_MAX_SLOTS = int64_t(1) << 27;

// Value slots of a container. `capacity` follows the container's own growth steps; the block beneath
// grows by half at least, so long runs of additions move each value a bounded number of times.
class DSSlots {
  public:
    ScriptValue* values = nullptr;
    int32_t capacity = 0;
    // New slots (from the old capacity on) are zero bytes, the number 0.
    void Grow(int32_t newCapacity);
    // Grows, or shrinks releasing the slots dropped.
    void Resize(int32_t newCapacity);
    // Releases every slot up to the capacity and frees the block.
    void Free();
    // Releases every slot up to the capacity, leaving them undefined; the block stays for the next growth.
    void ReleaseAll();

  private:
    int32_t reserved = 0;
};

// Moves values as whole bytes (the ranges may overlap); an array owned by a moved value stays owned by it.
void DS_MoveValues(ScriptValue* to, ScriptValue* from, int32_t count);
void DS_SwapValues(ScriptValue* a, ScriptValue* b);
void DS_StoreCopyReleasing(ScriptValue* slot, const ScriptValue* value);
// Releases what the slot holds and stores a copy of the value, marks included.
inline void DS_StoreCopy(ScriptValue* slot, const ScriptValue* value) {
    if (ValueIsReleasable(slot))
        DS_StoreCopyReleasing(slot, value);
    else
        ValueCopy(slot, value);
}

// --- the text form ------------------------------------------------------------------------------------

// Appends the value's encoding: its whole kind word, then its payload.
void WriteValue(CStream* stream, const ScriptValue* value);
// Replaces the value by one read in the encoding version (1 legacy, 2 older, else current).
void ReadValue(ScriptValue* value, CStream* stream, int32_t version);

// --- sequences ----------------------------------------------------------------------------------------

class CDS_Stack {
  public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    void Push(const ScriptValue* value);
    // The former top's slot, or null when empty; the caller copies it at once.
    ScriptValue* Pop();
    ScriptValue* Top();
    bool Empty() const { return count == 0; }
    int32_t Size() const { return count; }
    int32_t Capacity() const { return slots.capacity; }
    const ScriptValue* Values() const { return slots.values; }
    void Clear();
    void Copy(const CDS_Stack* source);
    // A new memory-manager text; the caller frees it.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

  private:
    friend void DS_StackMark(const CDS_Stack* stack, GCMarkState* state);
    int32_t count = 0;
    DSSlots slots;
};

class CDS_Queue {
  public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    void Enqueue(const ScriptValue* value);
    ScriptValue* Dequeue();
    ScriptValue* Head();
    ScriptValue* Tail();
    bool Empty() const { return head == tail; }
    int32_t Size() const { return tail - head; }
    int32_t HeadIndex() const { return head; }
    int32_t TailIndex() const { return tail; }
    int32_t Allocated() const { return slots.capacity; }
    const ScriptValue* Values() const { return slots.values; }
    void Clear();
    void Copy(const CDS_Queue* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

  private:
    friend void DS_QueueMark(const CDS_Queue* queue, GCMarkState* state);
    int32_t tail = 0;
    int32_t head = 0;
    DSSlots slots;
};

class CDS_List {
  public:
    CDS_List() = default;
    virtual ~CDS_List();
    void Add(const ScriptValue* value);
    void Insert(int32_t index, const ScriptValue* value);
    // previous (when given) receives a copy of the slot's content before the write.
    void Set(int32_t index, const ScriptValue* value, ScriptValue* previous = nullptr);
    void Replace(int32_t index, const ScriptValue* value);
    void Delete(int32_t index);
    ScriptValue* GetValue(int32_t index);
    int32_t Find(const ScriptValue* value) const;
    void Sort(bool ascending);
    void Shuffle();
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    int32_t Capacity() const { return slots.capacity; }
    // Destroys the structures of marked entries and leaves every entry undefined; holds "DsMutex".
    void Clear();
    void Copy(const CDS_List* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

  private:
    friend void DS_ListMark(const CDS_List* list, GCMarkState* state);
    int32_t count = 0;
    DSSlots slots;
};

class CDS_Priority {
  public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    void Add(const ScriptValue* value, const ScriptValue* priority);
    ScriptValue* FindMin();
    ScriptValue* FindMax();
    // The result becomes the number 0, then a copy of the removed value when there was one.
    void DeleteMin(ScriptValue* result);
    void DeleteMax(ScriptValue* result);
    ScriptValue* FindPriority(const ScriptValue* value);
    void ChangePriority(const ScriptValue* value, const ScriptValue* priority);
    void DeleteValue(const ScriptValue* value);
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    const ScriptValue* Values() const { return values.values; }
    const ScriptValue* Priorities() const { return priorities.values; }
    void Clear();
    void Copy(const CDS_Priority* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

  private:
    friend void DS_PriorityMark(const CDS_Priority* queue, GCMarkState* state);
    int32_t Best(int32_t sign) const;
    void DeleteBest(ScriptValue* result, int32_t sign);
    int32_t IndexOf(const ScriptValue* value) const;
    void RemoveAt(int32_t index);
    int32_t count = 0;
    DSSlots values;
    DSSlots priorities;
};

// --- maps ---------------------------------------------------------------------------------------------

// One pair of a map. Elements never move, so a pointer to the key or value stays good until the pair is
// removed. The value follows the key in memory.
struct CDS_MapElement {
    CDS_MapElement* previous;
    CDS_MapElement* next;
    CDS_MapElement* indexNext; // the next element of the same lookup-index slot, in chain order
    uint32_t hash;
    ScriptValue key;
    ScriptValue value;
};

// The 32-bit key hash: strings by the CRC-32 of their text, numbers by the CRC-32 of their 8 bytes,
// int32, int64 and bools as the number they convert to.
uint32_t DS_MapKeyHash(const ScriptValue* key);

class CDS_Map {
  public:
    // 256 buckets, or the bucket count rounded up to a power of two from 1 to 2^20.
    CDS_Map();
    explicit CDS_Map(int32_t buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    CDS_MapElement* Find(const ScriptValue* key) const;
    bool Exists(const ScriptValue* key) const { return Find(key) != nullptr; }
    bool Add(const ScriptValue* key, const ScriptValue* value);
    bool AddKeyValue(const char* key, double number, const char* text);
    // Appends at the end of the key's bucket without looking for the key (the oldest text form).
    void Append(const ScriptValue* key, const ScriptValue* value);
    void Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* previous = nullptr);
    // True when the key was there and its value was replaced; false when the pair was added.
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    bool Delete(const ScriptValue* key);
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    int32_t BucketCount() const { return static_cast<int32_t>(mask) + 1; }

    // Keys in iteration order: buckets ascending, each bucket in the order its pairs were added.
    ScriptValue* FindFirst() const;
    ScriptValue* FindLast() const;
    ScriptValue* FindNext(const ScriptValue* key) const;
    ScriptValue* FindPrevious(const ScriptValue* key) const;
    // Elements in iteration order, for walks by other code (null at the end).
    CDS_MapElement* FirstElement() const;
    CDS_MapElement* NextElement(const CDS_MapElement* element) const;

    // Destroys the structures of marked values and removes every pair; holds "DsMutex".
    void Clear();
    void Copy(const CDS_Map* source);
    char* WriteToString() const;
    // Clears first, so a refused text still leaves the map empty.
    bool ReadFromString(const char* text, bool legacy);

  private:
    struct Bucket {
        CDS_MapElement* first;
        CDS_MapElement* last;
    };
    CDS_MapElement* FindHashed(const ScriptValue* key, uint32_t hash) const;
    CDS_MapElement* FindCompared(const ScriptValue* key) const;
    void AppendHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash);
    void Unlink(CDS_MapElement* element);
    void RemoveAll();
    void IndexInsert(CDS_MapElement* element);
    void IndexRemove(CDS_MapElement* element);
    void IndexRebuild(uint32_t capacity);
    bool ReadOldestForm(const char* text);

    Bucket* buckets = nullptr;
    uint32_t mask = 0;
    int32_t count = 0;
    // Lookup index over the full key hash; it never changes the iteration order.
    CDS_MapElement** index = nullptr;
    uint32_t indexMask = 0;
};

// --- grids --------------------------------------------------------------------------------------------

// Cell operations of the set, add and multiply built-ins; any other number changes nothing.
constexpr int32_t DS_GRID_SET = 1;
constexpr int32_t DS_GRID_ADD = 2;
constexpr int32_t DS_GRID_MULTIPLY = 3;

class CDS_Grid {
  public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    ScriptValue* Cell(int32_t x, int32_t y) { return &cells[static_cast<int64_t>(y) * width + x]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Every cell the number 0; false (nothing changed) for a negative or too large size.
    bool SetSize(int32_t newWidth, int32_t newHeight);
    void Free() { SetSize(0, 0); }
    // Keeps the cells inside both sizes at their (x, y); new cells are 0.
    bool Resize(int32_t newWidth, int32_t newHeight);
    void Copy(const CDS_Grid* source);
    void Clear(const ScriptValue* value);
    // Out of bounds: the writing message with the grid id, and nothing changes.
    void CellOp(int32_t id, int32_t operation, int32_t x, int32_t y, const ScriptValue* value);
    void RegionOp(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const ScriptValue* value);
    void DiskOp(int32_t operation, double xm, double ym, double r, const ScriptValue* value);
    void GridRegionOp(int32_t operation, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t xpos, int32_t ypos);
    void GetSum(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMax(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(ScriptValue* result, double xm, double ym, double r);
    void GetDiskMean(ScriptValue* result, double xm, double ym, double r);
    void GetDiskMax(ScriptValue* result, double xm, double ym, double r);
    void GetDiskMin(ScriptValue* result, double xm, double ym, double r);
    void ValueExists(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const ScriptValue* value);
    void ValueX(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const ScriptValue* value);
    void ValueY(ScriptValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const ScriptValue* value);
    void ValueDiskExists(ScriptValue* result, double xm, double ym, double r, const ScriptValue* value);
    void ValueDiskX(ScriptValue* result, double xm, double ym, double r, const ScriptValue* value);
    void ValueDiskY(ScriptValue* result, double xm, double ym, double r, const ScriptValue* value);
    void Shuffle();
    void SortColumn(int32_t column, int32_t direction);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    ScriptValue* cells = nullptr; // width * height values, cell (x, y) at width * y + x
    int32_t width = 0;
    int32_t height = 0;
};

// Stores a copy of the value in cell (x, y); false outside the grid.
bool CGrid_SetCell(CDS_Grid* grid, int x, int y, const ScriptValue* value);

// --- collector marks ----------------------------------------------------------------------------------

void DS_StackMark(const CDS_Stack* stack, GCMarkState* state);
void DS_QueueMark(const CDS_Queue* queue, GCMarkState* state);
void DS_ListMark(const CDS_List* list, GCMarkState* state);
void DS_PriorityMark(const CDS_Priority* queue, GCMarkState* state);
void DS_MapMark(const CDS_Map* map, GCMarkState* state);
void DS_GridMark(const CDS_Grid* grid, GCMarkState* state);
// Marks what every structure of the six tables holds, under "DsMutex".
void DS_MarkAll(GCMarkState* state);

// --- id tables ----------------------------------------------------------------------------------------

// One table per kind: an id is a slot index; a null slot is free and the lowest free slot is reused.
// The count (highest id handed out plus one) never goes down.
template <typename T> struct DSTable {
    int32_t capacity = 0;
    T** items = nullptr;
    int32_t count = 0;

    T* Get(int32_t id) const { return id >= 0 && id < count ? items[id] : nullptr; }
    // Reserves the lowest free id (growing by 16 slots when none is free); the slot stays null.
    int32_t NewIndex();
    // Reserves an id and stores the object there.
    int32_t Store(T* object) {
        const int32_t id = NewIndex();
        items[id] = object;
        return id;
    }
    // Empties the slot and hands back what it held.
    T* Take(int32_t id) {
        T* object = Get(id);
        if (object) items[id] = nullptr;
        return object;
    }
};

extern DSTable<CDS_Map> DS_Maps; // guarded by "DsMutex"
extern DSTable<CDS_List> DS_Lists;
extern DSTable<CDS_Stack> DS_Stacks;
extern DSTable<CDS_Queue> DS_Queues;
extern DSTable<CDS_Priority> DS_Priorities;
extern DSTable<CDS_Grid> DS_Grids;

// The recursive lock of the map table and the maps, created on first use: hold one for a scope.
class DsMutex_Lock {
  public:
    DsMutex_Lock();
    DsMutex_Lock(const DsMutex_Lock&) = delete;
    DsMutex_Lock& operator=(const DsMutex_Lock&) = delete;

  private:
    MutexGuard guard;
};

// Clearing a list or map destroys the structures its marked entries own. Each owned structure is taken
// out of its slot at once and destroyed when the outermost clear ends, one after another, so cycles and
// self-ownership never recurse into a structure being destroyed: a marked id whose slot is empty, or that
// names the structure whose clear began the pass, is skipped. Holds "DsMutex" for its scope.
class DSOwnedRelease {
  public:
    explicit DSOwnedRelease(const void* clearing);
    ~DSOwnedRelease();
    DSOwnedRelease(const DSOwnedRelease&) = delete;
    DSOwnedRelease& operator=(const DSOwnedRelease&) = delete;
    // Takes the structure a marked entry owns; other entries are ignored.
    void Entry(const ScriptValue* entry);

  private:
    DsMutex_Lock lock;
};

// Takes "DsMutex" while it picks the id; callers hold it too around the call and the store.
int32_t DS_MapNewIndex();
int32_t DS_ListNewIndex();
int32_t DS_StackCreate();
// A new grid of that size with every cell the number 0; its id, or -1 for a bad size.
int DS_GridCreate(int width, int height);
void DS_GridDestroy(int index);
// Each gives the table's count and its pointer array (null slots are free).
CDS_Stack** DS_StackTable(int* count);
CDS_Queue** DS_QueueTable(int* count);
CDS_Priority** DS_PriorityTable(int* count);
CDS_Grid** DS_GridTable(int* count);
// The list of a valid id; otherwise the bad-id report and null.
CDS_List* DS_GetList(int32_t id);
// The map in the slot, or null (the slot read under "DsMutex").
CDS_Map* DS_GetMap(int32_t id);
// The report every ds_* built-in gives for an id that names no structure of its kind.
void DS_ReportBadIndex();

// A new map of count (key, number, text or null) triples: a string value when the text is given, else
// the number; a repeated key keeps its first value. It is filled before it is published; returns its id.
int32_t CreateDsMap(int count, ...);
// False for a null key or a map id that names no map; else adds the key with the number (true also when
// the key was there).
bool DsMapAddDouble(int32_t id, const char* key, double number);
// Under "DsMutex", for maps the caller knows exist: true when added, false when the key was there.
bool DS_MapAddDoubleLocked(int32_t id, const char* key, double number);
bool DS_MapAddStringLocked(int32_t id, const char* key, const char* text);

// Shutdown: destroys every structure of every kind; counts and arrays stay.
void DS_DestroyAll();
