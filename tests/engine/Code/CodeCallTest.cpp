/*
 * Checks how compiled game code works with the runner: calls to built-ins and scripts, the
 * reported call stack, the `with` loop and the binding of names at load. A small fixture game is
 * loaded, its scripts leave their findings in global variables, and the tests read these back. The
 * `with` tests either run the script fx_visit or open a vel::Frame and loop with VEL_WITH
 * directly. They compare instance ids in visiting order, where the instance placed last normally
 * comes first.
 */
#include "tests/support/FixtureGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Value/ArgReaders.h"
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/GameCode.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Variable/Variable_BuiltIn.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Script/Script_Main.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace fixture_game;

// A failed load is fatal here, so the test body does not run on a half-bound game, and the binding
// message tells which name was at fault.
struct Seam : testing::Test {
    void SetUp() override { ASSERT_TRUE(game.Load()) << game.bindingMessage; }
    FixtureGame game;
};

// ---- built-in and script calls ---------------------------------------------------------------------------

std::vector<std::string> seenNames;

// Notes which built-in is current while it runs, as its caller F_Outer does before and after
// calling it.
void F_Inner(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    seenNames.push_back(CurrentBuiltin->name);
    ValueSetReal(result, 1);
}
void F_Outer(ScriptValue* result, CInstance* self, CInstance* other, int32_t, ScriptValue*) {
    seenNames.push_back(CurrentBuiltin->name);
    int32_t inner = -1;
    BuiltinFunction_Find("fx_inner", &inner);
    ScriptValue scratch;
    ValueSetUndefined(&scratch);
    // The inner call gets a value of its own, so its 1 cannot end up in the outer result.
    CallBuiltinByIndex(self, other, &scratch, 0, inner, nullptr);
    seenNames.push_back(CurrentBuiltin->name); // its own name again, for later argument messages
    ValueSetReal(result, 2);
}

TEST_F(Seam, BuiltinCallsRestoreTheRunningBuiltin) {
    BuiltinFunction_Add("fx_inner", F_Inner, 0, 0);
    BuiltinFunction_Add("fx_outer", F_Outer, 0, 0);
    int32_t outer = -1;
    ASSERT_TRUE(BuiltinFunction_Find("fx_outer", &outer));
    seenNames.clear();
    // Starts with a text so that the 2 read below must have been written by the call.
    vel::Value result = "stale";
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, outer, nullptr);
    EXPECT_EQ(seenNames, (std::vector<std::string>{"fx_outer", "fx_inner", "fx_outer"}));
    EXPECT_EQ(result.Real(), 2);
    // The outermost call puts back what was there before it, which was null.
    EXPECT_EQ(CurrentBuiltin, nullptr);
}

TEST_F(Seam, BuiltinIndexOutsideTheTableIsAnErrorAndCallsNothing) {
    // Covers an index below the table, the one equal to the count and one far beyond. The old
    // result of 5 must not survive: it becomes undefined.
    for (int32_t index : {-1, BuiltinFunctionCount, 99999}) {
        RuntimeErrorCapture errors;
        vel::Value result = 5;
        CallBuiltinByIndex(nullptr, nullptr, &result, 0, index, nullptr);
        EXPECT_EQ(errors.Text(), "Unable to find function index " + std::to_string(index));
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    }
}

TEST_F(Seam, ScriptByIndexWithoutScriptGivesZero) {
    // Unlike a missing built-in, a missing script leaves the number 0 in the result, replacing the
    // earlier text.
    for (int32_t index : {-1, Script_Number(), 1000}) {
        vel::Value result = "text";
        CallScriptByIndex(nullptr, nullptr, &result, 0, index, nullptr);
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.Real(), 0);
    }
}

// If the call cleared its destination before reading the argument, the text would be lost, because
// both are the same variable.
TEST_F(Seam, CallIntoOwnArgumentVariableKeepsTheText) {
    // fx_shout does `shouted = string_upper(shouted)`: the global is both argument and destination.
    vel::Global(global::shouted) = vel::Value("brisella") + "";
    ASSERT_EQ(vel::Global(global::shouted).Text(), std::string("brisella"));
    vel::Value shouted = vel::Execute(nullptr, nullptr, script::fx_shout);
    EXPECT_STREQ(shouted.Text(), "BRISELLA!");
    EXPECT_STREQ(vel::Global(global::shouted).Text(), "BRISELLA");
}

