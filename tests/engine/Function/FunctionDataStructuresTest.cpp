/*
 * Drives the ds_* built-ins the way a script does, by name through the fixture's Call, Number,
 * Text and Kind, and compares results, ids, stored state and printed reports. The engine-side
 * helpers (DS_MapCreate, DS_QueueEnqueue, DS_GridGetCell and the like) work on the same tables, so
 * several tests mix both routes or look straight into DS_Lists, DS_Maps, DS_Stacks, DS_Queues and
 * DS_Grids. Many expectations name literal ids, which holds only because a test starts with empty
 * tables and ids are handed out from 0. Grid extends the fixture with helpers that build, fill and
 * read back grids. Inside a test the order of calls matters, because ids, ownership and report
 * counts carry over from one step to the next.
 */
#include "DataStructuresSupport.h"

#include "Runner/Runner_Startup.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "Support/Support_Random.h"

#include <set>
#include <thread>

namespace {

using DS = DataStructureBuiltins;

// Makes a 32-bit integer value for the cases where the number kind matters: it matches a real as a
// map key, but is refused as a nested list id by ds_map_add_list.
ScriptValue Int32(int32_t value) {
    return TestOfKind(VALUE_INT32, value);
}

// --- ids ----------------------------------------------------------------------------------------------

TEST_F(DS, FamilyRegistersKindByKindWithConsecutiveIds) {
    // The compiled game binds by name, but ids follow this order: family-wide, stacks, queues, lists,
    // maps, priority queues, grids.
    const char* firsts[] = {"ds_set_precision", "ds_stack_create",    "ds_queue_create", "ds_list_create",
                            "ds_map_create",    "ds_priority_create", "ds_grid_create"};
    // Starts below 0 so that an id of 0 for the first name still passes the strict comparison.
    int32_t previous = -1;
    for (const char* name : firsts) {
        EXPECT_GT(Id(name), previous) << name;
        previous = Id(name);
    }
    // These pairs pin the seams between groups, where a built-in added in the wrong place would
    // shift its neighbours. The distance of 3 leaves room for exactly two ids between
    // ds_map_secure_save and its buffer form.
    EXPECT_EQ(Id("ds_exists"), Id("ds_set_precision") + 1);
    EXPECT_EQ(Id("ds_map_create"), Id("ds_list_set_pre") + 1);
    EXPECT_EQ(Id("ds_map_secure_save"), Id("ds_map_read") + 1);
    EXPECT_EQ(Id("ds_map_secure_save_buffer"), Id("ds_map_secure_save") + 3);
    EXPECT_EQ(Id("ds_priority_create"), Id("ds_map_secure_save_buffer") + 1);
    // ds_grid_sort has to be the last id, so with 130 functions it is 129. Registering another
    // built-in means changing the count here as well.
    EXPECT_EQ(Id("ds_grid_sort"), BuiltinFunctionCount - 1);
    EXPECT_EQ(BuiltinFunctionCount, 130);
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t argumentCount = 0, flag = 0;
    BuiltinFunction_Get(Id("ds_list_add"), &name, &code, &argumentCount, &flag);
    // ds_list_add is called with no value, one value or five in these tests, so its registration
    // carries -1 in place of a fixed argument count.
    EXPECT_EQ(argumentCount, -1);
    EXPECT_EQ(flag, 1);
}

TEST_F(DS, IdsAreHandedOutLowestFreeFirstAndTablesGrowBySixteen) {
    // The loop counter doubles as the expected id, so the list table must be empty at this point.
    for (int expected = 0; expected < 3; ++expected)
        EXPECT_EQ(Number("ds_list_create", {}), expected);
    // Lists 0, 1 and 2 are alive here. Freeing 1 opens a hole that the next creation fills,
    // freeing 2 gives 2 back, and only then does the table move on to 3.
    Call("ds_list_destroy", {N(1)});
    EXPECT_EQ(Number("ds_list_create", {}), 1);
    Call("ds_list_destroy", {N(2)});
    EXPECT_EQ(Number("ds_list_create", {}), 2);
    EXPECT_EQ(Number("ds_list_create", {}), 3);
    // Fills the table to exactly 16. A full table keeps its capacity; it is the 17th list that
    // takes it to 32.
    while (DS_Lists.count < 16)
        Call("ds_list_create", {});
    EXPECT_EQ(DS_Lists.capacity, 16);
    Call("ds_list_create", {});
    EXPECT_EQ(DS_Lists.capacity, 32);
    // Kinds have tables of their own: map 0 is not list 0.
    EXPECT_EQ(Number("ds_map_create", {}), 0);
}

TEST_F(DS, ExistsAnswersForEveryKindWithoutReporting) {
    for (int i = 0; i < 3; ++i)
        Call("ds_map_create", {});
    Call("ds_grid_create", {N(2), N(2)});
    // Maps 0 to 2 and grid 0 exist. The rows show kind 1 as maps, 2 as lists and 5 as grids; an id
    // past the end, a negative id, and the kinds 7 and 0 must simply answer 0.
    struct Case {
        double id, kind, exists;
    } cases[] = {{5, 1, 0}, {2, 1, 1}, {-1, 1, 0}, {0, 2, 0}, {0, 5, 1}, {0, 7, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Number("ds_exists", {N(c.id), N(c.kind)}), c.exists) << c.id << " " << c.kind;
    // Asking about a dead or impossible id is a legitimate question, so ds_exists must not add to
    // the bad-id reports.
    EXPECT_EQ(BadIdReports(), 0);
}

TEST_F(DS, BadIdsReportWithoutAbortingAndLeaveTheResultUndefined) {
    // Creating and destroying a list makes id 0 a freed slot, so the rows for list 0 test a stale
    // id while the others use ids that were never handed out or are negative.
    const int32_t list = int32_t(Number("ds_list_create", {}));
    Call("ds_list_destroy", {N(list)});
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
    } cases[] = {
        {"ds_list_size", {N(list)}},
        {"ds_list_find_value", {N(9), N(0)}},
        {"ds_stack_pop", {N(0)}},
        {"ds_queue_head", {N(-1)}},
        {"ds_priority_find_min", {N(0)}},
        {"ds_map_find_value", {N(3), Str("k")}},
        {"ds_grid_get", {N(0), N(0), N(0)}},
        {"ds_map_size", {N(0)}},
        {"ds_list_find_index", {N(0), N(1)}},
        {"ds_grid_get_sum", {N(4), N(0), N(0), N(1), N(1)}},
    };
    // Running total: it goes up once per row, so a built-in that reports twice or stays silent
    // fails at its own row.
    int reports = 0;
    for (const Case& c : cases) {
        // The built-in takes an array of pointers to its arguments. They point into the local copy
        // below, which must not be resized once they are collected.
        std::vector<ScriptValue*> pointers;
        std::vector<ScriptValue> args = c.args;
        for (ScriptValue& arg : args)
            pointers.push_back(&arg);
        // The result is set to undefined here and the built-in called directly, so the check shows
        // that a failing call leaves the caller's result as it was.
        ScriptValue result;
        ValueSetUndefined(&result);
        CallBuiltinByIndex(nullptr, nullptr, &result, int32_t(args.size()), Id(c.name), pointers.data());
        EXPECT_EQ(ValueKind(&result), uint32_t(VALUE_UNDEFINED)) << c.name;
        EXPECT_EQ(BadIdReports(), ++reports) << c.name;
    }
    // A bad id is only reported; the script goes on running.
    EXPECT_FALSE(ErrorAborting);
    // The rows that preset their result keep it.
    EXPECT_EQ(Number("ds_grid_width", {N(0)}), 0);
    // 0 is also the answer for a key that is already present, so the return value alone does not
    // tell a missing map from a duplicate key.
    EXPECT_EQ(Number("ds_map_add", {N(0), Str("k"), N(1)}), 0);
}

TEST_F(DS, MissingValuesAndRepeatedDestroysReportAsTheirKindDoes) {
    const ScriptValue list = Call("ds_list_create", {});
    const ScriptValue queue = Call("ds_queue_create", {});
    const ScriptValue stack = Call("ds_stack_create", {});
    const ScriptValue map = Call("ds_map_create", {});
    // Rows run in order on the same four containers, so the second destroy of a kind meets an id
    // freed by the row before. Stacks and queues report that, lists and maps stay quiet, yet list
    // 99, which was never created, is reported. A missing value is reported for lists and stacks
    // but not for queues.
    struct Case {
        const char* name;
        ScriptValue id;
        bool reports;
    } cases[] = {
        {"ds_list_add", list, true},        {"ds_stack_push", stack, true},
        {"ds_queue_enqueue", queue, false}, {"ds_stack_destroy", stack, false},
        {"ds_stack_destroy", stack, true},  {"ds_queue_destroy", queue, false},
        {"ds_queue_destroy", queue, true},  {"ds_list_destroy", list, false},
        {"ds_list_destroy", list, false},   {"ds_map_destroy", map, false},
        {"ds_map_destroy", map, false},     {"ds_list_destroy", N(99), true},
    };
    for (const Case& c : cases) {
        // Reports add up over the whole test, so each row is judged by the difference it makes.
        const int before = BadIdReports();
        Call(c.name, {c.id});
        EXPECT_EQ(BadIdReports() - before, c.reports ? 1 : 0) << c.name;
    }
}

TEST_F(DS, ExistsNeverSharesAMapIdWithACreationOnAnotherThread) {
    constexpr int Each = 2000;
    // Sized before the thread starts, so the producer writes into existing elements and the vector
    // never reallocates under it. The main thread reads it only after the join.
    std::vector<int32_t> made(Each);
    std::thread producer([&] {
        for (int i = 0; i < Each; ++i)
            made[size_t(i)] = CreateDsMap(1, "status", double(i), nullptr);
    });
    std::vector<int32_t> created;
    // Creates maps on this thread while the producer is creating its own, so both compete for free
    // ids in one table.
    for (int i = 0; i < Each; ++i)
        created.push_back(DS_MapCreate());
    producer.join();
    std::set<int32_t> ids(made.begin(), made.end());
    ids.insert(created.begin(), created.end());
    // A set drops duplicates: one id given to both threads would leave fewer than the 4000
    // expected.
    EXPECT_EQ(ids.size(), size_t(2 * Each));
    // Distinct ids are not enough: each produced map must still hold its own counter under
    // "status", which shows that no other creation replaced it.
    for (int i = 0; i < Each; ++i) {
        // The key is built anew for each round and freed at its end, because the test owns it and
        // the lookup only borrows it.
        ScriptValue key = TestText("status");
        ASSERT_TRUE(DS_Maps.Get(made[size_t(i)])->Find(&key));
        EXPECT_EQ(DS_Maps.Get(made[size_t(i)])->Find(&key)->value.real, i);
        ValueFree(&key);
    }
}

TEST_F(DS, EngineHelpersBuildWhatTheBuiltInsWould) {
    const int32_t queue = DS_QueueCreate();
    int marker = 0;
    // After the count come pairs of a number and a pointer. With a null pointer the number is
    // queued, otherwise the pointer, so this call queues 3.0 and then &marker.
    DS_QueueEnqueue(queue, 2, 3.0, static_cast<void*>(nullptr), 0.0, static_cast<void*>(&marker));
    DS_QueueEnqueue(-1, 1, 1.0, static_cast<void*>(nullptr));
    EXPECT_EQ(DS_QueueSize(queue), 2);
    ScriptValue taken;
    ValueSetUndefined(&taken);
    DS_QueueDequeue(queue, &taken);
    EXPECT_EQ(taken.real, 3);
    DS_QueueDequeue(queue, &taken);
    EXPECT_EQ(ValueKind(&taken), uint32_t(VALUE_PTR));
    EXPECT_EQ(taken.ptr, &marker);
    DS_QueueClear(queue);
    // A queue id that does not exist has size 0. Neither this call nor the enqueue on -1 above is
    // reported, which the zero count further down confirms.
    EXPECT_EQ(DS_QueueSize(-4), 0);

    const int32_t map = DS_MapCreate();
    const int32_t list = DS_ListCreate();
    DS_MapAddReal(map, "real", 2);
    DS_MapAddInt64(map, "big", int64_t(1) << 40);
    DS_MapAddString(map, "text", "t");
    // Adding through this helper makes the map the owner of the list, and DS_ListAddMap below
    // makes the list the owner of the nested map.
    DS_MapAddList(map, "list", list);
    DS_ListAddInt64(list, 7);
    const int32_t nested = DS_MapCreate();
    DS_ListAddMap(list, nested);
    EXPECT_EQ(Number("ds_map_size", {N(map)}), 4);
    // 1 << 40 does not fit 32 bits, so this also shows that the value was stored at full width.
    EXPECT_EQ(Call("ds_map_find_value", {N(map), Str("big")}).i64, int64_t(1) << 40);
    EXPECT_EQ(Text("ds_map_find_value", {N(map), Str("text")}), "t");
    EXPECT_EQ(Call("ds_list_find_value", {N(list), N(0)}).kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(BadIdReports(), 0);
    // Ownership is followed all the way down: destroying the map destroys the list, which destroys
    // the nested map.
    DS_MapDestroy(map);
    EXPECT_EQ(Number("ds_exists", {N(list), N(2)}), 0);
    EXPECT_EQ(Number("ds_exists", {N(nested), N(1)}), 0);
    // Unlike the queue helpers above, adding to a list that is gone is reported.
    DS_ListAddInt64(list, 1);
    EXPECT_EQ(BadIdReports(), 1);
}

// --- sequences ----------------------------------------------------------------------------------------

TEST_F(DS, StackPushesInArgumentOrderAndGrowsBySixteen) {
    const ScriptValue stack = Call("ds_stack_create", {});
    Call("ds_stack_push", {stack, N(1)});
    EXPECT_EQ(DS_Stacks.Get(0)->Capacity(), 16);
    // Brings the stack to 17 items. The first 16 fit the first block, and the 17th push makes it
    // grow to 32.
    for (int i = 2; i <= 17; ++i)
        Call("ds_stack_push", {stack, N(i)});
    EXPECT_EQ(DS_Stacks.Get(0)->Capacity(), 32);
    Call("ds_stack_clear", {stack});
    // One call pushes 1, 2 and 3 in that order, so 3 ends on top and is popped first.
    Call("ds_stack_push", {stack, N(1), N(2), N(3)});
    EXPECT_EQ(Number("ds_stack_pop", {stack}), 3);
    EXPECT_EQ(Number("ds_stack_pop", {stack}), 2);
    Call("ds_stack_clear", {stack});
    // The clear dropped the 1 that was still on the stack, so this reads the top of an empty stack
    // and gets undefined.
    EXPECT_EQ(Kind("ds_stack_top", {stack}), uint32_t(VALUE_UNDEFINED));
}

TEST_F(DS, QueueCompactsOnlyWhenTheConsumedPartIsLonger) {
    const ScriptValue queue = Call("ds_queue_create", {});
    for (int i = 1; i <= 40; ++i)
        Call("ds_queue_enqueue", {queue, N(i)});
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(Number("ds_queue_dequeue", {queue}), i);
    // 20 consumed slots against 20 live ones is a tie, and a tie does not move anything.
    EXPECT_EQ(DS_Queues.Get(0)->HeadIndex(), 20);
    // Now 21 slots are consumed and 19 are live, so the live part moves to the front: head 0, tail
    // 19. The values at both ends must survive the move.
    EXPECT_EQ(Number("ds_queue_dequeue", {queue}), 21);
    EXPECT_EQ(DS_Queues.Get(0)->HeadIndex(), 0);
    EXPECT_EQ(DS_Queues.Get(0)->TailIndex(), 19);
    EXPECT_EQ(Number("ds_queue_head", {queue}), 22);
    EXPECT_EQ(Number("ds_queue_tail", {queue}), 40);
}

TEST_F(DS, ListSetFillsTheGapWithWhatTheSlotsHold) {
    const ScriptValue fresh = Call("ds_list_create", {});
    Call("ds_list_set", {fresh, N(5), N(7)});
    const ScriptValue cleared = Call("ds_list_create", {});
    // Six items give slots 0 to 5 a past. Clearing leaves them undefined, whereas the slots of a
    // list that was never filled read as the number 0.
    for (int i = 0; i < 6; ++i)
        Call("ds_list_add", {cleared, N(i + 10)});
    Call("ds_list_clear", {cleared});
    Call("ds_list_set", {cleared, N(5), N(7)});
    // Setting position 5 makes both lists six long without writing positions 0 to 4, so these
    // reads show what the untouched slots held.
    for (int i = 0; i < 5; ++i) {
        const ScriptValue zero = Call("ds_list_find_value", {fresh, N(i)});
        EXPECT_EQ(ValueKind(&zero), uint32_t(VALUE_REAL));
        EXPECT_EQ(zero.real, 0);
        const ScriptValue gap = Call("ds_list_find_value", {cleared, N(i)});
        EXPECT_EQ(ValueKind(&gap), uint32_t(VALUE_UNDEFINED));
    }
    EXPECT_EQ(Number("ds_list_size", {fresh}), 6);
    EXPECT_EQ(Number("ds_list_find_value", {cleared, N(5)}), 7);
    // A position far beyond any real list does nothing.
    Call("ds_list_set", {fresh, N(1 << 28), N(1)});
    EXPECT_EQ(Number("ds_list_size", {fresh}), 6);
    // The post form returns the value it replaced, 7, and the pre form the value it has just
    // stored, 9.
    EXPECT_EQ(Number("ds_list_set_post", {fresh, N(5), N(8)}), 7);
    EXPECT_EQ(Number("ds_list_set_pre", {fresh, N(5), N(9)}), 9);
}

TEST_F(DS, ListShuffleFollowsTheSeed) {
    const ScriptValue list = Call("ds_list_create", {});
    Call("ds_list_add", {list, N(1), N(2), N(3), N(4), N(5)});
    // Seeded directly before the shuffle, so nothing else draws from the generator in between. The
    // expected order depends on how many numbers the shuffle draws and in what order, so changing
    // either breaks this test and the results of seeded games.
    Random_SetSeed(1);
    Call("ds_list_shuffle", {list});
    std::vector<double> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(Number("ds_list_find_value", {list, N(i)}));
    EXPECT_EQ(order, (std::vector<double>{3, 1, 5, 4, 2}));
}

TEST_F(DS, LegacyFlagIsANumberAboveZeroForListsAndTrueAboveHalfForPriorities) {
    // The same value in the legacy form: kind word 1, a double, then the string "z".
    const char* listText = "2E01000001000000"
                           "01000000"
                           "0000000000000000"
                           "01000000"
                           "7A";
    // In this form a number carries a string too: the first value is 0 with an empty string and
    // serves as the priority, the second is the string "z" with a zero double and is the entry
    // itself.
    const char* priorityText = "F601000001000000"
                               "00000000"
                               "0000000000000000"
                               "00000000"
                               "01000000"
                               "0000000000000000"
                               "01000000"
                               "7A";
    const ScriptValue list = Call("ds_list_create", {});
    Call("ds_list_read", {list, Str(listText), N(0.7)});
    // A flag of 0.7 does not count as set for a list, so the text is read in the current form. The
    // string's length is then taken from the zero bytes of the double, and the result is an empty
    // string.
    EXPECT_EQ(Kind("ds_list_find_value", {list, N(0)}), uint32_t(VALUE_STRING));
    EXPECT_EQ(Text("ds_list_find_value", {list, N(0)}), "");
    // The same text with the flag set skips the double and finds "z". It is at position 0 again,
    // because reading replaces the earlier contents.
    Call("ds_list_read", {list, Str(listText), N(1)});
    EXPECT_EQ(Text("ds_list_find_value", {list, N(0)}), "z");
    const ScriptValue queue = Call("ds_priority_create", {});
    // The same 0.7 does count as set here, since a priority queue tests for a value above one
    // half.
    Call("ds_priority_read", {queue, Str(priorityText), N(0.7)});
    EXPECT_EQ(Text("ds_priority_find_min", {queue}), "z");
}

TEST_F(DS, PriorityTiesGoToTheLowestEntry) {
    const ScriptValue queue = Call("ds_priority_create", {});
    Call("ds_priority_add", {queue, Str("first"), N(5)});
    Call("ds_priority_add", {queue, Str("second"), N(3)});
    Call("ds_priority_add", {queue, Str("third"), N(3)});
    // "second" and "third" share priority 3, and the one added earlier wins. Finding does not
    // remove it, so the delete below returns it again.
    EXPECT_EQ(Text("ds_priority_find_min", {queue}), "second");
    EXPECT_EQ(Text("ds_priority_delete_min", {queue}), "second");
    EXPECT_EQ(Text("ds_priority_delete_min", {queue}), "third");
    EXPECT_EQ(Text("ds_priority_delete_max", {queue}), "first");
    // With the queue empty, a delete reads as 0, while both find calls below stay undefined.
    EXPECT_EQ(Number("ds_priority_delete_max", {queue}), 0);
    EXPECT_EQ(Kind("ds_priority_find_max", {queue}), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Kind("ds_priority_find_priority", {queue, N(1)}), uint32_t(VALUE_UNDEFINED));
}

TEST_F(DS, ListMarksStayStoredButReadAsPlainNumbers) {
    const ScriptValue list = Call("ds_list_create", {});
    const ScriptValue map = Call("ds_map_create", {});
    Call("ds_list_add", {list, map});
    const ScriptValue marked = Call("ds_list_mark_as_map", {list, N(0)});
    EXPECT_EQ(marked.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(Call("ds_list_find_value", {list, N(0)}).kind, uint32_t(VALUE_REAL));
    // Looks into the list's storage, since the built-ins above show the item as an ordinary real
    // and hide the mark.
    EXPECT_EQ(DS_Lists.Get(0)->GetValue(0)->kind, DS_MARK_MAP);
    // The list holds one item, so position 4 names nothing and the result stays undefined.
    EXPECT_EQ(Kind("ds_list_mark_as_list", {list, N(4)}), uint32_t(VALUE_UNDEFINED));
    // The mark makes the list the owner of the map, so destroying the list takes the map along.
    Call("ds_list_destroy", {list});
    EXPECT_EQ(Number("ds_exists", {map, N(1)}), 0);
}

// --- maps ---------------------------------------------------------------------------------------------

TEST_F(DS, MapAddKeepsTheFirstValueReplaceTellsWhatItDid) {
    const ScriptValue map = Call("ds_map_create", {});
    EXPECT_EQ(Number("ds_map_add", {map, Str("k"), N(1)}), 1);
    EXPECT_EQ(Number("ds_map_add", {map, Str("k"), N(2)}), 0);
    EXPECT_EQ(Number("ds_map_find_value", {map, Str("k")}), 1);
    // Replace answers 1 when the key was already there and 0 when it was not, as "k2" shows.
    EXPECT_EQ(Number("ds_map_replace", {map, Str("k"), N(3)}), 1);
    EXPECT_EQ(Number("ds_map_replace", {map, Str("k2"), N(4)}), 0);
    EXPECT_EQ(Number("ds_map_find_value", {map, Str("k")}), 3);
    // The post form returns the old value, 3. A new key has no old value, so the next line gets
    // the stored 6.
    EXPECT_EQ(Number("ds_map_set_post", {map, Str("k"), N(5)}), 3);
    EXPECT_EQ(Number("ds_map_set_post", {map, Str("new"), N(6)}), 6);
    EXPECT_EQ(Kind("ds_map_find_value", {map, Str("absent")}), uint32_t(VALUE_UNDEFINED));
    const int before = BadIdReports();
    // Even without a map the pre form hands back the value it was given, and the bad id is still
    // reported once.
    EXPECT_EQ(Number("ds_map_set_pre", {N(99), Str("k"), N(5)}), 5);
    EXPECT_EQ(BadIdReports(), before + 1);
}

TEST_F(DS, MapKeysAreOneKeyOnlyWhenTheirHashesMeet) {
    const ScriptValue map = Call("ds_map_create", {});
    EXPECT_EQ(Number("ds_map_add", {map, N(5), N(1)}), 1);
    // An integer 5 and a real 5 are one key, so the second add is refused.
    EXPECT_EQ(Number("ds_map_add", {map, Int32(5), N(2)}), 0);
    EXPECT_EQ(Number("ds_map_add", {map, N(0), N(1)}), 1);
    // 0 and -0.0 compare equal as numbers but are two separate keys here.
    EXPECT_EQ(Number("ds_map_add", {map, N(-0.0), N(1)}), 1);
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so a lookup with 0.3 misses it. The four
    // keys counted at the end are 5, 0, -0.0 and this sum.
    const double sum = 0.1 + 0.2;
    Call("ds_map_add", {map, N(sum), N(1)});
    EXPECT_EQ(Number("ds_map_exists", {map, N(0.3)}), 0);
    EXPECT_EQ(Number("ds_map_size", {map}), 4);
}

TEST_F(DS, MapIterationFollowsTheBucketsOfTheKeyHashes) {
    const ScriptValue map = Call("ds_map_create", {});
    Call("ds_map_add", {map, Str("a"), N(1)});
    Call("ds_map_add", {map, Str("b"), N(2)});
    Call("ds_map_add", {map, Str("c"), N(3)});
    // Added as a, b, c but visited as b, c, a: the order comes from the buckets, not from
    // insertion. A different hash or default bucket count could change both this walk and the
    // written text below.
    EXPECT_EQ(Text("ds_map_find_first", {map}), "b");
    EXPECT_EQ(Text("ds_map_find_next", {map, Str("b")}), "c");
    EXPECT_EQ(Text("ds_map_find_next", {map, Str("c")}), "a");
    EXPECT_EQ(Kind("ds_map_find_next", {map, Str("a")}), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Text("ds_map_find_last", {map}), "a");
    EXPECT_EQ(Text("ds_map_find_previous", {map, Str("a")}), "c");
    EXPECT_EQ(Kind("ds_map_find_previous", {map, Str("b")}), uint32_t(VALUE_UNDEFINED));
    // id 402, 3 pairs; each a string key (kind 1, length 1, its byte) and a number (kind 0, 8 bytes).
    EXPECT_EQ(Text("ds_map_write", {map}), "9201000003000000"
                                           "0100000001000000"
                                           "62"
                                           "00000000"
                                           "0000000000000040"
                                           "0100000001000000"
                                           "63"
                                           "00000000"
                                           "0000000000000840"
                                           "0100000001000000"
                                           "61"
                                           "00000000"
                                           "000000000000F03F");
}

TEST_F(DS, KeysOfOneBucketComeOutInTheOrderTheyCame) {
    // A single bucket forces the three keys to collide, so only the order within the bucket
    // decides the walk.
    const ScriptValue map = Call("ds_map_create", {N(1)});
    for (const char* key : {"x", "y", "z"})
        Call("ds_map_add", {map, Str(key), N(0)});
    // Deleting "x" and adding it again moves it from first to last place.
    Call("ds_map_delete", {map, Str("x")});
    Call("ds_map_add", {map, Str("x"), N(0)});
    EXPECT_EQ(Text("ds_map_find_first", {map}), "y");
    EXPECT_EQ(Text("ds_map_find_next", {map, Str("y")}), "z");
    EXPECT_EQ(Text("ds_map_find_next", {map, Str("z")}), "x");
}

TEST_F(DS, CopiedMapsShareTheNestedListsTheyOwn) {
    const ScriptValue source = Call("ds_map_create", {});
    const ScriptValue copy = Call("ds_map_create", {});
    const ScriptValue list = Call("ds_list_create", {});
    Call("ds_map_add_list", {source, Str("l"), list});
    Call("ds_map_add", {copy, Str("old"), N(1)});
    // The copy replaces what the target held, so "old" is gone and one entry remains. That entry
    // carries the same list id; the list itself is not duplicated.
    Call("ds_map_copy", {copy, source});
    EXPECT_EQ(Number("ds_map_size", {copy}), 1);
    EXPECT_EQ(Number("ds_map_find_value", {copy, Str("l")}), list.real);
    // Clearing the source destroys the shared list, although the copy still has an entry for it.
    Call("ds_map_clear", {source});
    EXPECT_EQ(Number("ds_exists", {list, N(2)}), 0);
    // The copy's entry now names no list; clearing it touches nothing.
    Call("ds_map_clear", {copy});
    EXPECT_EQ(BadIdReports(), 0);
}

TEST_F(DS, NestedListsNeedAPlainNumberToBeAdded) {
    const ScriptValue map = Call("ds_map_create", {});
    const ScriptValue owned = Call("ds_list_create", {});
    const ScriptValue kept = Call("ds_list_create", {});
    // The id is valid but is passed as a 32-bit integer; adding accepts only a plain real and
    // prints the message.
    EXPECT_EQ(Number("ds_map_add_list", {map, Str("i"), Int32(int32_t(owned.real))}), 0);
    EXPECT_EQ(Count("Invalid list index for value"), 1);
    // Replacing does accept the integer: the message count stays at 1, and 0 only says that the
    // key was not there before. The kind check further down shows that the entry was stored.
    EXPECT_EQ(Number("ds_map_replace_list", {map, Str("i"), Int32(int32_t(owned.real))}), 0);
    EXPECT_EQ(Count("Invalid list index for value"), 1);
    // A plain add stores the id as a mere number without ownership, which is why this list
    // outlives the clear at the end.
    EXPECT_EQ(Number("ds_map_add", {map, Str("plain"), kept}), 1);
    EXPECT_EQ(Number("ds_map_add_map", {map, Str("m"), N(7)}), 0);
    EXPECT_EQ(Count("Invalid map index for value"), 1);
    // Replacing refuses the map itself as a value, although ds_map_add_map accepts it, as the next
    // test relies on.
    EXPECT_EQ(Number("ds_map_replace_map", {map, Str("self"), map}), 0);
    EXPECT_EQ(Count("Unable to use same map for replace"), 1);
    EXPECT_EQ(Call("ds_map_find_value", {map, Str("i")}).kind, uint32_t(VALUE_INT32));
    Call("ds_map_clear", {map});
    EXPECT_EQ(Number("ds_exists", {owned, N(2)}), 0);
    EXPECT_EQ(Number("ds_exists", {kept, N(2)}), 1);
}

TEST_F(DS, SelfOwningAndCyclicStructuresAreDestroyedOnce) {
    const ScriptValue map = Call("ds_map_create", {});
    // The map now owns itself. Clearing must empty it without destroying it, and destroying it
    // must not come back to it a second time.
    Call("ds_map_add_map", {map, Str("self"), map});
    Call("ds_map_clear", {map});
    EXPECT_EQ(Number("ds_exists", {map, N(1)}), 1);
    Call("ds_map_add_map", {map, Str("self"), map});
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Number("ds_exists", {map, N(1)}), 0);

    const ScriptValue first = Call("ds_list_create", {});
    const ScriptValue second = Call("ds_list_create", {});
    Call("ds_list_add", {first, second});
    Call("ds_list_mark_as_list", {first, N(0)});
    Call("ds_list_add", {second, first});
    Call("ds_list_mark_as_list", {second, N(0)});
    // Clearing the first destroys the second, which owns the first back: the first lives on.
    Call("ds_list_clear", {first});
    EXPECT_EQ(Number("ds_exists", {first, N(2)}), 1);
    EXPECT_EQ(Number("ds_exists", {second, N(2)}), 0);
    const ScriptValue third = Call("ds_list_create", {});
    Call("ds_list_add", {first, third});
    // Position 0 is the third list, because the clear above left the first list empty.
    Call("ds_list_mark_as_list", {first, N(0)});
    Call("ds_list_add", {third, first});
    Call("ds_list_mark_as_list", {third, N(0)});
    // The first list owns the third, which owns the first back, so the walk has to stop when it
    // returns to a list already being destroyed. Both must be gone afterwards.
    Call("ds_list_destroy", {first});
    EXPECT_EQ(Number("ds_exists", {first, N(2)}), 0);
    EXPECT_EQ(Number("ds_exists", {third, N(2)}), 0);
}

TEST_F(DS, MapCreateRoundsTheBucketCountToAPowerOfTwo) {
    // Counts round up to a power of two: 5 becomes 8 and 64 stays. Zero and negative requests give
    // one bucket, no argument gives 256, and a huge request stops at 1 << 20.
    struct Case {
        std::vector<ScriptValue> args;
        int32_t buckets;
    } cases[] = {{{}, 256}, {{N(5)}, 8}, {{N(0)}, 1}, {{N(-3)}, 1}, {{N(64)}, 64}, {{N(1 << 30)}, 1 << 20}};
    for (const Case& c : cases) {
        std::vector<ScriptValue> args = c.args;
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& arg : args)
            pointers.push_back(&arg);
        ScriptValue id;
        ValueSetUndefined(&id);
        CallBuiltinByIndex(nullptr, nullptr, &id, int32_t(args.size()), Id("ds_map_create"), pointers.data());
        EXPECT_EQ(DS_Maps.Get(int32_t(id.real))->BucketCount(), c.buckets);
    }
}

// --- text form through the built-ins ------------------------------------------------------------------

TEST_F(DS, TextsReadIntoTheirKindWriteBackByteForByte) {
    struct Case {
        const char* kind;
        const char* text;
    } cases[] = {
        {"stack", "6600000000000000"},
        {"list", "2E0100000100000000000000000000000000F03F"},
        {"list", "2E0100000100000005000000"},
        {"list", "2E0100000100000001000000020000006869"},
        {"grid", "5A020000020000000100000000000000000000000000F03F000000000000000000000040"},
        {"map", "9201000001000000010000000100000061000000000000000000000040"},
    };
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        // The grid starts at 0 by 0, so reading has to take the size from the text as well as the
        // cells.
        const ScriptValue id = kind == "grid" ? Call("ds_grid_create", {N(0), N(0)})
                                              : Call(("ds_" + kind + "_create").c_str(), {});
        Call(("ds_" + kind + "_read").c_str(), {id, Str(c.text)});
        EXPECT_EQ(Text(("ds_" + kind + "_write").c_str(), {id}), c.text);
    }
}

