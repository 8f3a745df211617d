// The worked examples of game/STYLE.md, compiled as they stand there and run on the fixture game.
#include "tests/support/FixtureGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Code/Code_Function.h"
#include "Code/GameCode.h"
#include "Object/Instance.h"
#include "Variable/Variable_BuiltIn.h"

#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The generated names the examples use, here on the fixture's slots and test built-ins.
namespace slot {
constexpr vel::Slot hp = fixture_game::slot::hp;
constexpr vel::Slot value{6};
} // namespace slot
namespace global {
constexpr vel::Slot coin_value{0};
constexpr vel::Slot combo_count{1};
constexpr vel::Slot coins{2};
constexpr vel::Slot grades{3};
} // namespace global
namespace var {
// These references are not constexpr because SetUp writes their ids. They start at -1 and are
// usable only after the built-ins have been registered and looked up; the function names below
// work the same way.
CompiledNameReference x{"x", -1};
CompiledNameReference y{"y", -1};
CompiledNameReference image_speed{"image_speed", -1};
} // namespace var
namespace fn {
CompiledNameReference instance_create{"instance_create", -1};
CompiledNameReference instance_destroy{"instance_destroy", -1};
} // namespace fn
namespace game_assets {
constexpr int32_t obj_sparkle = fixture_game::obj::fx_parent;
} // namespace game_assets

// ---- the examples, as game/STYLE.md shows them ----------------------------------------------------------

VEL_EVENT(obj_coin, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::hp] = 1;
    f.at(1), f[var::image_speed] = 0.25;
    f.at(2), f[slot::value] = f.global(global::coin_value) * 2;
    if (f.at(3), f.global(global::combo_count) > 10) f[slot::value] += 5;
    f.at(4), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_sparkle);
}

// VEL_WITH runs its body for the instances that target stands for and makes each the frame's self
// in turn, so the slot read and instance_destroy act on that instance. total and bonus are plain
// locals and carry across the passes. The global is raised once, after the loop.
VEL_SCRIPT(coins_collect) {
    vel::Frame f(__func__, self, other, result);
    vel::Value target = vel::Arg(argc, args, 0);
    vel::Value bonus = vel::Arg(argc, args, 1);
    vel::Value total = 0;
    f.at(1);
    VEL_WITH(target) {
        f.at(2), total += f[slot::value] + bonus;
        f.at(3), f.call(fn::instance_destroy);
    }
    f.at(5), f.global(global::coins) += total;
    return f.at(6), f.ret(total);
}

// vel::Div yields the whole quotient, so 37 hits give 3; being odd with the 4 bit set in flags, it
// rises to 4. The hits are stored at row grade, column 0, before the sign is flipped for the
// return value.
VEL_SCRIPT(combo_grade) {
    vel::Frame f(__func__, self, other, result);
    vel::Value hits = vel::Arg(argc, args, 0);
    vel::Value flags = vel::Arg(argc, args, 1);
    vel::Value grade = vel::Div(hits, 10);
    if (f.at(1), grade % 2 == 1 && vel::And(flags & 4)) grade++;
    f.at(2), f.global(global::grades)(grade, 0) = hits;
    return f.at(3), f.ret(-grade);
}

// For a count of 5 the step runs 1, 1.5, 2.25, 3.375, 5.0625. Its whole parts 1, 1, 2, 3, 5 plus i
// % 3, which is 0, 1, 2, 0, 1, add up to 16. count stays a vel::Value because the argument may
// arrive as another kind, such as an int32.
VEL_SCRIPT(bonus_total) {
    vel::Frame f(__func__, self, other, result);
    vel::Value count = vel::Arg(argc, args, 0);
    vel::Real total = 0;
    f.at(1);
    vel::Real step = 1;
    f.at(2);
    for (vel::Real i = 0; i < count; i += 1) {
        f.at(3), total += vel::Div(step, 1) + i % 3;
        f.at(4), step *= 1.5;
        if (f.at(5), step > 10) step = 1;
    }
    return f.at(7), f.ret(total);
}

