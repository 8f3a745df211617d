#include "tests/support/FixtureGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Code/GameCode.h"
#include "Object/Instance.h"
#include "Run/Run_Step.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace fixture_game;

struct References : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        self = game.Place(obj::fx_other);
        other = game.Place(obj::fx_other);
    }
    FixtureGame game;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
};

// An array that no value owns any more, held by `holder` alone: made by a value that is gone.
vel::Value Unowned(double first) {
    vel::Value maker;
    maker[0] = first;
    vel::Value holder = maker;
    maker = 0;
    return holder;
}

// The two owner cases of a variable, through a reference to it: the copy of a read never writes the
// variable's array, and writing an element after assigning an unowned array never writes the source.
void CheckOwnerCases(const std::function<void(const vel::Value&)>& write,
                     const std::function<vel::Value()>& read, const std::function<void(double)>& setFirst) {
    {
        vel::Value a;
        a[0] = 1;
        write(a);          // list = a;
    }                      // the local a is gone
    vel::Value c = read(); // var c = list;
    c[0] = 99;
    EXPECT_EQ(vel::Value(read())[0].Real(), 1) << "the copy wrote the variable's array";
    EXPECT_EQ(c[0].Real(), 99);

    vel::Value b = Unowned(1);
    write(b);    // list = b;
    setFirst(9); // list[0] = 9;
    EXPECT_EQ(b[0].Real(), 1) << "the variable wrote the array it was assigned from";
    EXPECT_EQ(vel::Value(read())[0].Real(), 9);
}

TEST_F(References, ArrayOwnersFollowTheVariableRules) {
    vel::Frame f("test_references", self, other);
    SCOPED_TRACE("instance variable");
    CheckOwnerCases([&](const vel::Value& v) { f[slot::hp] = v; }, [&] { return vel::Value(f[slot::hp]); },
                    [&](double n) { f[slot::hp][0] = n; });
}

TEST_F(References, ArrayOwnersFollowTheVariableRulesForGlobals) {
    vel::Frame f("test_references", self, other);
    CheckOwnerCases([&](const vel::Value& v) { f.global(global::after) = v; },
                    [&] { return vel::Value(f.global(global::after)); },
                    [&](double n) { f.global(global::after)[0] = n; });
}

TEST_F(References, ArrayOwnersFollowTheVariableRulesForOtherTargets) {
    vel::Frame f("test_references", self, other);
    {
        SCOPED_TRACE("other.");
        CheckOwnerCases([&](const vel::Value& v) { f.other(slot::hp) = v; },
                        [&] { return vel::Value(f.other(slot::hp)); },
                        [&](double n) { f.other(slot::hp)[0] = n; });
    }
    SCOPED_TRACE("(id).");
    vel::Value id = other->id;
    CheckOwnerCases([&](const vel::Value& v) { f.of(id, slot::hp) = v; },
                    [&] { return vel::Value(f.of(id, slot::hp)); },
                    [&](double n) { f.of(id, slot::hp)[0] = n; });
}

TEST_F(References, CompoundAssignmentAndElementsActOnTheCell) {
    vel::Frame f("test_references", self, other);
    f[slot::hp] = 3;
    f[slot::hp] += 2;
    ++f[slot::hp];
    EXPECT_EQ(f[slot::hp].Real(), 6);
    f.global(global::after)(1, 2) = 7; // after[1, 2]
    f.global(global::after)[vel::Value(1.9)] += 5;
    EXPECT_EQ(f.global(global::after)[32002].Real(), 7);
    EXPECT_EQ(f.global(global::after)[1].Real(), 5);
    EXPECT_EQ(f.global(global::after)[0].Real(), 0);
    f.other(slot::hp) = f[slot::hp]; // a reference assigned to another writes its value
    f[slot::hp] = 0;
    EXPECT_EQ(f.other(slot::hp).Real(), 6);
    EXPECT_EQ(f.of(other->id, slot::hp).Real(), 6);
}