TEST_F(DS, OldestMapTextGivesItsPairs) {
    const ScriptValue map = Call("ds_map_create", {});
    // Pairs are separated by commas, each as key kind, key and value. The first is the string key
    // 61, "a", with 2.0; the second is the number key 1.0 with 0.0. Unlike the current form, the
    // doubles are written with their highest byte first.
    Call("ds_map_read", {map, Str("1:61:4000000000000000,0:3FF0000000000000:0000000000000000")});
    EXPECT_EQ(Number("ds_map_size", {map}), 2);
    EXPECT_EQ(Number("ds_map_find_value", {map, Str("a")}), 2);
    EXPECT_EQ(Number("ds_map_find_value", {map, N(1)}), 0);
}

// --- grids --------------------------------------------------------------------------------------------

class Grid : public DataStructureBuiltins {
  protected:
    ScriptValue Make(int width, int height) { return Call("ds_grid_create", {N(width), N(height)}); }
    // Cell values x * 10 + y, so every cell is known.
    void Number10(ScriptValue grid) {
        // Width and height come straight from the table, while the cells are written through the
        // built-in. The values are distinct only up to a height of 10: with more rows, (0,10) and
        // (1,0) would both hold 10.
        const CDS_Grid* g = DS_Grids.Get(int32_t(grid.real));
        for (int x = 0; x < g->width; ++x)
            for (int y = 0; y < g->height; ++y)
                Call("ds_grid_set", {grid, N(x), N(y), N(x * 10 + y)});
    }
    double At(ScriptValue grid, int x, int y) { return Number("ds_grid_get", {grid, N(x), N(y)}); }
    // The cells of the grid holding 1, as "x,y " pairs in column order.
    std::string Ones(ScriptValue grid) {
        // x is the outer loop, so the text lists one column after another; the expected strings in
        // the tests depend on that order.
        const CDS_Grid* g = DS_Grids.Get(int32_t(grid.real));
        std::string ones;
        for (int x = 0; x < g->width; ++x)
            for (int y = 0; y < g->height; ++y)
                if (At(grid, x, y) == 1) ones += std::to_string(x) + "," + std::to_string(y) + " ";
        return ones;
    }
};

