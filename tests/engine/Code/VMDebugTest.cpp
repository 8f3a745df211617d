// What the debugger writers put in a reply buffer: values, data-structure pages, globals and the
// interpreter state; and the setters that change one element of a structure.

#include "Buffer/IBuffer.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Debug/DebugLink.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"
#include "tests/support/FixtureGame.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads back what a writer wrote.
struct Reply {
    // Writers and readers share this buffer's single position, so the writing must be finished
    // before Rewind, and Rewind must come before the first read.
    IBuffer buffer{64, BUFFER_GROW, 1};

    // Remembers where the writing ended so that AtEnd can tell whether the reads used up exactly
    // what was written. A second call would record the current read position instead.
    void Rewind() {
        written = buffer.position;
        buffer.Seek(0, 0);
    }
    // The buffer hands numbers back in different value kinds, which this folds into one double.
    // That is exact for 32-bit fields but would lose bits of large 64-bit ones, so U64 reads its
    // payload directly.
    double Number(int32_t type) {
        ScriptValue value;
        ValueSetUndefined(&value);
        buffer.Read(type, &value);
        double number = ValueKind(&value) == VALUE_INT64   ? double(value.i64)
                        : ValueKind(&value) == VALUE_INT32 ? double(value.i32)
                                                           : value.real;
        ValueFree(&value);
        return number;
    }
    // Going through int64_t keeps the conversion defined for negative numbers too: -1 becomes
    // 0xFFFFFFFF.
    uint32_t U32() { return uint32_t(int64_t(Number(BUFFER_U32))); }
    int32_t S32() { return int32_t(Number(BUFFER_S32)); }
    double F64() { return Number(BUFFER_F64); }
    double F32() { return Number(BUFFER_F32); }
    uint64_t U64() {
        ScriptValue value;
        ValueSetUndefined(&value);
        buffer.Read(BUFFER_U64, &value);
        return uint64_t(value.i64);
    }
    // The written length counts the terminating zero, which pop_back removes, so an empty text has
    // length 1. A field of length 0 must be read with U32 instead, as pop_back on an empty string
    // is undefined.
    std::string Text() {
        uint32_t length = U32();
        std::string text(length, '\0');
        buffer.ReadBlock(text.data(), int32_t(length), 1);
        text.pop_back();
        return text;
    }
    // A written value as "kind:payload".
    std::string Values(int count) {
        std::string joined;
        for (int i = 0; i < count; ++i)
            joined += (i ? " " : "") + Value();
        return joined;
    }
    // The mask strips the high mark bits to choose the payload's layout, while the printed number
    // is the complete kind word. Each case must consume exactly its payload, or the reads after it
    // start at the wrong place. Kinds without a case, such as undefined, are taken to have no
    // payload.
    std::string Value() {
        uint32_t kind = U32();
        switch (kind & 0x0FFFFFFF) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            char text[32];
            snprintf(text, sizeof text, "%u:%g", kind, F64());
            return text;
        }
        case VALUE_STRING:
            return std::to_string(kind) + ":" + Text();
        case VALUE_INT32:
            return std::to_string(kind) + ":" + std::to_string(S32());
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            return std::to_string(kind) + ":" + std::to_string(U64());
        default:
            return std::to_string(kind);
        }
    }
    bool AtEnd() const { return buffer.position == written; }
    int32_t written = 0;
};

ScriptValue Real(double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    return value;
}

TEST(DebugValues, EachKindHasItsWrittenForm) {
    Reply reply;
    ScriptValue int32;
    // Clears the full 64-bit payload first, because i32 covers just half of it.
    int32.i64 = 0;
    int32.i32 = 5;
    int32.flags = 0;
    int32.kind = VALUE_INT32;
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    ScriptValue nullText;
    // A string value without a record, assembled by hand; the writer has to notice the null and
    // send a placeholder text.
    nullText.str = nullptr;
    nullText.flags = 0;
    nullText.kind = VALUE_STRING;
    ScriptValue object;
    // No object lives at this address, so the writer may hand out a number for the pointer but
    // must not follow it.
    object.obj = reinterpret_cast<QQObjectBase*>(uintptr_t(0x1234));
    object.flags = 0;
    object.kind = VALUE_OBJECT;
    ScriptValue marked = Real(2.5);
    marked.kind |= 0x80000000u; // the marks of the high bits travel with the kind
    for (const ScriptValue* value : {&int32, &undefined, &nullText, &object, &marked})
        Debug_WriteValue(value, &reply.buffer);
    reply.Rewind();
    EXPECT_EQ(reply.Value(), "7:5");
    EXPECT_EQ(reply.Value(), "5");
    EXPECT_EQ(reply.Value(), "1:<null>");
    // A reference goes as the number the debugger link hands out for it, never as an address.
    EXPECT_EQ(reply.Value(), "6:" + std::to_string(Debug_HandOutReference(&object)));
    EXPECT_EQ(reply.Value(), std::to_string(0x80000000u) + ":2.5");
    // Shows that nothing extra was written, for instance after the undefined value, which consists
    // of its kind alone.
    EXPECT_TRUE(reply.AtEnd());
}

