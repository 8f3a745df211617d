/*
 * Calls the resource builtins by name against a freshly loaded fixture game and checks their
 * answers, the engine state they change and the text they leave in ErrorLast. Each test starts
 * from a base fixture that loads the game, registers the builtins and refills the constant table,
 * then puts the shared settings back. A derived fixture swaps one script's compiled entry for a
 * recorder, so a test can see exactly which arguments arrived through script_execute or
 * vel::Execute. The later tests change objects and timelines through the builtins and read them
 * back.
 */
#include "Code/Code_Constant.h"
#include "Function/Function_Resource.h"
#include "Value/CompiledGameInfo.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/FixtureGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fixture_game;

// The fixture game (objects obj_fx_parent, obj_fx_child, obj_fx_other; scripts fx_callstack, fx_shout,
// fx_visit) with the resource family and the named constants.
struct AssetBuiltins : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        Function_Resource_Init();
        // The constant table is shared by the whole process, so it is emptied before the builtin
        // names go in; a constant added by one test must not be found by the next.
        Constant_FreeAll();
        RegisterBuiltinConstants();
        // Saved before it is overwritten, because TearDown writes this value back.
        savedHeadless_ = CommandLine.headless;
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    void TearDown() override {
        Constant_FreeAll();
        CommandLine.headless = savedHeadless_;
        ErrorReport_ClearAborting();
    }
    FixtureGame game;

  private:
    bool savedHeadless_ = false;
};

TEST_F(AssetBuiltins, IndexAndTypeOfNames) {
    // A constant gives its value as the index but has no asset type, hence 255 with -1 for c_red.
    // The comparison is exact, so pi is written as the float nearest to it, widened to double.
    // Lookup is case-sensitive: the upper-case object name gives -1.
    const struct {
        const char* name;
        double index;
        double type;
    } cases[] = {
        {"obj_fx_child", obj::fx_child, 0},
        {"fx_visit", script::fx_visit, 6},
        {"c_red", 255, -1},
        {"pi", 3.1415927410125732, -1},
        {"", -1, -1},
        {"no_such_asset", -1, -1},
        {"OBJ_FX_CHILD", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallBuiltin("asset_get_index", {c.name}).Real(), c.index) << c.name;
        EXPECT_EQ(CallBuiltin("asset_get_type", {c.name}).Real(), c.type) << c.name;
    }
}

TEST_F(AssetBuiltins, AnAssetHidesTheConstantOfItsName) {
    // Assets are matched before constants, so the answer is the script's index and not 99.
    Constant_AddReal("fx_shout", 99);
    EXPECT_EQ(CallBuiltin("asset_get_index", {"fx_shout"}).Real(), script::fx_shout);
}

TEST_F(AssetBuiltins, AStringConstantIsReturnedAsItIs) {
    vel::Value text = vel::Value("vell") + "mark";
    Constant_Add("studio", &text);
    EXPECT_EQ(TextOf(CallBuiltin("asset_get_index", {"studio"})), "vellmark");
}

// What a script that script_execute runs saw.
struct Seen {
    int32_t argc = -1;
    int32_t argumentCount = -1;
    std::vector<double> arguments;
};
// Kept at namespace scope because RecordingScript is a plain function with no pointer to the
// fixture.
Seen seen;

void RecordingScript(CInstance*, CInstance*, ScriptValue& result, int argc, ScriptValue** args) {
    seen.argc = argc;
    seen.argumentCount = Script_ArgumentCount;
    seen.arguments.clear();
    for (int i = 0; i < argc; ++i)
        seen.arguments.push_back(args[i]->real);
    // The return value carries the count, so 15 arguments give 1015 and a test can tell that the
    // result came back from this very call.
    ValueSetReal(&result, 1000 + argc);
}

class ScriptExecute : public AssetBuiltins {
  protected:
    void SetUp() override {
        AssetBuiltins::SetUp();
        // Back to -1, which tells a script that did not run from one that ran with no arguments.
        seen = Seen{};
        CScript* script = Script_Data(script::fx_shout);
        ASSERT_NE(script, nullptr);
        kept_ = script->compiled;
        // The script now points into this fixture object, so TearDown has to restore the old entry
        // before the fixture is destroyed.
        script->compiled = &recording_;
        Script_ArgumentCount = 4; // an outer script's count, given back after the call
    }
    void TearDown() override {
        Script_Data(script::fx_shout)->compiled = kept_;
        Script_ArgumentCount = 0;
        AssetBuiltins::TearDown();
    }

  private:
    CompiledScriptEntry recording_{"recording", RecordingScript};
    const CompiledScriptEntry* kept_ = nullptr;
};

