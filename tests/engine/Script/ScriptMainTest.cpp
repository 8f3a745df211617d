/*
 * Checks script lookup by index and name, and what Script_Perform does to its argument row and
 * result, with a fixture game loaded afresh for each test.
 */
#include "tests/support/FixtureGame.h"

#include "Value/ScriptValue.h"
#include "Script/Script_Main.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_game;

struct Scripts : testing::Test {
    // A failed load ends the test here, before a body can use script indices.
    void SetUp() override { ASSERT_TRUE(game.Load()) << game.bindingMessage; }
    FixtureGame game;
};

TEST_F(Scripts, TableQueries) {
    EXPECT_EQ(Script_Number(), 3);
    EXPECT_STREQ(Script_Name(script::fx_visit), "fx_visit");
    // With three scripts the valid indices are 0 to 2, so these are the nearest misses on either
    // side.
    for (int32_t index : {-1, 3})
        EXPECT_STREQ(Script_Name(index), "<undefined>");
    EXPECT_EQ(Script_Data(3), nullptr);
    EXPECT_EQ(Script_Find("fx_shout"), script::fx_shout);
    ASSERT_NE(Script_Data(script::fx_shout)->compiled, nullptr);
    EXPECT_STREQ(Script_Data(script::fx_shout)->compiled->name, "vel_Script_fx_shout");
}

TEST_F(Scripts, PerformConsumesItsArguments) {
    vel::Value first = vel::Value("a") + "b", second = vel::Value("c") + "d";
    ScriptValue values[2];
    ValueCopy(&values[0], &first);
    ValueCopy(&values[1], &second);
    // One reference belongs to first, the other to its copy in values[0]; the call must drop only
    // the copy's, leaving 1.
    ASSERT_EQ(first.str->references, 2);
    ArrayRow row{2, values};
    vel::Value result;
    EXPECT_TRUE(Script_Perform(script::fx_visit, nullptr, nullptr, 2, &result, &row));
    EXPECT_EQ(result.Real(), 0); // "ab" names object 0, which has no instance
    EXPECT_EQ(ValueKind(&values[0]), VALUE_UNDEFINED);
    EXPECT_EQ(ValueKind(&values[1]), VALUE_UNDEFINED);
    EXPECT_EQ(first.str->references, 1);
    EXPECT_EQ(second.str->references, 1);
    // The row lives on this test's stack, so no global may keep pointing at it.
    EXPECT_EQ(Script_ArgumentBlock, nullptr);
}

TEST_F(Scripts, PerformOfNoScriptChangesNothing) {
    ScriptValue value;
    ValueSetReal(&value, 9);
    ArrayRow row{1, &value};
    vel::Value result = 5;
    // Index 7 is past the last script: the arguments are not consumed, and the result keeps its 5.
    EXPECT_FALSE(Script_Perform(7, nullptr, nullptr, 1, &result, &row));
    EXPECT_EQ(value.real, 9);
    EXPECT_EQ(result.Real(), 5);
}

} // namespace
