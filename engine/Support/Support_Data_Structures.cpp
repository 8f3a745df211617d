// Value slots and the four sequence containers: stacks, queues, lists and priority queues.
#include "Support/Support_Data_Structures.h"

#include "Value/Value_Compare.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_OutOfMemory.h"
#include "Support/Support_Random.h"

#include <algorithm>
#include <cstring>

namespace {

// Script values live in flat arrays of slots, and each container adds only its own counters on
// top. A write first grows the slots when its index reaches the capacity, then goes through
// DS_StoreCopy, which releases the slot's old content, so slots outside the live range may keep
// old values until they are overwritten or freed. Closing or opening a gap moves raw bytes
// instead, and the slot left behind is reset to the number 0 so that no value has two owners.
// Pointers handed out lead straight into the slots and go stale when these grow.
constexpr const char* DataStructuresTag = "Support_Data_Structures";

} // namespace

// --- slots --------------------------------------------------------------------------------------------

void DS_MoveValues(ScriptValue* to, ScriptValue* from, int32_t count) {
    if (count <= 0 || to == from) return;
    // The source bytes stay as they were, so for a moment two slots claim the same content. The
    // caller must overwrite or abandon the source without releasing it.
    memmove(static_cast<void*>(to), from, size_t(count) * sizeof(ScriptValue));
}

void DS_SwapValues(ScriptValue* a, ScriptValue* b) {
    if (a == b) return;
    std::swap(*a, *b);
}

void DS_StoreCopyReleasing(ScriptValue* slot, const ScriptValue* value) {
    if (slot == value) return;
    ScriptValue copy;
    ValueCopy(&copy, value); // taken first: the value may live inside what the slot releases
    ValueRelease(slot);
    ValueMove(slot, &copy);
}

void DSSlots::Grow(int32_t newCapacity) {
    if (newCapacity <= capacity) return;
    if (newCapacity > reserved) {
        // Example: with 160 slots reserved, a request for 176 allocates 240, so later steps up to
        // 240 need no new block. The sum is done in 64 bits so that adding the half cannot
        // overflow.
        const int64_t wanted = std::max<int64_t>(newCapacity, int64_t(reserved) + reserved / 2);
        const int32_t newReserved =
            int32_t(std::min<int64_t>(wanted, std::max<int64_t>(newCapacity, DS_MAX_SLOTS)));
        const size_t bytes = size_t(newReserved) * sizeof(ScriptValue);
        // The allocator takes a 32-bit size, so the limit is tested before the cast below could
        // cut the number short.
        if (bytes > 0xFFFFFFF0u) OutOfMemory_Handler(bytes);
        auto* block = static_cast<ScriptValue*>(
            MemoryManager_Alloc(uint32_t(bytes), DataStructuresTag, __LINE__, false));
        if (!block) OutOfMemory_Handler(bytes);
        DS_MoveValues(block, values, capacity);
        // Only the block goes. Its values moved as bytes and now belong to the new block, so
        // releasing them here would break them.
        MemoryManager_Free(values);
        values = block;
        reserved = newReserved;
    }
    // This also runs when the block is reused: slots dropped by an earlier shrink still hold old
    // bytes, which DS_StoreCopy would otherwise inspect as a value.
    memset(static_cast<void*>(values + capacity), 0, size_t(newCapacity - capacity) * sizeof(ScriptValue));
    capacity = newCapacity;
}

void DSSlots::Resize(int32_t newCapacity) {
    for (int32_t i = newCapacity; i < capacity; ++i)
        ValueFree(&values[i]);
    if (newCapacity < capacity) capacity = std::max(newCapacity, 0);
    Grow(newCapacity);
}

void DSSlots::Free() {
    ReleaseAll();
    MemoryManager_Free(values);
    values = nullptr;
    capacity = reserved = 0;
}

// Runs to the capacity and not to a container's count, because popped or dequeued values still sit
// in their slots.
void DSSlots::ReleaseAll() {
    for (int32_t i = 0; i < capacity; ++i)
        ValueFree(&values[i]);
}

namespace {

// Every slot of the destination becomes a copy of the source's slot, up to the source's capacity.
void CopySlots(DSSlots& destination, const DSSlots& source) {
    // Making the capacities equal lets the containers take over the source's counters unchanged.
    // Slots outside the live range are copied too.
    destination.Resize(source.capacity);
    for (int32_t i = 0; i < source.capacity; ++i)
        DS_StoreCopy(&destination.values[i], &source.values[i]);
}

} // namespace

// --- stack --------------------------------------------------------------------------------------------

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::Push(const ScriptValue* value) {
    if (count >= slots.capacity) slots.Grow(count + 16);
    DS_StoreCopy(&slots.values[count], value);
    ++count;
}