// No script is run here, so the values must have been set while the game was loading.
TEST_F(Seam, GlobalScriptRanAtPreparation) {
    EXPECT_STREQ(vel::Global(global::shouted).Text(), "brisella");
    EXPECT_EQ(vel::Global(global::drawn).Real(), 0);
}

// ---- debug_get_callstack ---------------------------------------------------------------------------------

TEST_F(Seam, CallstackFromScriptCalledByEvent) {
    CInstance* parent = game.Place(obj::fx_parent);
    // The Step event calls a script that stores its call stack in global::stack, so two frames are
    // open at that moment.
    PerformEventForInstance(parent, parent, EVENT_STEP, 0);
    vel::Value stack = vel::Global(global::stack);
    ASSERT_EQ(stack.Kind(), VALUE_ARRAY);
    // The innermost frame comes first, as the name, a colon and the line; the printed line is one
    // more than the fixture's constant.
    EXPECT_STREQ(stack[0].Text(),
                 ("vel_Script_fx_callstack:" + std::to_string(CallstackScriptLine + 1)).c_str());
    EXPECT_STREQ(stack[1].Text(),
                 ("vel_Object_obj_fx_parent_Step_0:" + std::to_string(ParentStepLine + 1)).c_str());
    // A number 0 closes the list, so two frames give a row of three elements.
    EXPECT_EQ(stack[2].Kind(), VALUE_REAL);
    EXPECT_EQ(stack[2].Real(), 0);
    EXPECT_EQ(stack.arr->rows[0].length, 3);
    EXPECT_EQ(*StackTraceHead, nullptr); // every frame unlinked on return
}

TEST_F(Seam, CallstackNamesFramesWithoutLine) {
    // A line of -1 means that none is known, and the entry is then the bare name without a colon.
    // The frame lives on this function's stack, so the head must be null again before the test
    // returns.
    ScriptTraceFrame frame{nullptr, "vel_Script_builtin_like", -1};
    *StackTraceHead = &frame;
    vel::Value stack;
    F_DebugGetCallstack(&stack, nullptr, nullptr, 0, nullptr);
    *StackTraceHead = nullptr;
    EXPECT_STREQ(stack[0].Text(), "vel_Script_builtin_like");
    EXPECT_EQ(stack[1].Real(), 0);
}

// ---- with ------------------------------------------------------------------------------------------------

struct With : Seam {
    // Runs fx_visit as `self` and answers the visited ids.
    std::vector<int> Visit(CInstance* self, const vel::Value& target, int limit = 100) {
        // The script stores the ids it visits in global::visits and returns how many there were;
        // `limit` makes it break off early.
        vel::Value count = vel::Run(self, nullptr, vel_Script_fx_visit, target, limit);
        std::vector<int> ids;
        for (int i = 0; i < count.Int32(); ++i)
            ids.push_back(vel::Global(global::visits)[i].Int32());
        return ids;
    }
};

TEST_F(With, AllVisitsTheActiveListFromItsTail) {
    CInstance* a = game.Place(obj::fx_other);
    CInstance* b = game.Place(obj::fx_other);
    CInstance* c = game.Place(obj::fx_other);
    EXPECT_EQ(Visit(a, TARGET_ALL), (std::vector<int>{c->id, b->id, a->id}));
    EXPECT_EQ(vel::Global(global::after).Int32(), a->id); // self is back after the statement
}