TEST_F(Grid, DisksAndRectanglesCoverTheirCells) {
    const ScriptValue disk = Make(4, 4);
    // The centre lies between four cells, each about 0.71 away and so within radius 1. The next
    // nearest, such as (0,1), are about 1.58 away and stay 0.
    Call("ds_grid_set_disk", {disk, N(1.5), N(1.5), N(1), N(1)});
    EXPECT_EQ(Ones(disk), "1,1 1,2 2,1 2,2 ");
    const ScriptValue rectangle = Make(4, 4);
    // The corners are given in swapped order and reach outside the grid. Sorted and cut to 4 by 4
    // they cover x 0 to 3 and y 1 to 3, which makes 12 cells.
    Call("ds_grid_set_region", {rectangle, N(5), N(5), N(-3), N(1), N(1)});
    EXPECT_EQ(Ones(rectangle), "0,1 0,2 0,3 1,1 1,2 1,3 2,1 2,2 2,3 3,1 3,2 3,3 ");
}

TEST_F(Grid, RegionMovedOntoItselfReadsEverySourceCellFirst) {
    const ScriptValue grid = Make(5, 5);
    Number10(grid);
    // Source and destination overlap. Copying cell by cell in place would overwrite (1,1) with 0
    // before it is read, and (2,2) would then get 0 in place of 11.
    Call("ds_grid_set_grid_region", {grid, grid, N(0), N(0), N(2), N(2), N(1), N(1)});
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            EXPECT_EQ(At(grid, x, y), (x - 1) * 10 + (y - 1)) << x << "," << y;
}