// The same script with every local a value, which the number locals must equal.
VEL_SCRIPT(bonus_total_values) {
    vel::Frame f(__func__, self, other, result);
    vel::Value count = vel::Arg(argc, args, 0);
    vel::Value total = 0;
    vel::Value step = 1;
    // Keep the operations in the same order as in bonus_total: the results are compared bit for
    // bit, and a reordered floating-point sum can differ in its last bits.
    for (vel::Value i = 0; i < count; i += 1) {
        total += vel::Div(step, 1) + i % 3;
        step *= 1.5;
        if (step > 10) step = 1;
    }
    return f.ret(total);
}

// ---- the runner's side: test built-ins ------------------------------------------------------------------

struct Created {
    double x, y, object;
};
// The built-ins are plain functions without access to the fixture, so they record into these
// shared vectors. Their contents outlive a test, which is why SetUp clears them.
std::vector<Created> created;
std::vector<int32_t> destroyed;
std::vector<int32_t> linesSeen; // the caller's line when each built-in ran

// Needs an active frame, since the head is dereferenced unchecked. The test built-ins open no
// frame of their own, so the head is still the calling script's, with the line its last f.at set.
void NoteLine() {
    linesSeen.push_back((*StackTraceHead)->line);
}

// Records the request without making an instance. A call with another argument count leaves no
// record, so the size check in the test fails.
void F_InstanceCreate(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    NoteLine();
    if (argc == 3) created.push_back({ValueToReal(&args[0]), ValueToReal(&args[1]), ValueToReal(&args[2])});
    ValueSetReal(result, 0);
}
void F_InstanceDestroy(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    NoteLine();
    // Notes the id and leaves the instance in place.
    destroyed.push_back(self->id);
    ValueSetReal(result, 0);
}

bool GetX(CInstance* instance, int32_t, ScriptValue* result) {
    ValueSetReal(result, instance->x);
    return true;
}
bool GetY(CInstance* instance, int32_t, ScriptValue* result) {
    ValueSetReal(result, instance->y);
    return true;
}
bool GetImageSpeed(CInstance* instance, int32_t, ScriptValue* result) {
    ValueSetReal(result, instance->imageSpeed);
    return true;
}
bool SetImageSpeed(CInstance* instance, int32_t, ScriptValue* value) {
    // Narrows to float. The 0.25 in the example is exact in both types, so the test can compare
    // for equality.
    instance->imageSpeed = static_cast<float>(ValueToReal(value));
    return true;
}

struct StyleExamples : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        Variable_BuiltIn_Add("x", GetX, nullptr);
        Variable_BuiltIn_Add("y", GetY, nullptr);
        Variable_BuiltIn_Add("image_speed", GetImageSpeed, SetImageSpeed);
        // The lookup goes by name, so it has to follow the registrations above.
        for (CompiledNameReference* name : {&var::x, &var::y, &var::image_speed})
            name->id = Variable_BuiltIn_Find(name->name);
        BuiltinFunction_Add("instance_create", F_InstanceCreate, 3, 0);
        BuiltinFunction_Add("instance_destroy", F_InstanceDestroy, 0, 0);
        // A fatal failure in SetUp keeps the test body from running, so no example calls a
        // function whose id is still -1.
        for (CompiledNameReference* name : {&fn::instance_create, &fn::instance_destroy})
            ASSERT_TRUE(BuiltinFunction_Find(name->name, &name->id));
        created.clear();
        destroyed.clear();
        linesSeen.clear();
    }
    fixture_game::FixtureGame game;
    RuntimeErrorCapture errors;
};

