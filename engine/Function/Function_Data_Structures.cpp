// The ds_* built-ins of the whole family, stacks, queues, lists and priority queues; the registrar; and
// the queue and list helpers of engine code.
#include "Function/Function_Data_Structures.h"

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Data_Structures_Args.h"
#include "Support/Support_Data_Structures.h"

#include <cmath>
#include <cstdarg>

namespace {

// --- family-wide --------------------------------------------------------------------------------------

DS_BUILTIN(F_DsSetPrecision) {
    // The sign is dropped, so -0.01 and 0.01 set the same precision. The value lives in one
    // variable shared by the family, not in a particular structure.
    DS_Precision = std::fabs(ArgReal(args, 0));
}

// Answers from the table that the second argument selects, because each kind of structure has its
// own table and the same id can be in use in several of them. Id 3 with type 2 looks only at list
// slot 3. It asks the table directly instead of going through DS_ArgStructure, since a missing id
// is a normal answer here and not something to report.
DS_BUILTIN(F_DsExists) {
    // Held until return, so the lookup and the test of its outcome happen under one lock.
    DsMutex_Lock lock;
    const int32_t id = ArgInt32(args, 0);
    bool exists = false;
    // Scripts pass these numbers, so they must keep their meaning. A number outside 1 to 6 leaves
    // exists false and the result is 0.
    switch (ArgInt32(args, 1)) {
    case 1:
        exists = DS_Maps.Get(id);
        break;
    case 2:
        exists = DS_Lists.Get(id);
        break;
    case 3:
        exists = DS_Stacks.Get(id);
        break;
    case 4:
        exists = DS_Queues.Get(id);
        break;
    case 5:
        exists = DS_Grids.Get(id);
        break;
    case 6:
        exists = DS_Priorities.Get(id);
        break;
    default:
        break;
    }
    ValueAssignReal(result, exists ? 1 : 0);
}

// --- shared shapes ------------------------------------------------------------------------------------

template <typename T> void Create(DSTable<T>& table, ScriptValue* result) {
    // The table's Store picks the slot, and the id it returns is what the script keeps and passes
    // back in every later call.
    ValueAssignReal(result, table.Store(new T()));
}

// Destroying an empty slot reports, as every other use of a bad id does.
template <typename T> void Destroy(DSTable<T>& table, ScriptValue* args) {
    // The lookup comes first so that Take and delete run only for an id that resolved. Take hands
    // back the object, and the delete here is what ends its life.
    T* object = DS_ArgStructure(table, args);
    if (object) delete table.Take(ArgInt32(args, 0));
}

// Empties the object but leaves it in its slot, so the id stays usable, unlike after Destroy.
template <typename T> void Clear(DSTable<T>& table, ScriptValue* args) {
    if (T* object = DS_ArgStructure(table, args)) object->Clear();
}

// Argument 0 is the destination and argument 1 the source. The destination is resolved first, and
// a bad one ends the call before the source id is looked at; a bad source leaves the destination
// as it was.
template <typename T> void Copy(DSTable<T>& table, ScriptValue* args) {
    T* destination = DS_ArgStructure(table, args, 0);
    if (!destination) return;
    T* source = DS_ArgStructure(table, args, 1);
    if (source) destination->Copy(source);
}

// A bad id leaves result unwritten. DS_QueueSize and DS_ListSize depend on this: they start with
// an undefined value and turn it into 0.
template <typename T> void Size(DSTable<T>& table, ScriptValue* result, ScriptValue* args) {
    if (T* object = DS_ArgStructure(table, args)) ValueAssignReal(result, object->Size());
}

template <typename T> void Empty(DSTable<T>& table, ScriptValue* result, ScriptValue* args) {
    if (T* object = DS_ArgStructure(table, args)) ValueAssignReal(result, object->Size() == 0 ? 1 : 0);
}

// Nothing here frees the text from WriteToString; it is passed straight on to ValueAdoptString.
template <typename T> void Write(DSTable<T>& table, ScriptValue* result, ScriptValue* args) {
    if (T* object = DS_ArgStructure(table, args)) ValueAdoptString(result, object->WriteToString());
}

// The text and the legacy flag are read before the id is checked.
template <typename T> void Read(DSTable<T>& table, int32_t argc, ScriptValue* args, bool flagAsBool) {
    const char* text = ArgString(args, 1);
    bool legacy = false;
    // Without exactly three arguments the flag stays false. Priority queues read it as a boolean,
    // the other callers as an integer that must be above zero, so for them 1 turns it on while 0
    // and -1 do not.
    if (argc == 3) legacy = flagAsBool ? ArgBool(args, 2) : ArgInt32(args, 2) > 0;
    if (T* object = DS_ArgStructure(table, args)) object->ReadFromString(text, legacy);
}

// --- stacks -------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsStackCreate) {
    // Here the built-in calls the engine helper. Queues and lists work the other way round, with
    // DS_QueueCreate and DS_ListCreate calling their built-ins, so copying this pattern to those
    // two would recurse without end.
    ValueAssignReal(result, DS_StackCreate());
}
DS_BUILTIN(F_DsStackDestroy) {
    Destroy(DS_Stacks, args);
}
DS_BUILTIN(F_DsStackClear) {
    Clear(DS_Stacks, args);
}
DS_BUILTIN(F_DsStackCopy) {
    Copy(DS_Stacks, args);
}
DS_BUILTIN(F_DsStackSize) {
    Size(DS_Stacks, result, args);
}
DS_BUILTIN(F_DsStackEmpty) {
    Empty(DS_Stacks, result, args);
}
DS_BUILTIN(F_DsStackPush) {
    // With fewer than two arguments there is nothing to push, so the id is not looked up and the
    // call gives a single bad-index report. Otherwise arguments are pushed left to right: (id, 5,
    // 6, 7) has argc 4, pushes i = 1 to 3 and leaves 7 as the last one pushed.
    CDS_Stack* stack = argc >= 2 ? DS_ArgStructure(DS_Stacks, args) : nullptr;
    if (argc < 2) DS_ReportBadIndex();
    for (int32_t i = 1; stack && i < argc; ++i)
        stack->Push(&args[i]);
}
DS_BUILTIN(F_DsStackPop) {
    if (CDS_Stack* stack = DS_ArgStructure(DS_Stacks, args)) DS_CopyOut(result, stack->Pop());
}
DS_BUILTIN(F_DsStackTop) {
    if (CDS_Stack* stack = DS_ArgStructure(DS_Stacks, args)) DS_CopyOut(result, stack->Top());
}
DS_BUILTIN(F_DsStackWrite) {
    Write(DS_Stacks, result, args);
}
DS_BUILTIN(F_DsStackRead) {
    Read(DS_Stacks, argc, args, false);
}