TEST_F(References, BuiltinReadsAndWritesReportNothingOfTheirOwn) {
    RuntimeErrorCapture errors;
    vel::Frame f("test_references", self, other);
    f[var_speed] = 4;
    f[var_speed] += 1.5;
    EXPECT_EQ(self->speed, 5.5f);
    f[var_id] = 5; // read only: refused without a message
    EXPECT_EQ(f[var_id].Real(), self->id);
    CompiledNameReference unbound{"nothing", 9999};
    EXPECT_EQ(f[unbound].Kind(), VALUE_UNDEFINED);
    f[unbound] = 1;
    EXPECT_EQ(f.of(obj::fx_parent, var_speed).Kind(), VALUE_UNDEFINED); // no instance: undefined
    EXPECT_EQ(errors.Text(), "");
    // A write through a target that names no instance is the variable write's own error.
    f.of(obj::fx_parent, var_speed) = 1;
    EXPECT_EQ(errors.Text(), "Unable to find any instance for object index '0' name 'obj_fx_parent'");
}

TEST_F(References, InstanceActivatedThisFrameIsReadThroughItsObject) {
    CInstance* woken = game.Place(obj::fx_child);
    vel::Self(woken, slot::hp) = 12;
    woken->LeaveObjectLists();
    Run_ActivationChangeList.Add(woken);
    EXPECT_EQ(vel::Of(obj::fx_child, slot::hp).Real(), 12);
    EXPECT_EQ(vel::Of(obj::fx_parent, slot::hp).Kind(), VALUE_UNDEFINED); // its own object only
    Run_ActivationChangeList.Free();
}

TEST_F(References, WithSwapsTheFramesSelfAndOther) {
    vel::Frame f("test_references", self, other);
    f[slot::hp] = 1;
    vel::Value seen = 0;
    VEL_WITH(other->id) {
        f[slot::hp] = 2; // the visited instance
        seen = f.other(slot::hp);
    }
    EXPECT_EQ(vel::Self(other, slot::hp).Real(), 2);
    EXPECT_EQ(seen.Real(), 1);
    EXPECT_EQ(f[slot::hp].Real(), 1);
}

// Changes its own copy of the array it is given.
VEL_SCRIPT(scribble) {
    vel::Frame f(__func__, self, other, result);
    vel::Value list = vel::Arg(argc, args, 0);
    list[0] = 99;
    return f.ret(list[0]);
}

// A script reads the bits its caller lends it and works on copies of its own: the caller's values and
// their counts are as they were, whether the caller owns the array or shares it.
TEST(ScriptArguments, AScriptWorksOnItsOwnCopyOfWhatItIsGiven) {
    vel::Value list;
    list[0] = 1;
    vel::Value shared = list;
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_scribble, list).Real(), 99);
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_scribble, shared).Real(), 99);
    EXPECT_EQ(list[0].Real(), 1);
    EXPECT_EQ(list.arr, shared.arr);
    EXPECT_EQ(list.arr->references, 2);
    EXPECT_TRUE(ValueOwnsArray(&list));
}

// Weighs every argument by its place (1, 2, 3 ...); an argument past the count that reads as anything but
// undefined adds a million.
VEL_SCRIPT(weigh) {
    vel::Frame f(__func__, self, other, result);
    vel::Value total = 0;
    for (int32_t i = 0; i < argc; ++i)
        total += vel::Arg(argc, args, i) * (i + 1);
    for (int32_t i = argc; i < argc + 2; ++i)
        if (vel::Arg(argc, args, i).Kind() != VALUE_UNDEFINED) total += 1000000;
    return f.ret(total);
}

// Hands on all but its last argument.
VEL_SCRIPT(weigh_all_but_last) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(vel::Value::Adopt(vel::Forward(vel_Script_weigh, self, other, argc - 1, args)));
}