TEST_F(ScriptExecute, PassesAtMostFifteenArguments) {
    // Below, at and past the limit. For 20 the list holds 21 values, the script index first; the
    // script sees 1 to 15, the rest are dropped, and the result is 1015.
    for (int32_t given : {0, 2, 15, 20}) {
        std::vector<vel::Value> args{script::fx_shout};
        for (int32_t i = 0; i < given; ++i)
            args.emplace_back(i + 1);
        vel::Value result = CallBuiltin("script_execute", args);
        const int32_t reached = std::min(given, 15);
        EXPECT_EQ(seen.argc, reached) << given;
        EXPECT_EQ(seen.argumentCount, reached) << given;
        // Fatal on a mismatch, since the loop below indexes up to reached.
        ASSERT_EQ(int32_t(seen.arguments.size()), reached);
        for (int32_t i = 0; i < reached; ++i)
            EXPECT_EQ(seen.arguments[i], i + 1);
        EXPECT_EQ(result.Real(), 1000 + reached);
        EXPECT_EQ(Script_ArgumentCount, 4) << given;
    }
}

TEST_F(ScriptExecute, CompiledCodeTakesTheSamePath) {
    // Seventeen arguments follow the script value, two more than are passed on.
    vel::Value result = vel::Execute(nullptr, nullptr, vel::Value(script::fx_shout), 7, 8, 9, 10, 11, 12, 13,
                                     14, 15, 16, 17, 18, 19, 20, 21, 22, 23);
    EXPECT_EQ(seen.argc, 15);
    EXPECT_EQ(seen.argumentCount, 15);
    EXPECT_EQ(result.Real(), 1015);
    EXPECT_EQ(Script_ArgumentCount, 4);
}

TEST_F(ScriptExecute, AMissingScriptIsReportedAndGivesUndefined) {
    for (int32_t index : {-1, 3, 99999}) {
        ErrorLast.clear();
        vel::Value builtin = CallBuiltin("script_execute", {index, 1});
        EXPECT_EQ(ValueKind(&builtin), uint32_t(VALUE_UNDEFINED)) << index;
        EXPECT_NE(ErrorLast.find("Trying to execute non-existing script."), std::string::npos) << ErrorLast;
        // Cleared again so that the message from the builtin cannot satisfy the check on
        // vel::Execute.
        ErrorLast.clear();
        vel::Value compiled = vel::Execute(nullptr, nullptr, vel::Value(index), 1);
        EXPECT_EQ(ValueKind(&compiled), uint32_t(VALUE_UNDEFINED)) << index;
        EXPECT_NE(ErrorLast.find("Trying to execute non-existing script."), std::string::npos) << ErrorLast;
    }
    // Still the value from SetUp: none of the six calls reached the recorder.
    EXPECT_EQ(seen.argc, -1);
}

TEST_F(ScriptExecute, ArgumentsAreCopiesTheCallerKeeps) {
    vel::Value text = vel::Value("keep") + "me";
    CallBuiltin("script_execute", {script::fx_shout, text});
    // One reference means the caller is the sole holder again; a share left behind by the call
    // would show as 2.
    EXPECT_EQ(text.str->references, 1);
    EXPECT_STREQ(text.Text(), "keepme");
}

} // namespace

namespace {

TEST_F(AssetBuiltins, ObjectParentsNeverCloseALoop) {
    // Ancestry is strict and runs upward only: a class is not its own ancestor, and an object that
    // does not exist has none.
    const struct {
        int32_t object, ancestor;
        double answer;
    } ancestry[] = {
        {obj::fx_child, obj::fx_parent, 1},
        {obj::fx_parent, obj::fx_child, 0},
        {obj::fx_child, obj::fx_child, 0},
        {obj::fx_parent, obj::fx_parent, 0},
        {99, obj::fx_parent, 0},
    };
    for (const auto& c : ancestry)
        EXPECT_EQ(CallBuiltin("object_is_ancestor", {c.object, c.ancestor}).Real(), c.answer)
            << c.object << " " << c.ancestor;

    // Only the sign is fixed here; the value itself is kept to show that the refused calls below
    // leave the parent unchanged.
    const double noParent = CallBuiltin("object_get_parent", {obj::fx_parent}).Real();
    EXPECT_LT(noParent, 0);
    // fx_child already descends from fx_parent, so this link would close a loop.
    CallBuiltin("object_set_parent", {obj::fx_parent, obj::fx_child});
    EXPECT_NE(ErrorLast.find("Creating a cycle in the parent relation."), std::string::npos) << ErrorLast;
    EXPECT_EQ(CallBuiltin("object_get_parent", {obj::fx_parent}).Real(), noParent);
    ErrorLast.clear();
    CallBuiltin("object_set_parent", {obj::fx_parent, obj::fx_parent});
    CallBuiltin("object_set_parent", {obj::fx_other, 50});
    EXPECT_NE(ErrorLast.find("Setting a non-existing parent."), std::string::npos) << ErrorLast;
    EXPECT_EQ(CallBuiltin("object_get_parent", {obj::fx_other}).Real(), noParent);

    // Cutting a class loose and hanging the old parent below it leaves one chain, no loop.
    CallBuiltin("object_set_parent", {obj::fx_child, -1});
    EXPECT_EQ(CallBuiltin("object_get_parent", {obj::fx_child}).Real(), -1);
    // The same call that was refused above is accepted now, because fx_child no longer has a
    // parent.
    CallBuiltin("object_set_parent", {obj::fx_parent, obj::fx_child});
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {obj::fx_parent, obj::fx_child}).Real(), 1);
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {obj::fx_child, obj::fx_parent}).Real(), 0);
}