// --- queues -------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsQueueCreate) {
    Create(DS_Queues, result);
}
DS_BUILTIN(F_DsQueueDestroy) {
    Destroy(DS_Queues, args);
}
DS_BUILTIN(F_DsQueueClear) {
    Clear(DS_Queues, args);
}
DS_BUILTIN(F_DsQueueCopy) {
    Copy(DS_Queues, args);
}
DS_BUILTIN(F_DsQueueSize) {
    Size(DS_Queues, result, args);
}
DS_BUILTIN(F_DsQueueEmpty) {
    Empty(DS_Queues, result, args);
}
// Unlike F_DsStackPush and F_DsListAdd, a call with just an id is not reported as an argument
// error: the id is checked, the loop does not run and the queue is unchanged.
DS_BUILTIN(F_DsQueueEnqueue) {
    CDS_Queue* queue = DS_ArgStructure(DS_Queues, args);
    for (int32_t i = 1; queue && i < argc; ++i)
        queue->Enqueue(&args[i]);
}
DS_BUILTIN(F_DsQueueDequeue) {
    if (CDS_Queue* queue = DS_ArgStructure(DS_Queues, args)) DS_CopyOut(result, queue->Dequeue());
}
DS_BUILTIN(F_DsQueueHead) {
    if (CDS_Queue* queue = DS_ArgStructure(DS_Queues, args)) DS_CopyOut(result, queue->Head());
}
DS_BUILTIN(F_DsQueueTail) {
    if (CDS_Queue* queue = DS_ArgStructure(DS_Queues, args)) DS_CopyOut(result, queue->Tail());
}
DS_BUILTIN(F_DsQueueWrite) {
    Write(DS_Queues, result, args);
}
DS_BUILTIN(F_DsQueueRead) {
    Read(DS_Queues, argc, args, false);
}