ScriptValue* CDS_Stack::Pop() {
    if (count == 0) return nullptr;
    // The value stays in its slot, still owned by it, until a later Push to that position releases
    // it.
    return &slots.values[--count];
}

ScriptValue* CDS_Stack::Top() {
    return count == 0 ? nullptr : &slots.values[count - 1];
}

void CDS_Stack::Clear() {
    slots.Free();
    count = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == this) return;
    if (!source) return Clear();
    CopySlots(slots, source->slots);
    count = source->count;
}

// --- queue --------------------------------------------------------------------------------------------

CDS_Queue::~CDS_Queue() {
    slots.Free();
}

void CDS_Queue::Enqueue(const ScriptValue* value) {
    if (tail >= slots.capacity) slots.Grow(tail + 16);
    DS_StoreCopy(&slots.values[tail], value);
    ++tail;
}

ScriptValue* CDS_Queue::Dequeue() {
    if (head == tail) return nullptr;
    const int32_t taken = head++;
    // Compacts only when more slots lie before the head than after it, so the copies never reach the
    // dequeued slot and the caller still finds its value there.
    if (head > 16 && head > tail / 2) {
        // Example: with tail 40 and slot 20 just taken, head is 21, so the 19 live values go to
        // slots 0 to 18 and slot 20 is untouched. Tail becomes 19 and head 0.
        for (int32_t k = 0; k < tail - head; ++k)
            DS_StoreCopy(&slots.values[k], &slots.values[head + k]);
        tail -= head;
        head = 0;
    }
    return &slots.values[taken];
}

ScriptValue* CDS_Queue::Head() {
    return head == tail ? nullptr : &slots.values[head];
}

ScriptValue* CDS_Queue::Tail() {
    return head == tail ? nullptr : &slots.values[tail - 1];
}

void CDS_Queue::Clear() {
    slots.ReleaseAll();
    slots.Resize(0);
    tail = head = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == this) return;
    if (!source) return Clear();
    CopySlots(slots, source->slots);
    tail = source->tail;
    head = source->head;
}

// --- list ---------------------------------------------------------------------------------------------

CDS_List::~CDS_List() {
    Clear();
    slots.Free();
}

void CDS_List::Add(const ScriptValue* value) {
    // Grows by an eighth once that exceeds 16: capacity 0 becomes 16, and 160 becomes 180.
    if (count >= slots.capacity) slots.Grow(slots.capacity + std::max(slots.capacity / 8, 16));
    DS_StoreCopy(&slots.values[count], value);
    ++count;
}

void CDS_List::Insert(int32_t index, const ScriptValue* value) {
    if (index < 0 || index > count) return;
    if (count >= slots.capacity) slots.Grow(count + 16);
    ScriptValue* place = &slots.values[index];
    // The last slot beyond the count is released before the entries move up over it.
    ValueFree(&slots.values[count]);
    DS_MoveValues(place + 1, place, count - index);
    // The old bytes here now belong to the entry one place up. Without this reset DS_StoreCopy
    // would release that entry's content.
    ValueSetReal(place, 0);
    DS_StoreCopy(place, value);
    ++count;
}

void CDS_List::Set(int32_t index, const ScriptValue* value, ScriptValue* previous) {
    if (index < 0 || index >= DS_MAX_SLOTS) return;
    // The count is raised before the capacity test so that growth covers the index. Setting index
    // 9 in a list of 3 makes the count 10, and entries 3 to 8 show whatever their slots held,
    // which is 0 for new slots.
    if (index >= count) count = index + 1;
    if (count >= slots.capacity) slots.Grow(count + 16);
    if (previous) DS_StoreCopy(previous, &slots.values[index]);
    DS_StoreCopy(&slots.values[index], value);
}

void CDS_List::Replace(int32_t index, const ScriptValue* value) {
    if (index < 0 || index >= count) return;
    DS_StoreCopy(&slots.values[index], value);
}

void CDS_List::Delete(int32_t index) {
    if (index < 0 || index >= count) return;
    ValueFree(&slots.values[index]);
    DS_MoveValues(&slots.values[index], &slots.values[index + 1], count - index - 1);
    // After the move the last slot duplicates its neighbour's bytes, so it is overwritten rather
    // than released.
    ValueSetReal(&slots.values[count - 1], 0);
    --count;
}

ScriptValue* CDS_List::GetValue(int32_t index) {
    return index < 0 || index >= count ? nullptr : &slots.values[index];
}