TEST_F(Grid, RegionCutAtTheDestinationEdge) {
    const ScriptValue source = Make(3, 3);
    Number10(source);
    const ScriptValue destination = Make(5, 3);
    // The three source columns would land on x 4, 5 and 6, but only 4 exists. Column 0 of the
    // source, holding 0, 1 and 2, is the one that arrives; the other cells keep their initial 0.
    Call("ds_grid_set_grid_region", {destination, source, N(0), N(0), N(2), N(2), N(4), N(0)});
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(At(destination, x, y), x == 4 ? y : 0) << x << "," << y;
}

TEST_F(Grid, MaximumOfMixedCellsWarnsOnceAndGivesTheString) {
    const ScriptValue grid = Make(3, 1);
    Call("ds_grid_set", {grid, N(0), N(0), N(1)});
    Call("ds_grid_set", {grid, N(1), N(0), N(2)});
    Call("ds_grid_set", {grid, N(2), N(0), Str("s")});
    EXPECT_EQ(Text("ds_grid_get_max", {grid, N(0), N(0), N(2), N(0)}), "s");
    EXPECT_EQ(Count("Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"),
              1);
    // The string is left out of both the sum and the count: (1 + 2) / 2 is 1.5, where dividing by
    // three cells would give 1.
    EXPECT_EQ(Number("ds_grid_get_mean", {grid, N(0), N(0), N(2), N(0)}), 1.5);
}