// --- lists --------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsListCreate) {
    // Lists do not use the shared Create. The index is obtained first and the new list is put into
    // that slot directly, so the slot must be filled before the id reaches the script.
    const int32_t id = DS_ListNewIndex();
    DS_Lists.items[id] = new CDS_List();
    ValueAssignReal(result, id);
}
DS_BUILTIN(F_DsListDestroy) {
    // Lists take their own destroy path, so a change to the Destroy template above does not affect
    // them.
    DS_DestroyQuietly(DS_Lists, args);
}
DS_BUILTIN(F_DsListClear) {
    Clear(DS_Lists, args);
}
DS_BUILTIN(F_DsListCopy) {
    Copy(DS_Lists, args);
}
DS_BUILTIN(F_DsListSize) {
    Size(DS_Lists, result, args);
}
DS_BUILTIN(F_DsListEmpty) {
    Empty(DS_Lists, result, args);
}
// Follows the same argument rule as F_DsStackPush: an id alone is reported without a lookup, and
// several values are added in argument order.
DS_BUILTIN(F_DsListAdd) {
    CDS_List* list = argc >= 2 ? DS_ArgStructure(DS_Lists, args) : nullptr;
    if (argc < 2) DS_ReportBadIndex();
    for (int32_t i = 1; list && i < argc; ++i)
        list->Add(&args[i]);
}
DS_BUILTIN(F_DsListInsert) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Insert(ArgInt32(args, 1), &args[2]);
}
DS_BUILTIN(F_DsListReplace) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Replace(ArgInt32(args, 1), &args[2]);
}
DS_BUILTIN(F_DsListDelete) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Delete(ArgInt32(args, 1));
}
DS_BUILTIN(F_DsListFindIndex) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) ValueAssignReal(result, list->Find(&args[1]));
}
// List entries can carry the mark bits that MarkEntry sets in their kind, which is why list reads
// go through DS_CopyOutPlain where stacks and queues use DS_CopyOut.
DS_BUILTIN(F_DsListFindValue) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args))
        DS_CopyOutPlain(result, list->GetValue(ArgInt32(args, 1)));
}
// Shared by both mark built-ins. It changes the entry inside the list, not a copy, and then
// returns that entry's value to the script.
void MarkEntry(ScriptValue* result, ScriptValue* args, uint32_t mark) {
    CDS_List* list = DS_ArgStructure(DS_Lists, args);
    ScriptValue* entry = list ? list->GetValue(ArgInt32(args, 1)) : nullptr;
    // The mark is ORed in, so the entry's basic kind survives beside it and marking the same entry
    // twice changes nothing more.
    if (entry) entry->kind |= mark;
    // A position without an entry still reaches DS_CopyOutPlain, as a null entry, just as in
    // F_DsListFindValue. Only a bad list id leaves result unwritten.
    if (list) DS_CopyOutPlain(result, entry);
}
DS_BUILTIN(F_DsListMarkAsList) {
    MarkEntry(result, args, DS_MARK_LIST);
}
DS_BUILTIN(F_DsListMarkAsMap) {
    MarkEntry(result, args, DS_MARK_MAP);
}
DS_BUILTIN(F_DsListSort) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Sort(ArgBool(args, 1));
}
DS_BUILTIN(F_DsListShuffle) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Shuffle();
}
DS_BUILTIN(F_DsListWrite) {
    Write(DS_Lists, result, args);
}
DS_BUILTIN(F_DsListRead) {
    Read(DS_Lists, argc, args, false);
}
DS_BUILTIN(F_DsListSet) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Set(ArgInt32(args, 1), &args[2]);
}
// Passes result into Set, so the value returned to the script is filled in by the list during the
// store. F_DsListSetPre instead builds its result afterwards.
DS_BUILTIN(F_DsListSetPost) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) list->Set(ArgInt32(args, 1), &args[2], result);
}
DS_BUILTIN(F_DsListSetPre) {
    if (CDS_List* list = DS_ArgStructure(DS_Lists, args)) {
        list->Set(ArgInt32(args, 1), &args[2]);
        // The result is copied from the argument, not read back from the list, so the script
        // receives the value it passed in.
        DS_StoreCopy(result, &args[2]);
    }
}