TEST_F(With, TargetsThatNameNothingRunNothing) {
    CInstance* a = game.Place(obj::fx_other);
    // Placed with the flag set, this instance is not visited even when its own id is the target.
    CInstance* gone = game.Place(obj::fx_other, true);
    // Mixes negative targets, ids and numbers that match nothing, and fx_parent, which has no
    // instances here because only fx_other was placed. Self must be the same after the statement
    // even when the body never ran.
    for (int target : {TARGET_NOONE, -5, -7, -9, 100999, gone->id, obj::fx_parent, 50}) {
        EXPECT_EQ(Visit(a, target), std::vector<int>{}) << target;
        EXPECT_EQ(vel::Global(global::after).Int32(), a->id) << target;
    }
}

TEST_F(With, ObjectVisitsItsChildrensInstancesAndIdsOne) {
    CInstance* child1 = game.Place(obj::fx_child);
    CInstance* unrelated = game.Place(obj::fx_other);
    CInstance* child2 = game.Place(obj::fx_child);
    // The instance that runs the script is not a child of fx_parent, so it is left out although it
    // is self.
    EXPECT_EQ(Visit(unrelated, obj::fx_parent), (std::vector<int>{child2->id, child1->id}));
    EXPECT_EQ(Visit(unrelated, child1->id), std::vector<int>{child1->id});
    EXPECT_EQ(Visit(unrelated, vel::Value(child1->id + 0.75)), std::vector<int>{child1->id}); // truncated
}

TEST_F(With, BreakAndReturnInsideTheBodyRestoreSelfAndOther) {
    CInstance* a = game.Place(obj::fx_other);
    game.Place(obj::fx_other);
    game.Place(obj::fx_other);
    // Three instances exist, so a single visit shows that the limit of 1 ended the loop by a
    // break.
    EXPECT_EQ(Visit(a, TARGET_ALL, 1).size(), 1u);
    EXPECT_EQ(vel::Global(global::after).Int32(), a->id);
    // The limit of 100 is out of reach with three instances; the last argument makes the script
    // return from inside the body, giving -1 in place of a count.
    vel::Value left = vel::Run(a, nullptr, vel_Script_fx_visit, TARGET_ALL, 100, 2);
    EXPECT_EQ(left.Real(), -1); // the list is freed on the way out (checked by the sanitizer build)

    // The same with the layer's loop directly, so the frame's self and other can be looked at afterwards.
    vel::Frame f("test_with", a, nullptr);
    // The lambda holds the frame by reference, so `return` leaves only the lambda and the frame
    // can still be examined.
    auto body = [&]() {
        VEL_WITH(TARGET_ALL) {
            // The oldest instance, `a`, is visited last, so the first pass already has another
            // self and returns from there.
            if (f[var_id] != a->id) return;
        }
    };
    body();
    EXPECT_EQ(f[var_id].Int32(), a->id);
    vel::Value seenSelf;
    VEL_WITH(TARGET_ALL) {
        seenSelf = f[var_id];
        break;
    }
    // Shows that the body ran with another self, without which the next check would prove nothing.
    EXPECT_NE(seenSelf.Int32(), a->id);
    EXPECT_EQ(f[var_id].Int32(), a->id);
    EXPECT_EQ(f.other(var_id).Kind(), VALUE_UNDEFINED); // still no other
}

// The ids of self and other as the frame holds them.
using Ids = std::vector<std::pair<int32_t, int32_t>>;
// Reads the ids through the frame's variables, so the pairs show what script code would see as
// self and other.
std::pair<int32_t, int32_t> IdsOf(const vel::Frame& f) {
    return {f[var_id].Int32(), f.other(var_id).Int32()};
}

TEST_F(With, SelfAndOtherTargets) {
    CInstance* a = game.Place(obj::fx_other);
    CInstance* b = game.Place(obj::fx_other);
    vel::Frame f("test_with", a, b);
    Ids seen;
    VEL_WITH(TARGET_OTHER) {
        seen.push_back(IdsOf(f));
    }
    VEL_WITH(TARGET_SELF) {
        seen.push_back(IdsOf(f));
    }
    // Inside the loop the former self becomes other: targeting other gives (b, a) and targeting
    // self gives (a, a). Afterwards the frame holds (a, b) again.
    EXPECT_EQ(seen, (Ids{{b->id, a->id}, {a->id, a->id}}));
    EXPECT_EQ(IdsOf(f), std::make_pair(a->id, b->id));
}

