/*
 * Checks the table of named constants: which names are valid, how constants are added and freed,
 * and how the lookups differ. Constant_FindValue ignores letter case and gives the latest match,
 * Constant_FindExact compares bytes, and FindAssetIndex copies a found constant into a result. The
 * table is global, so the fixture empties it before and after a test.
 */
#include "Code/Code_Constant.h"

#include "Code/GameValue.h"
#include "Value/ScriptValue.h"
#include "Option/Option_Main.h"
#include "host/dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Constants : testing::Test {
    void SetUp() override {
        host::SetNonInteractive(true);
        Constant_FreeAll();
    }
    void TearDown() override {
        Constant_FreeAll();
        // A registrar left in place would add its constant in later tests and upset their counts.
        Constant_SetPlatformRegistrar(nullptr);
        Options.constantNames.clear();
    }
};

// Gives -12345 for a missing or non-real value; no test here expects that number, so the
// comparison fails instead of reading through null.
double RealOf(const ScriptValue* value) {
    return value && ValueKind(value) == VALUE_REAL ? value->real : -12345;
}

TEST_F(Constants, ValidNames) {
    // Letters, digits and underscores are allowed, but not a digit at the start, an empty name or
    // bytes outside ASCII.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", false}, {"1a", false}, {"a-b", false}, {"_a1", true},
        {"a", true}, {"Z9_", true}, {"a b", false}, {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Constant_IsValidName(c.text), c.valid) << c.text;
    EXPECT_FALSE(Constant_IsValidName(nullptr));
}

TEST_F(Constants, BuiltinsInTheirOrderAndTheirValues) {
    RegisterBuiltinConstants();
    EXPECT_EQ(Constant_Count(), CONSTANT_BUILTIN_COUNT);
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},
        {"noone", -4},
        {"c_red", 255},
        {"c_orange", 4235519},
        {"VK_LEFT", 37},
        {"vk_enter", 13},
        {"gp_axisrv", 32788},
        {"cr_size_all", -22},
        {"ev_cleanup", 12},
        {"ev_system_event", 75},
        {"os_psp", 2},
        {"os_tvos", 20},
        {"buffer_surface_copy", 0},
        {"ugc_match_ControllerBindings", 11},
        {"timezone_utc", 1},
        {"audio_3d", 2},
        {"bm_src_alpha_sat", 11},
    };
    // VK_LEFT in capitals is found here because this lookup ignores case.
    for (const auto& c : cases)
        EXPECT_EQ(RealOf(Constant_FindValue(c.name)), c.value) << c.name;
    // pi is the single-precision value widened.
    EXPECT_EQ(RealOf(Constant_FindValue("pi")), 3.1415927410125732);
    EXPECT_EQ(Constant_FindValue("kbv_type_default"), nullptr);
    EXPECT_EQ(Constant_FindValue("c_nothing"), nullptr);
    // The exact lookup compares bytes.
    EXPECT_EQ(Constant_FindExact("VK_LEFT"), nullptr);
    EXPECT_EQ(RealOf(Constant_FindExact("vk_left")), 37);
}

TEST_F(Constants, ThePlatformRegistrarComesLast) {
    Constant_SetPlatformRegistrar([] { Constant_AddReal("c_red", 7); });
    RegisterBuiltinConstants();
    // The second c_red is added beside the built-in one, not in its place: the count grows by one,
    // and the lookup gives 7 instead of 255.
    EXPECT_EQ(Constant_Count(), CONSTANT_BUILTIN_COUNT + 1);
    EXPECT_EQ(RealOf(Constant_FindValue("c_red")), 7);
}

TEST_F(Constants, LaterDefinitionsHideEarlierOnes) {
    Constant_AddReal("twice", 1);
    Constant_AddReal("TWICE", 2);
    // Without regard to case both entries match and the later one wins with 2; byte for byte only
    // the first matches, giving 1.
    EXPECT_EQ(RealOf(Constant_FindValue("twice")), 2);
    EXPECT_EQ(RealOf(Constant_FindExact("twice")), 1);
}

TEST_F(Constants, StringValuesShareTheirRecord) {
    vel::Value text = vel::Value("shared") + "!";
    Constant_Add("greeting", &text);
    // The variable and the table now share one text record. The lookup adds a third reference;
    // freeing the found value and emptying the table bring it back to 1.
    EXPECT_EQ(text.str->references, 2);
    ScriptValue found;
    ValueSetUndefined(&found);
    // Fatal on failure, because the lines below read the string record of the found value.
    ASSERT_TRUE(FindAssetIndex("greeting", &found));
    EXPECT_EQ(text.str->references, 3);
    EXPECT_STREQ(found.str->text, "shared!");
    ValueFree(&found);
    Constant_FreeAll();
    EXPECT_EQ(text.str->references, 1);
}

TEST_F(Constants, OptionConstantsAreTrimmedAndCheckedInOrder) {
    Options.constantNames = {"  first\t", "second"};
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(RealOf(Constant_FindExact("first")), 0);
    EXPECT_EQ(RealOf(Constant_FindExact("second")), 0);

    Constant_FreeAll();
    // The work stops at the first bad name: "ok" is already in the table, " 9lives " begins with a
    // digit once trimmed, and "never" is not reached.
    Options.constantNames = {"ok", " 9lives ", "never"};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Code_Constant_Prepare());
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Constant name 9lives  is not valid."), std::string::npos) << shown;
    EXPECT_EQ(Constant_Count(), 1);
    EXPECT_EQ(Constant_FindExact("never"), nullptr);
}

TEST_F(Constants, UnknownNamesLeaveMinusOne) {
    RegisterBuiltinConstants();
    // C_RED fails although c_red is registered, so this lookup respects case. A failed lookup
    // still writes the result, turning the old 5 into -1.
    for (const char* name : {"", "no_such_thing", "C_RED"}) {
        vel::Value result = 5;
        EXPECT_FALSE(FindAssetIndex(name, &result)) << name;
        EXPECT_EQ(result.Real(), -1) << name;
    }
    vel::Value red;
    EXPECT_TRUE(FindAssetIndex("c_red", &red));
    EXPECT_EQ(red.Real(), 255);
}

} // namespace