// --- priority queues ----------------------------------------------------------------------------------

DS_BUILTIN(F_DsPriorityCreate) {
    Create(DS_Priorities, result);
}
DS_BUILTIN(F_DsPriorityDestroy) {
    Destroy(DS_Priorities, args);
}
DS_BUILTIN(F_DsPriorityClear) {
    Clear(DS_Priorities, args);
}
DS_BUILTIN(F_DsPriorityCopy) {
    Copy(DS_Priorities, args);
}
DS_BUILTIN(F_DsPrioritySize) {
    Size(DS_Priorities, result, args);
}
DS_BUILTIN(F_DsPriorityEmpty) {
    Empty(DS_Priorities, result, args);
}
// Throughout the priority built-ins argument 1 is the value and argument 2 its priority; lookups
// and deletions by value therefore need only argument 1.
DS_BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) queue->Add(&args[1], &args[2]);
}
DS_BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) queue->ChangePriority(&args[1], &args[2]);
}
DS_BUILTIN(F_DsPriorityFindPriority) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args))
        DS_CopyOut(result, queue->FindPriority(&args[1]));
}
DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) queue->DeleteValue(&args[1]);
}
DS_BUILTIN(F_DsPriorityDeleteMin) {
    // DeleteMin writes the result itself while removing the entry, whereas F_DsPriorityFindMin
    // copies out an entry that stays in the queue. DeleteMax and FindMax differ in the same way.
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) queue->DeleteMin(result);
}
DS_BUILTIN(F_DsPriorityFindMin) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) DS_CopyOut(result, queue->FindMin());
}
DS_BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) queue->DeleteMax(result);
}
DS_BUILTIN(F_DsPriorityFindMax) {
    if (CDS_Priority* queue = DS_ArgStructure(DS_Priorities, args)) DS_CopyOut(result, queue->FindMax());
}
DS_BUILTIN(F_DsPriorityWrite) {
    Write(DS_Priorities, result, args);
}
DS_BUILTIN(F_DsPriorityRead) {
    Read(DS_Priorities, argc, args, true);
}

// Row order decides the ids, so inserting or moving a row shifts those after it, including the
// rows of the later tables. The three rows with -1 are the built-ins that loop over argc to take
// any number of values.
const DS_Registration FamilyAndSequences[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
};

// Kept apart from the table above because the map built-ins have to be registered between the two.
const DS_Registration PriorityQueues[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
};

// Engine callers pass ids as numbers, with no self or other instance.
ScriptValue IdArgument(int32_t id) {
    ScriptValue value;
    ValueSetReal(&value, id);
    return value;
}

// Turns a built-in's numeric result into an id or a size and then frees the value, so the caller
// must not use it again. Halves round away from zero, 2.5 to 3, and a value that is not a real,
// such as one left undefined, gives 0.
int32_t RoundedResult(ScriptValue* result) {
    const int32_t rounded = int32_t(std::lround(ValueKind(result) == VALUE_REAL ? result->real : 0));
    ValueFree(result);
    return rounded;
}

} // namespace

// The four calls together fix the family's order: sequences, maps, priority queues, grids.
// Swapping any two would change the ids of the built-ins they register.
void Function_Data_Structures_Init() {
    DS_Register(FamilyAndSequences);
    Function_Data_Structures_InitMaps();
    DS_Register(PriorityQueues);
    Function_Data_Structures_InitGrids();
}

// --- engine helpers -----------------------------------------------------------------------------------