TEST_F(Grid, SumOfACellThatIsNoNumberIsTheScriptsError) {
    const ScriptValue grid = Make(2, 1);
    Call("ds_grid_set", {grid, N(0), N(0), N(2)});
    Call("ds_grid_set", {grid, N(1), N(0), Str("3")});
    // A string that holds a number is converted, so 2 and "3" add up to 5.
    EXPECT_EQ(Number("ds_grid_get_sum", {grid, N(0), N(0), N(1), N(0)}), 5);
    Call("ds_grid_set", {grid, N(1), N(0), TestOfKind(VALUE_UNDEFINED)});
    // Set up just before the failing call, so the error text is collected for the check below.
    RuntimeErrorCapture errors;
    Call("ds_grid_get_sum", {grid, N(0), N(0), N(1), N(0)});
    EXPECT_NE(errors.Text().find("ds_grid_get_sum argument 1 incorrect type"), std::string::npos)
        << errors.Text();
}

TEST_F(Grid, SortOrdersRowsByAColumn) {
    const ScriptValue grid = Make(2, 3);
    // Sort keys by row. Column 1 keeps each row's original number, so after sorting it shows where
    // the rows went: 1, 2, 0.
    const double keys[] = {3, 1, 2};
    for (int y = 0; y < 3; ++y) {
        Call("ds_grid_set", {grid, N(0), N(y), N(keys[y])});
        Call("ds_grid_set", {grid, N(1), N(y), N(y)});
    }
    // The last argument asks for ascending order. Whole rows have to move, not just the cells of
    // column 0.
    Call("ds_grid_sort", {grid, N(0), N(1)});
    EXPECT_EQ(At(grid, 1, 0), 1);
    EXPECT_EQ(At(grid, 1, 1), 2);
    EXPECT_EQ(At(grid, 1, 2), 0);
}