struct DebugPages : testing::Test {
    // Take removes the entry from the table and hands over the pointer, so the deletion is up to
    // the caller.
    template <typename T> static void Drop(DSTable<T>& table, int32_t id) { delete table.Take(id); }
};

// A reply holds the list's size, the page's length and then the entries. A start of -1 asks for
// the whole list, which is sent when it fits into 50 entries: a list of 10 comes complete, a list
// of 60 gives length 0. From 55, the list of 60 has 5 left; from 0 it is cut at 50.
TEST_F(DebugPages, ListPagesHoldAtMost50FromTheStart) {
    struct Case {
        int32_t size, start;
        uint32_t length;
        int32_t first;
    } cases[] = {{10, 4, 6, 4},   {10, -1, 10, 0}, {60, -1, 0, 0},
                 {60, 55, 5, 55}, {60, 0, 50, 0},  {10, 12, uint32_t(-2), 0}};
    for (const Case& c : cases) {
        CDS_List* list = new CDS_List;
        for (int32_t i = 0; i < c.size; ++i) {
            ScriptValue value = Real(i);
            list->Add(&value);
        }
        int32_t id = DS_Lists.Store(list);
        Reply reply;
        Debug_WriteDsList(&reply.buffer, id, c.start);
        reply.Rewind();
        EXPECT_EQ(reply.U32(), uint32_t(c.size));
        EXPECT_EQ(reply.U32(), c.length) << c.size << " from " << c.start;
        // The bound on c.length skips the case where 10 - 12 wraps to a huge unsigned length; no
        // entries follow there.
        for (uint32_t k = 0; k < c.length && c.length <= 50; ++k)
            EXPECT_EQ(reply.Value(), "0:" + std::to_string(c.first + int(k)));
        EXPECT_TRUE(reply.AtEnd());
        Drop(DS_Lists, id);
    }
    Reply unknown;
    // An unknown id is answered by one word with its bits all set, and no length after it.
    Debug_WriteDsList(&unknown.buffer, 9999, 0);
    unknown.Rewind();
    EXPECT_EQ(unknown.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(unknown.AtEnd());
}

TEST_F(DebugPages, StacksQueuesAndPrioritiesInTheirOrder) {
    int32_t stackId = DS_StackCreate();
    CDS_Stack* stack = DS_Stacks.Get(stackId);
    for (double n : {1.0, 2.0, 3.0}) {
        ScriptValue value = Real(n);
        stack->Push(&value);
    }
    // Positions count from the top, so entry 0 is the 3 pushed last. Starting at 1 still reports
    // the full size of 3, but a page of 3 - 1 = 2 entries.
    Reply fromTop, skipping;
    Debug_WriteDsStack(&fromTop.buffer, stackId, 0);
    Debug_WriteDsStack(&skipping.buffer, stackId, 1);
    fromTop.Rewind();
    skipping.Rewind();
    EXPECT_EQ(fromTop.U32(), 3u);
    EXPECT_EQ(fromTop.U32(), 3u);
    EXPECT_EQ(fromTop.Values(3), "0:3 0:2 0:1");
    EXPECT_EQ(skipping.U32(), 3u);
    EXPECT_EQ(skipping.U32(), 2u);
    EXPECT_EQ(skipping.Values(2), "0:2 0:1");
    ScriptValue seven = Real(7);
    // The setter counts from the top as well, so index 0 replaces the 3; index 3 is one past the
    // bottom entry.
    EXPECT_TRUE(Debug_SetDsStackValue(stackId, 0, &seven));
    EXPECT_EQ(stack->Top()->real, 7);
    EXPECT_FALSE(Debug_SetDsStackValue(stackId, 3, &seven));

    CDS_Queue* queue = new CDS_Queue;
    for (double n : {1.0, 2.0, 3.0}) {
        ScriptValue value = Real(n);
        queue->Enqueue(&value);
    }
    ScriptValue out;
    // ValueAssign releases what its target held, so out needs a defined state before the call.
    ValueSetUndefined(&out);
    ValueAssign(&out, queue->Dequeue()); // the head moves on
    int32_t queueId = DS_Queues.Store(queue);
    Reply queued;
    Debug_WriteDsQueue(&queued.buffer, queueId, 0);
    queued.Rewind();
    // The size and the positions count from the current head: with the 1 gone, entry 0 is the 2
    // and entry 1 is the tail.
    EXPECT_EQ(queued.U32(), 2u);
    EXPECT_EQ(queued.U32(), 2u);
    EXPECT_EQ(queued.Values(2), "0:2 0:3");
    EXPECT_FALSE(Debug_SetDsQueueValue(queueId, 2, &seven)); // the entry count itself
    EXPECT_TRUE(Debug_SetDsQueueValue(queueId, 1, &seven));
    EXPECT_EQ(queue->Tail()->real, 7);

    CDS_Priority* priority = new CDS_Priority;
    ScriptValue text;
    ValueSetUndefined(&text);
    ValueMakeString(&text, "p");
    ScriptValue a = Real(10);
    priority->Add(&a, &text); // a priority that is not a number: its payload bits are written all the same
    int32_t priorityId = DS_Priorities.Store(priority);
    Reply prioritised;
    Debug_WriteDsPriority(&prioritised.buffer, priorityId, 0);
    prioritised.Rewind();
    EXPECT_EQ(prioritised.U32(), 1u);
    EXPECT_EQ(prioritised.U32(), 1u);
    EXPECT_EQ(prioritised.Value(), "0:10");
    double bits = prioritised.F64();
    // Compared as bytes because these bits come from a string value's payload, not from a number.
    // Read as a double they could be a NaN, which is unequal even to itself.
    EXPECT_EQ(memcmp(&bits, &priority->Priorities()[0].real, 8), 0);

    ValueFree(&text);
    ValueFree(&out);
    Drop(DS_Stacks, stackId);
    Drop(DS_Queues, queueId);
    Drop(DS_Priorities, priorityId);
}

// The reply starts with width and height, followed by a word that is 0 when no cells are sent.
// Asking for the whole grid with -1 fails here, since 30 * 20 = 600 cells exceed 400.
TEST_F(DebugPages, GridsGoColumnByColumnUpTo400Cells) {
    int32_t big = DS_GridCreate(30, 20);
    Reply tooMany;
    Debug_WriteDsGrid(&tooMany.buffer, big, -1);
    tooMany.Rewind();
    EXPECT_EQ(tooMany.U32(), 30u);
    EXPECT_EQ(tooMany.U32(), 20u);
    EXPECT_EQ(tooMany.U32(), 0u);
    EXPECT_TRUE(tooMany.AtEnd());
    Reply outside;
    // Columns run from 0 to 29, so 30 is the first one outside.
    Debug_WriteDsGrid(&outside.buffer, big, 30);
    outside.Rewind();
    outside.U32();
    outside.U32();
    EXPECT_EQ(outside.U32(), 0u);
    EXPECT_TRUE(outside.AtEnd());

    int32_t small = DS_GridCreate(10, 10);
    CDS_Grid* grid = DS_Grids.Get(small);
    ScriptValue value = Real(0);
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) {
            // The number encodes the position: cell (1, 0) holds 100 and cell (0, 1) holds 1.
            // Reading 0, 1, 2 below therefore proves that y runs within a column.
            value.real = x * 100 + y;
            CGrid_SetCell(grid, x, y, &value);
        }
    Reply whole;
    Debug_WriteDsGrid(&whole.buffer, small, -1);
    whole.Rewind();
    EXPECT_EQ(whole.U32(), 10u);
    EXPECT_EQ(whole.U32(), 10u);
    EXPECT_EQ(whole.U32(), 10u);
    EXPECT_EQ(whole.Values(3), "0:0 0:1 0:2"); // column 0 first
    value.real = -1;
    EXPECT_TRUE(Debug_SetDsGridValue(small, 3, 4, &value));
    EXPECT_EQ(grid->Cell(3, 4)->real, -1);
    EXPECT_FALSE(Debug_SetDsGridValue(small, 10, 0, &value));
    DS_GridDestroy(big);
    DS_GridDestroy(small);
}