// 1*1 + 2*2 + ... : what weigh gives for the arguments 1, 2, ... n.
double WeightOfFirst(int n) {
    return n * (n + 1) * (2 * n + 1) / 6.0;
}

// Compiled code lends the first two arguments in registers and more as an array, the runner hands over
// pointers: either way the script sees exactly its arguments, and none past the count, also where the
// caller's registers hold zero bits for an argument it did not pass.
TEST(ScriptArguments, EveryCountReachesTheScriptFromCompiledCodeAndFromTheRunner) {
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh).Real(), 0);
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh, 1).Real(), WeightOfFirst(1));
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh, 1, 2).Real(), WeightOfFirst(2));
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh, 1, 2, 3).Real(), WeightOfFirst(3));
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh, 1, 2, 3, 4, 5).Real(), WeightOfFirst(5));
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh_all_but_last, 1, 2, 3, 4).Real(), WeightOfFirst(3));
    EXPECT_EQ(vel::Run(nullptr, nullptr, vel_Script_weigh_all_but_last, 1, 2).Real(), WeightOfFirst(1));

    // More than the runner's entry keeps on the machine stack, too.
    for (int count : {0, 1, 2, 3, 16, 17, 40}) {
        std::vector<vel::Value> values;
        std::vector<ScriptValue*> pointers;
        for (int i = 1; i <= count; ++i)
            values.emplace_back(i);
        for (vel::Value& value : values)
            pointers.push_back(&value);
        for (CompiledScriptCode entry :
             {vel::RunnerEntry<vel_Script_weigh>, vel::RunnerEntry<vel_Script_weigh_all_but_last>}) {
            const bool forwarding = entry != vel::RunnerEntry<vel_Script_weigh>;
            if (forwarding && count == 0) continue;
            ScriptValue result;
            ValueSetUndefined(&result);
            entry(nullptr, nullptr, result, count, pointers.data());
            EXPECT_EQ(result.real, WeightOfFirst(forwarding ? count - 1 : count)) << count << " arguments";
        }
    }
}

// Gives back its third argument, which it is lent in the array beside the first two.
VEL_SCRIPT(third) {
    vel::Frame f(__func__, self, other, result);
    vel::Value kept = vel::Arg(argc, args, 2);
    return f.ret(kept);
}

TEST(ScriptArguments, AnArgumentLentInTheArrayIsCountedWhereTheScriptKeepsIt) {
    vel::Value list;
    list[0] = 5;
    vel::Value text = "kept";
    {
        vel::Value gotList = vel::Run(nullptr, nullptr, vel_Script_third, 0, 0, list);
        vel::Value gotText = vel::Run(nullptr, nullptr, vel_Script_third, 0, 0, text);
        EXPECT_EQ(gotList.arr, list.arr);
        EXPECT_EQ(list.arr->references, 2);
        EXPECT_STREQ(gotText.Text(), "kept");
        EXPECT_EQ(text.str->references, 2);
    }
    EXPECT_EQ(list.arr->references, 1);
    EXPECT_EQ(text.str->references, 1);
    EXPECT_EQ(list[0].Real(), 5);
}

// Exits when told to give nothing, or returns a string.
VEL_SCRIPT(text_or_nothing) {
    vel::Frame f(__func__, self, other, result);
    vel::Value give = vel::Arg(argc, args, 0);
    if (!give) return;
    return f.ret(vel::Value("text"));
}

// A direct call leaves its result to the script: one that exits gives the number 0, also where the same
// call gave a string the time before.
TEST(ScriptResults, AScriptThatExitsGivesZeroWhereTheSameCallGaveAString) {
    for (int i = 1; i <= 4; i++) {
        vel::Value got = vel::Run(nullptr, nullptr, vel_Script_text_or_nothing, i % 2);
        if (i % 2) {
            EXPECT_STREQ(got.Text(), "text");
        } else {
            EXPECT_EQ(got.Kind(), VALUE_REAL);
            EXPECT_EQ(got.Real(), 0);
        }
    }
}

} // namespace