TEST_F(Grid, StringsJoinWithoutACut) {
    const ScriptValue grid = Make(1, 1);
    // Two halves of 1000 characters join to 2000, long enough to show a cut if the joined text
    // were limited to a short buffer.
    const std::string half(1000, 'x');
    Call("ds_grid_set", {grid, N(0), N(0), Str(half.c_str())});
    Call("ds_grid_add", {grid, N(0), N(0), Str(half.c_str())});
    EXPECT_EQ(Text("ds_grid_get", {grid, N(0), N(0)}), half + half);
}

TEST_F(Grid, OutOfBoundsAccessIsPrintedAndChangesNothing) {
    const ScriptValue grid = Make(5, 3);
    // Valid x runs from 0 to 4, so 5 is the first one outside.
    Call("ds_grid_set", {grid, N(5), N(0), N(9)});
    EXPECT_EQ(consoles.error.text, "Grid 0, index out of bounds writing [5,0] - size is [5,3]\n");
    // In row order x 5 of row 0 would be the cell (0,1), so a write that slipped through would
    // show up here.
    EXPECT_EQ(At(grid, 0, 1), 0);
    EXPECT_EQ(Kind("ds_grid_get", {grid, N(-1), N(0)}), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Count("Grid 0, index out of bounds reading [-1,0] - size is [5,3]\n"), 1);
    // 2^14 by 2^14 is 2^28 cells, which is refused with -1, the same answer as for a negative
    // width.
    EXPECT_EQ(Number("ds_grid_create", {N(1 << 14), N(1 << 14)}), -1);
    EXPECT_EQ(Number("ds_grid_create", {N(-1), N(3)}), -1);
}