TEST_F(DebugPages, MapPagesFollowTheIterationOrder) {
    CDS_Map* map = new CDS_Map;
    for (int32_t i = 0; i < 60; ++i) {
        ScriptValue key = Real(i), value = Real(1000 + i);
        map->Add(&key, &value);
    }
    int32_t id;
    {
        // The lock covers just the table change and is released at the end of this block, before
        // the writers run.
        DsMutex_Lock lock;
        id = DS_Maps.Store(map);
    }
    Reply all, tail, missing;
    Debug_WriteDsMap(&all.buffer, id, -1);
    Debug_WriteDsMap(&tail.buffer, id, 55);
    Debug_WriteDsMap(&missing.buffer, id + 1000, 0);
    all.Rewind();
    // Sixty entries exceed a page of 50, so the request for the whole map reports the size and
    // sends none.
    EXPECT_EQ(all.U32(), 60u);
    EXPECT_EQ(all.U32(), 0u);
    tail.Rewind();
    EXPECT_EQ(tail.U32(), 60u);
    EXPECT_EQ(tail.U32(), 5u);
    // The map's own order need not be the order of insertion. The expected keys are therefore
    // found by walking 55 elements in, not by assuming the numbers 55 to 59.
    const CDS_MapElement* element = map->FirstElement();
    for (int32_t i = 0; i < 55; ++i)
        element = map->NextElement(element);
    for (int32_t k = 0; k < 5; ++k, element = map->NextElement(element)) {
        char key[32];
        snprintf(key, sizeof key, "0:%g", element->key.real);
        EXPECT_EQ(tail.Value(), key);
        // The entry's value follows its key and must be read as well to reach the next key.
        tail.Value();
    }
    missing.Rewind();
    EXPECT_EQ(missing.U32(), 0xFFFFFFFFu);

    ScriptValue changed = Real(-5);
    // The index follows the iteration order too, so 0 is the first element and 60 is one past the
    // last.
    EXPECT_TRUE(Debug_SetDsMapValue(id, 0, &changed));
    EXPECT_EQ(map->FirstElement()->value.real, -5);
    EXPECT_FALSE(Debug_SetDsMapValue(id, 60, &changed));
    // Held until the test ends, which covers the removal.
    DsMutex_Lock lock;
    delete DS_Maps.Take(id);
}