TEST_F(AssetBuiltins, ObjectQueriesAndSettings) {
    EXPECT_EQ(TextOf(CallBuiltin("object_get_name", {obj::fx_other})), "obj_fx_other");
    EXPECT_EQ(TextOf(CallBuiltin("object_name", {77})), "<undefined>");
    // For a missing object, queries for a value answer -1 and yes-or-no queries answer 0.
    for (const char* query :
         {"object_get_sprite", "object_get_depth", "object_get_mask", "object_get_parent"})
        EXPECT_EQ(CallBuiltin(query, {77}).Real(), -1) << query;
    for (const char* query : {"object_get_solid", "object_get_visible", "object_get_persistent",
                              "object_get_physics", "object_exists"})
        EXPECT_EQ(CallBuiltin(query, {77}).Real(), 0) << query;
    // All four are set before any is read back, so a setter that wrote to another's field would
    // show.
    CallBuiltin("object_set_depth", {obj::fx_other, -40});
    CallBuiltin("object_set_sprite", {obj::fx_other, 12});
    CallBuiltin("object_set_solid", {obj::fx_other, 1});
    CallBuiltin("object_set_visible", {obj::fx_other, 0});
    EXPECT_EQ(CallBuiltin("object_get_depth", {obj::fx_other}).Real(), -40);
    EXPECT_EQ(CallBuiltin("object_get_sprite", {obj::fx_other}).Real(), 12);
    EXPECT_EQ(CallBuiltin("object_get_solid", {obj::fx_other}).Real(), 1);
    EXPECT_EQ(CallBuiltin("object_get_visible", {obj::fx_other}).Real(), 0);
}

TEST_F(AssetBuiltins, TimeLinesMadeAtRunTime) {
    // No timeline exists yet: -1 marks a missing one, while an empty one has a largest moment of
    // 0.
    EXPECT_EQ(CallBuiltin("timeline_max_moment", {0}).Real(), -1);
    EXPECT_EQ(CallBuiltin("timeline_size", {0}).Real(), -1);
    const double line = CallBuiltin("timeline_add", {}).Real();
    EXPECT_EQ(CallBuiltin("timeline_max_moment", {line}).Real(), 0);
    CallBuiltin("timeline_moment_add_script", {line, 10, script::fx_shout});
    CallBuiltin("timeline_moment_add_script", {line, 10, script::fx_visit});
    // Step 4 is added after step 10 to show that moments are kept in step order. Two scripts share
    // step 10, so the size is 2, not 3.
    CallBuiltin("timeline_moment_add_script", {line, 4, script::fx_visit});
    EXPECT_EQ(CallBuiltin("timeline_size", {line}).Real(), 2);
    EXPECT_EQ(CallBuiltin("timeline_max_moment", {line}).Real(), 10);
    // Moment 1 is step 10, with its scripts in the order they were added.
    EXPECT_EQ(TimeLine_Data(int32_t(line))->Moment(1).scripts,
              (std::vector<int32_t>{script::fx_shout, script::fx_visit}));
    // Removes step 10 with both its scripts, leaving step 4.
    CallBuiltin("timeline_moment_clear", {line, 10});
    EXPECT_EQ(CallBuiltin("timeline_size", {line}).Real(), 1);
    EXPECT_EQ(CallBuiltin("timeline_delete", {line}).Real(), 1);
    EXPECT_EQ(CallBuiltin("timeline_delete", {line}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Trying to delete non-existing timeline."), std::string::npos);
}

} // namespace