int32_t CDS_List::Find(const ScriptValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (Value_Compare(&slots.values[i], value, DS_Precision) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    // Insertion sort: stable ascending, and it tolerates kinds that compare 1 both ways.
    ScriptValue* entries = slots.values;
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            const bool greater = Value_Compare(&entries[j - 1], &entries[j], DS_Precision) > 0;
            // Ascending stops at the first entry that is not greater, so equals keep their order.
            // Descending stops only at a greater entry, so equals swap past each other and end up
            // reversed.
            if (greater != ascending) break;
            DS_SwapValues(&entries[j - 1], &entries[j]);
        }
    }
}

void CDS_List::Shuffle() {
    // Eight rounds per entry, counted in 64 bits: a list of 5 makes 40 swaps. An empty list makes
    // none, so Random_Int is not asked for a range of 0.
    for (int64_t round = 0; round < int64_t(count) * 8; ++round) {
        const uint32_t i = Random_Int(count);
        const uint32_t j = Random_Int(count);
        DS_SwapValues(&slots.values[i], &slots.values[j]);
    }
}

void CDS_List::Clear() {
    // Declared first so that its destructor runs last, when the count is already 0 and the entries
    // are released.
    DSOwnedRelease owned(this);
    for (int32_t i = 0; i < count; ++i) {
        owned.Entry(&slots.values[i]);
        // Strips the ownership marks in bits 30 and 31, leaving a plain kind for ValueFree. Entry
        // has to read them first.
        slots.values[i].kind &= 0xFFFF;
        ValueFree(&slots.values[i]);
    }
    count = 0;
}

void CDS_List::Copy(const CDS_List* source) {
    if (source == this) return;
    if (!source) return Clear();
    CopySlots(slots, source->slots);
    count = source->count;
}

// --- priority queue -----------------------------------------------------------------------------------

CDS_Priority::~CDS_Priority() {
    Clear();
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority) {
    // Both arrays grow together, so testing one capacity covers both; index i names the same entry
    // in each.
    if (count >= values.capacity) {
        values.Grow(count + 16);
        priorities.Grow(count + 16);
    }
    DS_StoreCopy(&values.values[count], value);
    DS_StoreCopy(&priorities.values[count], priority);
    ++count;
}

// The entry of the least (sign -1) or greatest (sign 1) priority; among equals the lowest index.
int32_t CDS_Priority::Best(int32_t sign) const {
    if (count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (sign * Value_Compare(&priorities.values[i], &priorities.values[best], DS_Precision) > 0) best = i;
    return best;
}

int32_t CDS_Priority::IndexOf(const ScriptValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (Value_Compare(&values.values[i], value, DS_Precision) == 0) return i;
    return -1;
}

// The last entry moves into the hole; its old slots are left the number 0.
void CDS_Priority::RemoveAt(int32_t index) {
    ValueFree(&values.values[index]);
    ValueFree(&priorities.values[index]);
    const int32_t last = count - 1;
    if (index != last) {
        DS_MoveValues(&values.values[index], &values.values[last], 1);
        DS_MoveValues(&priorities.values[index], &priorities.values[last], 1);
    }
    ValueSetReal(&values.values[last], 0);
    ValueSetReal(&priorities.values[last], 0);
    --count;
}

ScriptValue* CDS_Priority::FindMin() {
    const int32_t best = Best(-1);
    return best < 0 ? nullptr : &values.values[best];
}

ScriptValue* CDS_Priority::FindMax() {
    const int32_t best = Best(1);
    return best < 0 ? nullptr : &values.values[best];
}

void CDS_Priority::DeleteBest(ScriptValue* result, int32_t sign) {
    ValueSetReal(result, 0);
    const int32_t best = Best(sign);
    if (best < 0) return;
    // Copied out before RemoveAt frees the slot. Because the last entry fills the hole, equal
    // priorities do not leave in the order added: A, B, C come out as A, C, B.
    DS_StoreCopy(result, &values.values[best]);
    RemoveAt(best);
}

void CDS_Priority::DeleteMin(ScriptValue* result) {
    DeleteBest(result, -1);
}

void CDS_Priority::DeleteMax(ScriptValue* result) {
    DeleteBest(result, 1);
}

ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value) {
    const int32_t at = IndexOf(value);
    return at < 0 ? nullptr : &priorities.values[at];
}

void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority) {
    const int32_t at = IndexOf(value);
    // The entry keeps its index, since Best scans them all and needs no ordering. When a value was
    // added more than once, only the first match changes.
    if (at >= 0) DS_StoreCopy(&priorities.values[at], priority);
}

void CDS_Priority::DeleteValue(const ScriptValue* value) {
    const int32_t at = IndexOf(value);
    if (at >= 0) RemoveAt(at);
}

void CDS_Priority::Clear() {
    values.Free();
    priorities.Free();
    count = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == this) return;
    if (!source) return Clear();
    CopySlots(values, source->values);
    CopySlots(priorities, source->priorities);
    count = source->count;
}