TEST(DebugState, WithoutAnInterpreterOnlyTheVariablesFollowTheMarker) {
    // The layout read below applies only without an interpreter context, so one left over from
    // elsewhere stops the test here.
    ASSERT_EQ(VM_CurrentContext, nullptr);
    Reply reply;
    Debug_WriteVMState(&reply.buffer, 0);
    reply.Rewind();
    // The marker of 64 set bits stands where the interpreter's state would otherwise begin.
    EXPECT_EQ(reply.U64(), ~0ull);
    EXPECT_EQ(reply.U32(), 0u);  // no globals asked for
    // Even an empty text takes up a length word of 1 and its zero byte, so Text can read it.
    EXPECT_EQ(reply.Text(), ""); // no captured console output
    for (int i = 0; i < 6; ++i)
        reply.U32();             // the six table counts
    EXPECT_EQ(reply.U32(), 0u);  // no room instances asked for
    EXPECT_EQ(reply.U32(), 0u);  // no graphics summary
    EXPECT_EQ(reply.U32(), 0u);  // no texture list asked for
    EXPECT_EQ(reply.Text(), ""); // no pending error
    EXPECT_TRUE(reply.AtEnd());
}

// Which names have been sent is remembered between packets. The first reply carries the name after
// the slot number, the second a length of 0 in its place.
TEST(DebugState, AGlobalsNameGoesInTheFirstPacketOnly) {
    fixture_game::FixtureGame game;
    ASSERT_TRUE(game.Load()) << game.bindingMessage;
    // This flag is global, so the old value is saved here and put back at the end for the tests
    // that follow.
    bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    // Drops what earlier packets may have marked as sent; otherwise the first reply here could
    // already lack the name.
    Debug_ForgetGlobalNames();
    // Unset cells are left out of the reply, so after this loop the one global assigned below is
    // the only one counted. The old content is freed before the kind is overwritten, since its
    // reference would be lost otherwise.
    for (int32_t slot = 0; slot < VariableGlobalNames.used + 2; ++slot) {
        ScriptValue* cell = GlobalObject->SlotCell(slot);
        ValueFree(cell);
        cell->kind = VALUE_UNSET;
    }
    ScriptValue value = Real(12);
    ValueAssign(GlobalObject->SlotCell(fixture_game::global::depth.index), &value);
    Reply first, second;
    Debug_WriteGlobals(&first.buffer, true);
    Debug_WriteGlobals(&second.buffer, true);
    first.Rewind();
    second.Rewind();
    EXPECT_EQ(first.U32(), 1u);
    EXPECT_EQ(first.S32(), fixture_game::global::depth.index);
    EXPECT_EQ(first.Text(), VariableGlobalNames.Get(fixture_game::global::depth.index));
    EXPECT_EQ(first.Value(), "0:12");
    EXPECT_EQ(second.U32(), 1u);
    EXPECT_EQ(second.S32(), fixture_game::global::depth.index);
    // Read with U32 because the name's length is 0 here, which Text cannot handle.
    EXPECT_EQ(second.U32(), 0u);
    EXPECT_EQ(second.Value(), "0:12");
    PackageIsVersion2 = wasVersion2;
}