TEST_F(With, DestroyedBeforeItsTurnIsStillVisited) {
    CInstance* a = game.Place(obj::fx_other);
    CInstance* b = game.Place(obj::fx_other);
    vel::Frame f("test_with", a, nullptr);
    std::vector<int32_t> seen;
    VEL_WITH(obj::fx_other) {
        seen.push_back(f[var_id].Int32());
        a->marked = true; // destroyed in the body: freed only by the deletion phase
    }
    a->marked = false;
    // The first pass, with b as self, marks a, yet a still gets its turn: the targets are gathered
    // before the body runs and the mark does not remove them.
    EXPECT_EQ(seen, (std::vector<int32_t>{b->id, a->id}));
}

TEST_F(With, ObjectTakesThisFramesChangesLastAndEachInstanceOnce) {
    CInstance* a = game.Place(obj::fx_other);
    CInstance* b = game.Place(obj::fx_other);
    CInstance* changed = game.Place(obj::fx_child);
    CInstance* changedElsewhere = game.Place(obj::fx_child);
    changed->objectIndex = obj::fx_other; // became one this frame; still listed under its old object
    Run_ObjectChangeList.Add(changed);
    Run_ObjectChangeList.Add(changedElsewhere); // an object index that is not the target's
    Run_ActivationChangeList.Add(a);            // met again: moves to the end of the collection
    vel::Frame f("test_with", b, nullptr);
    std::vector<int32_t> seen;
    VEL_WITH(obj::fx_other) {
        seen.push_back(f[var_id].Int32());
    }
    // Undoes the change and empties both lists, which are global and would otherwise carry this
    // test's instances into the next one.
    changed->objectIndex = obj::fx_child;
    Run_ObjectChangeList.Free();
    Run_ActivationChangeList.Free();
    // The collection starts as a, b and gains `changed`; meeting a again moves it to the end,
    // giving b, changed, a. The visit runs from the end backwards, hence a, changed, b.
    EXPECT_EQ(seen, (std::vector<int32_t>{a->id, changed->id, b->id}));
    // The link is part of the instance itself, so it must be released after the loop for a later
    // `with` to collect the instance again.
    EXPECT_FALSE(a->withLink.listed || b->withLink.listed || changed->withLink.listed);
}

// ---- binding ---------------------------------------------------------------------------------------------

TEST(Binding, UnknownBuiltinStopsStartUpWithItsName) {
    FixtureGame game;
    // The name given to Load is bound as one more function; when nothing has that name, Load
    // returns false and keeps the message.
    EXPECT_FALSE(game.Load("no_such_builtin"));
    EXPECT_EQ(game.bindingMessage, "Error on load\nUnable to find function no_such_builtin\n");
}

TEST(Binding, NamesGetRunnerIds) {
    FixtureGame game;
    ASSERT_TRUE(game.Load("fx_shout"));
    int32_t upper = -1;
    BuiltinFunction_Find("string_upper", &upper);
    // A built-in gets its index in the function table as its id, while a script gets 100000 plus
    // its script index, so script 3 would be 100003.
    EXPECT_EQ(fn_string_upper.id, upper);
    EXPECT_EQ(game.info.functionReferences[3]->id, 100000 + script::fx_shout);
    // The runner's built-in variables, not declared slots.
    EXPECT_EQ(var_id.id, Variable_BuiltIn_Find("id"));
    EXPECT_EQ(var_speed.id, Variable_BuiltIn_Find("speed"));
    // Built-in variables keep ids below this bound; declared ones such as hp get 100000 plus their
    // slot index.
    EXPECT_LT(var_speed.id, BuiltinVariableFirstGlobal);
    EXPECT_EQ(game.info.variableReferences[7]->id, 100000 + slot::hp.index);
}

TEST(BindingDeath, LoadErrorEndsTheProcessWithExitCode1) {
    // The statement runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(Code_ReportLoadError("Error on load\nUnable to find function x\n"),
                testing::ExitedWithCode(1), "");
}

} // namespace