TEST_F(StyleExamples, CoinCreateEvent) {
    struct Case {
        double comboCount;
        double value;
    };
    // The two counts sit on either side of the strict limit: 3 * 2 = 6 at 10, and 6 + 5 = 11 at
    // 11.
    for (const Case& c : {Case{10, 6}, Case{11, 11}}) {
        CInstance* coin = game.Place(fixture_game::obj::fx_other);
        coin->x = 40;
        coin->y = 24;
        vel::Global(global::coin_value) = 3;
        vel::Global(global::combo_count) = c.comboCount;
        created.clear();
        vel_Object_obj_coin_Create_0(coin, coin);
        EXPECT_EQ(vel::Self(coin, slot::hp).Real(), 1);
        EXPECT_EQ(coin->imageSpeed, 0.25f);
        EXPECT_EQ(vel::Self(coin, slot::value).Real(), c.value) << c.comboCount;
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].x, 40);
        EXPECT_EQ(created[0].y, 24);
        EXPECT_EQ(created[0].object, game_assets::obj_sparkle);
    }
    // linesSeen is not cleared between the passes, so it holds one 4 from each.
    EXPECT_EQ(linesSeen, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(StyleExamples, CoinsCollectScript) {
    CInstance* collector = game.Place(fixture_game::obj::fx_parent);
    CInstance* a = game.Place(fixture_game::obj::fx_other);
    CInstance* b = game.Place(fixture_game::obj::fx_other);
    vel::Self(a, slot::value) = 2;
    vel::Self(b, slot::value) = 5;
    vel::Global(global::coins) = 100;
    // The target is an object index, so one call covers both a and b; the collector was placed
    // from a different object.
    vel::Value total = vel::Run(collector, nullptr, vel_Script_coins_collect, fixture_game::obj::fx_other, 1);
    EXPECT_EQ(total.Real(), 9); // (2 + 1) + (5 + 1)
    EXPECT_EQ(vel::Global(global::coins).Real(), 109);
    EXPECT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(linesSeen, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(StyleExamples, ComboGradeScript) {
    struct Case {
        double hits, flags, grade, row;
    };
    const Case cases[] = {
        {37, 4, -4, 4},  // 3 is odd and the flag is set: 4
        {37, 3, -3, 3},  // the flag is clear
        {25, 12, -2, 2}, // 2 is even
        {-15, 4, 1, -1}, // -15 div 10 is -1; -1 mod 2 is -1, not 1
    };
    for (const Case& c : cases) {
        // Back to a plain number, so no row from the previous case can satisfy the check below.
        vel::Global(global::grades) = 0;
        vel::Value grade = vel::Run(nullptr, nullptr, vel_Script_combo_grade, c.hits, c.flags);
        EXPECT_EQ(grade.Real(), c.grade) << c.hits << " " << c.flags;
        if (c.row >= 0) {
            EXPECT_EQ(vel::Global(global::grades)(c.row, 0).Real(), c.hits) << c.hits;
        }
    }
    // A negative row stores nothing and reports nothing of its own.
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(StyleExamples, BonusTotalScriptWithNumberLocals) {
    struct Case {
        vel::Value count;
        double total;
    };
    const Case cases[] = {
        {0, 0},
        {5, 16},                        // 1 + 2 + 4 + 3 + 6
        {7, 26},                        // the step passes 10 and starts over
        {vel::Value::FromInt32(5), 16}, // an int32 count compares as the number it is
        {4.5, 16},                      // i = 4 is still below 4.5
        {-1, 0},
    };
    for (const Case& c : cases) {
        vel::Value total = vel::Run(nullptr, nullptr, vel_Script_bonus_total, c.count);
        vel::Value values = vel::Run(nullptr, nullptr, vel_Script_bonus_total_values, c.count);
        EXPECT_EQ(total.Kind(), VALUE_REAL);
        EXPECT_EQ(total.Real(), c.total) << c.count.Real();
        // Comparing bits is stricter than comparing doubles, which would accept 0 and -0 as equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(total.Real()), std::bit_cast<uint64_t>(values.Real()));
    }
    EXPECT_EQ(errors.Text(), "");
}

// Every C++ block of the house style is one of the examples above, word for word.
TEST(StyleGuide, ExamplesAreTheOnesThatRun) {
    // A file that cannot be opened reads as an empty string without an error, hence the check on
    // guide below.
    auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // __FILE__ is the path given to the compiler, so the sources must still be reachable under it
    // when the test runs.
    std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
    std::string guide = read(here / ".." / ".." / ".." / "game" / "STYLE.md");
    std::string source = read(__FILE__);
    ASSERT_FALSE(guide.empty());
    int blocks = 0;
    for (size_t start = guide.find("```cpp\n"); start != std::string::npos;
         start = guide.find("```cpp\n", start)) {
        // Seven characters make up the opening fence with its newline, so the block starts at the
        // first character of the code.
        start += 7;
        size_t end = guide.find("```", start);
        ASSERT_NE(end, std::string::npos);
        std::string block = guide.substr(start, end - start);
        EXPECT_NE(source.find(block), std::string::npos) << block;
        ++blocks;
        start = end + 3;
    }
    // Without this count, a guide with no matching fences would pass with nothing compared.
    EXPECT_EQ(blocks, 4);
}

} // namespace