// An instance without a sprite or a physics body keeps the record's layout, with zeros in those places;
// its declared variables follow with their ids.
TEST(DebugState, AnInstanceRecordKeepsItsLayoutWithoutSpriteOrBody) {
    fixture_game::FixtureGame game;
    ASSERT_TRUE(game.Load()) << game.bindingMessage;
    bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    CInstance* instance = game.Place(fixture_game::obj::fx_other);
    instance->x = 12.5f;
    // Differs from the other alarms, so the loop below can show that the twelve values arrive in
    // index order.
    instance->alarm[3] = 40;
    instance->SetSpriteIndex(-1);
    ScriptValue hp = Real(3);
    ValueAssign(instance->SlotCell(fixture_game::slot::hp.index), &hp);
    Reply reply;
    Debug_WriteInstanceBuiltins(&reply.buffer, instance);
    reply.Rewind();
    EXPECT_EQ(reply.U32(), uint32_t(instance->id));
    EXPECT_EQ(reply.U32(), uint32_t(fixture_game::obj::fx_other));
    EXPECT_EQ(reply.F32(), 12.5);
    // Skips ten floats after x, the one motion field that is checked.
    for (int i = 0; i < 10; ++i)
        reply.F32();                      // the rest of the motion
    EXPECT_EQ(reply.U32(), uint32_t(-1)); // sprite_index
    for (int i = 0; i < 8; ++i)
        reply.Number(i == 2 || i == 4 ? BUFFER_U32 : BUFFER_F32);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(reply.U32(), i == 3 ? 40u : uint32_t(instance->alarm[i])) << i;
    // Steps over 18 fields whose values are not checked. The three types used are each four bytes
    // wide, so the reads keep the position right for the sprite size that follows.
    for (int i = 0; i < 7 + 2 + 5 + 4; ++i)
        reply.Number(i == 0 || i == 3 || i == 9 || i == 11 || i == 13 ? BUFFER_U32
                     : i == 12 || i >= 14                             ? BUFFER_S32
                                                                      : BUFFER_F32);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reply.F32(), 0) << "sprite size " << i;
    // Without a body the 18 physics fields are still written, as zeros, which keeps the fields
    // after them at the same offsets.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(reply.Number(i == 0 || i == 1 || i == 10 || i == 13 || i == 14 || i == 17 ? BUFFER_U32
                                                                                            : BUFFER_F32),
                  0)
            << "physics " << i;
    for (int i = 0; i < 5; ++i)
        reply.Number(i == 2 || i == 3 ? BUFFER_F32 : BUFFER_U32); // the time line
    reply.F32();                                                  // layer
    // The declared variables come as a count and then pairs of id and value. The loop reads each
    // pair, whatever the order, and keeps the one whose id is the declared base plus hp's slot.
    uint32_t count = reply.U32();
    std::string hpEntry;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = reply.S32();
        std::string value = reply.Value();
        if (id == VARIABLE_ID_DECLARED_BASE + fixture_game::slot::hp.index) hpEntry = value;
    }
    // If hp was not in the list, hpEntry is still empty and this fails.
    EXPECT_EQ(hpEntry, "0:3");
    // Confirms that the count matched the pairs written and that the skipped fields added up to
    // the record's real size.
    EXPECT_TRUE(reply.AtEnd());
    PackageIsVersion2 = wasVersion2;
}

} // namespace