TEST_F(Grid, ReleaseModeDropsTheSingleCellTestsButKeepsTheIds) {
    const ScriptValue grid = Make(5, 3);
    const int32_t setId = Id("ds_grid_set"), getId = Id("ds_grid_get");
    // With false, ds_grid_set and ds_grid_get run without their bounds test. The ids taken before
    // the switch must stay the same, because compiled code refers to the functions by them.
    SetReleaseMode(false);
    EXPECT_EQ(Id("ds_grid_set"), setId);
    EXPECT_EQ(Id("ds_grid_get"), getId);
    // Untested, x 5 of row 0 is cell 5 of the array: (0, 1).
    Call("ds_grid_set", {grid, N(5), N(0), N(9)});
    EXPECT_EQ(Number("ds_grid_get", {grid, N(0), N(1)}), 9);
    EXPECT_EQ(Number("ds_grid_get", {grid, N(5), N(0)}), 9);
    EXPECT_EQ(consoles.error.text, "");
    // The pre form keeps its bounds test in this mode too, so this is the first message printed.
    Call("ds_grid_set_pre", {grid, N(5), N(0), N(9)});
    EXPECT_EQ(Count("index out of bounds writing [5,0]"), 1);
    // Switching back restores the test in ds_grid_set. The second message comes from the call
    // below.
    SetReleaseMode(true);
    Call("ds_grid_set", {grid, N(5), N(0), N(9)});
    EXPECT_EQ(Count("index out of bounds writing [5,0]"), 2);
}