int32_t DS_QueueCreate() {
    ScriptValue id;
    // Set before the call so that RoundedResult inspects and frees a valid value even if the
    // built-in writes nothing.
    ValueSetUndefined(&id);
    DS_CallAsEngine(F_DsQueueCreate, nullptr, 0, &id);
    return RoundedResult(&id);
}

// Sends each pair through the enqueue built-in as a separate call. With n = 2 and the pairs (1.0,
// null) and (0.0, p), the queue receives the number 1 and then the pointer p.
void DS_QueueEnqueue(int32_t id, int n, ...) {
    if (id < 0) return;
    va_list items;
    va_start(items, n);
    for (int i = 0; i < n; ++i) {
        // The arguments are untyped, so callers must pass a real double and a real pointer for
        // each item, in this order. An integer literal in either place is undefined behaviour.
        const double number = va_arg(items, double);
        void* pointer = va_arg(items, void*);
        // The zero only gives the second slot a valid start; the item's number replaces it at
        // once, and a non-null pointer then replaces the number.
        ScriptValue args[2] = {IdArgument(id), IdArgument(0)};
        ValueSetReal(&args[1], number);
        if (pointer) {
            args[1].ptr = pointer;
            args[1].kind = VALUE_PTR;
        }
        DS_CallAsEngine(F_DsQueueEnqueue, args, 2);
    }
    va_end(items);
}

// With a negative id result is not touched, so the caller should give it a valid value beforehand.
void DS_QueueDequeue(int32_t id, ScriptValue* result) {
    if (id < 0) return;
    ScriptValue args[1] = {IdArgument(id)};
    DS_CallAsEngine(F_DsQueueDequeue, args, 1, result);
}

// A negative id gives 0 without calling the built-in. Any other id without a queue goes through
// the built-in's check, which leaves size undefined, and that also becomes 0.
int32_t DS_QueueSize(int32_t id) {
    if (id < 0) return 0;
    ScriptValue args[1] = {IdArgument(id)};
    ScriptValue size;
    ValueSetUndefined(&size);
    DS_CallAsEngine(F_DsQueueSize, args, 1, &size);
    return RoundedResult(&size);
}

void DS_QueueClear(int32_t id) {
    if (id < 0) return;
    ScriptValue args[1] = {IdArgument(id)};
    DS_CallAsEngine(F_DsQueueClear, args, 1);
}

int32_t DS_ListCreate() {
    ScriptValue id;
    ValueSetUndefined(&id);
    DS_CallAsEngine(F_DsListCreate, nullptr, 0, &id);
    return RoundedResult(&id);
}

// Reaches the list through DS_GetList instead of calling the built-in, and does nothing when that
// returns null.
void DS_ListClear(int32_t id) {
    if (CDS_List* list = DS_GetList(id)) list->Clear();
}

// Has no early return for a negative id, unlike DS_QueueSize, so such an id also reaches the
// built-in's check.
int32_t DS_ListSize(int32_t id) {
    ScriptValue args[1] = {IdArgument(id)};
    ScriptValue size;
    ValueSetUndefined(&size);
    DS_CallAsEngine(F_DsListSize, args, 1, &size);
    return RoundedResult(&size);
}

// The entry is built by hand as an integer value because a real cannot hold every 64-bit number:
// 9007199254740993 would become 9007199254740992 as a double.
void DS_ListAddInt64(int32_t id, int64_t value) {
    CDS_List* list = DS_GetList(id);
    if (!list) return;
    ScriptValue entry;
    entry.i64 = value;
    entry.flags = 0;
    entry.kind = VALUE_INT64;
    list->Add(&entry);
}

void DS_ListAddMap(int32_t listId, int32_t mapId) {
    CDS_List* list = DS_GetList(listId);
    if (!list) return;
    ScriptValue entry = IdArgument(mapId);
    list->Add(&entry);
    // The mark goes on the entry stored in the list, found as the last one: if the list held three
    // entries, the size is now 4 and the index 3. This relies on Add appending at the end.
    list->GetValue(list->Size() - 1)->kind |= DS_MARK_MAP;
}