TEST_F(Grid, DirectAccessorsGiveAReadableValueForEveryId) {
    // A grid with a width but no height has no cells, so even (0,0) is out of bounds.
    const int32_t tiles = DS_GridCreate(7, 0);
    EXPECT_EQ(ValueKind(DS_GridGetCell(tiles, 0, 0)), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Count("Grid 0, index out of bounds reading [0,0] - size is [7,0]\n"), 1);
    // An unknown id also yields a pointer to an undefined value rather than null, but it counts as
    // a bad id, not as an index out of bounds.
    EXPECT_EQ(ValueKind(DS_GridGetCell(42, 0, 0)), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(BadIdReports(), 1);
    // The setter takes a pointer, so the number is put into the fixture's container to give it an
    // address that lasts.
    DS_GridSetChecked(tiles, 0, 0, &texts.emplace_back(TestNumber(1)));
    EXPECT_EQ(Count("index out of bounds writing [0,0]"), 1);
    // Resizing keeps the id and gives the grid rows, so (6,1), the last cell of 7 by 2, can now be
    // written and read.
    Call("ds_grid_resize", {N(tiles), N(7), N(2)});
    ScriptValue value = TestNumber(4);
    DS_GridSetChecked(tiles, 6, 1, &value);
    EXPECT_EQ(DS_GridGetCell(tiles, 6, 1)->real, 4);
}

} // namespace
