/*
 * Calls the numeric built-ins by name with script values and checks the results they hand back; a
 * few checks go straight to the C++ functions behind them. The fixture takes its built-ins from
 * Function_Math_Init, so a name must be registered there before a test can call it. The random
 * generator and ComparisonEpsilon are shared by the whole process: a test that expects particular
 * draws sets the seed first, and the epsilon test puts the old value back.
 */
#include "BuiltinCall.h"
#include "Value/Value_Compare.h"
#include "Function/Function_Math.h"
#include "Support/Support_Random.h"
#include <cmath>

namespace {

using MathFamily = BuiltinFamilyTest<Function_Math_Init>;

// Successive calls move the generator on, so the list is one stretch of its sequence. Setting the
// same seed again before a call must give the same list.
std::vector<double> Draws(const char* name, std::vector<vel::Value> args, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(CallBuiltin(name, args).Real());
    return out;
}

TEST_F(MathFamily, SeededIntegerDrawsRepeatForEitherSign) {
    CallBuiltin("random_set_seed", {42});
    // The exact numbers pin both the generator's algorithm and how much of its sequence one draw
    // uses up. A change to either breaks replays that rely on a seed, even if the draws stay in
    // range.
    EXPECT_EQ(Draws("irandom", {99}, 5), (std::vector<double>{59, 87, 95, 87, 48}));
    CallBuiltin("random_set_seed", {42});
    // A negative argument draws from it up to 0, both ends included: -5 gives values from -5 to 0.
    EXPECT_EQ(Draws("irandom", {-5}, 5), (std::vector<double>{-5, -1, -1, -5, -4}));
    // The seed reads back as it was set, not as the state the five draws have moved on to.
    EXPECT_EQ(CallBuiltin("random_get_seed", {}).Real(), 42);
}

TEST_F(MathFamily, IntegerDrawsReachBothEndsAndNoMore) {
    CallBuiltin("random_set_seed", {7});
    bool seen[5] = {};
    // With a fixed seed the 2000 draws are the same on each run, so the check for missing values
    // cannot fail by chance.
    for (int i = 0; i < 2000; ++i) {
        // The bounds come high end first on purpose: 7 and 3 must work as the range 3 to 7.
        const double drawn = CallBuiltin("irandom_range", {7, 3}).Real();
        // An ASSERT leaves the test here, because a draw outside 3 to 7 would index past the ends
        // of seen on the next line.
        ASSERT_TRUE(drawn >= 3 && drawn <= 7) << drawn;
        seen[int(drawn) - 3] = true;
    }
    for (bool each : seen)
        EXPECT_TRUE(each);
    EXPECT_EQ(CallBuiltin("irandom", {0}).Real(), 0);
    EXPECT_EQ(CallBuiltin("irandom_range", {5, 5}).Real(), 5);
    // Bounds beyond any real range draw without overflowing.
    EXPECT_LE(CallBuiltin("irandom", {-9.3e18}).Real(), 0);
    // The span is 1.8e19, more than a signed 64-bit integer holds (about 9.22e18), so upper minus
    // lower cannot be computed in int64_t.
    const double wide = CallBuiltin("irandom_range", {-9e18, 9e18}).Real();
    EXPECT_TRUE(wide >= -9e18 && wide <= 9e18);
    for (int i = 0; i < 100; ++i) {
        const int64_t direct = IRandom(-1);
        EXPECT_TRUE(direct == -1 || direct == 0);
    }
}

TEST_F(MathFamily, NumberBuiltins) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Halves round to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2. A number too large
    // for 64 bits rounds to the lowest 64-bit integer. With crossed limits clamp lets the upper
    // one win: 5 is raised to 10, then cut to 0. The median of an even count is the upper of the
    // two middle values, 3 for 1, 2, 3, 4.
    const Case cases[] = {
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-0.5}, 0},
        {"round", {3.5}, 4},
        {"round", {-2.5}, -2},
        {"round", {1e300}, -9223372036854775808.0},
        {"sign", {-0.0}, 0},
        {"sign", {-3}, -1},
        {"frac", {-2.75}, -0.75},
        {"logn", {2, 8}, 3},
        {"log2", {8}, 3},
        {"power", {2, 10}, 1024},
        {"clamp", {5, 10, 0}, 0},
        {"lerp", {10, 20, 0.25}, 12.5},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {5}, 5},
        {"mean", {}, 0},
        {"mean", {1, 2, 6}, 3},
        {"sqr", {-3}, 9},
    };
    for (const Case& c : cases) {
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        // The comparison is exact, but 0 and -0 compare equal, so the sign of a zero result is not
        // checked.
        EXPECT_EQ(CallBuiltin(c.name, args).Real(), c.expected) << c.name << " " << c.args[0];
    }
    // NaN is neither zero nor above zero, and Sign answers -1 for it.
    EXPECT_EQ(Sign(std::nan("")), -1);
}

TEST_F(MathFamily, SinglePrecisionGeometry) {
    struct Case {
        const char* name;
        std::vector<double> args;
        float expected;
    };
    // Angles run counter-clockwise while y grows downwards, so a point at y = 10 lies at 270
    // degrees and lengthdir_y at 90 degrees is -10. Angle differences fall in -180 up to but not
    // including 180: 10 - 350 = -340 becomes 20, and 180 - 0 becomes -180.
    const Case cases[] = {
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 10, -10}, 45},
        {"point_direction", {0, 0, 10, 0}, 0},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 0}, 10},
        {"dcos", {90}, 0},
        {"sin", {kPiSingle}, 0},
        {"dsin", {30}, 0.5f},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {180, 0}, -180},
        {"angle_difference", {0, 360}, 0},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"darctan2", {1, 1}, 45},
    };
    for (const Case& c : cases) {
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        // EXPECT_FLOAT_EQ allows four float steps, and next to 0 those are vanishingly small. The
        // cases that expect 0, such as dcos of 90, therefore need the usual rounding residue
        // removed by the built-in.
        EXPECT_FLOAT_EQ(float(CallBuiltin(c.name, args).Real()), c.expected) << c.name;
    }
    // Called with one argument, the second angle reads as 0 rather than whatever lies past the list.
    EXPECT_FLOAT_EQ(float(CallBuiltin("angle_difference", {90}).Real()), 90);
}

TEST_F(MathFamily, RandomizeSeedsFromTheClockAndAnswersTheSeed) {
    const double seed = CallBuiltin("randomize", {}).Real();
    EXPECT_GE(seed, 0);
    EXPECT_EQ(CallBuiltin("random_get_seed", {}).Real(), seed);
    // Reversed bounds are accepted here too, but unlike the integer draws the upper end is left
    // out.
    const double drawn = CallBuiltin("random_range", {3, 1}).Real();
    EXPECT_TRUE(drawn >= 1 && drawn < 3);
    EXPECT_EQ(CallBuiltin("random", {0}).Real(), 0);
}

TEST_F(MathFamily, MinAndMaxGiveTheChosenArgumentItself) {
    // Text that reads as a number is compared by that number, yet the winner is handed back
    // unconverted: "1" beats 2 and stays a string.
    vel::Value low = CallBuiltin("min", {2, "1"});
    ASSERT_EQ(low.Kind(), VALUE_STRING);
    EXPECT_EQ(TextOf(low), "1");
    vel::Value two = CallBuiltin("min", {"3", 2});
    EXPECT_EQ(two.Kind(), VALUE_REAL);
    EXPECT_EQ(two.Real(), 2);
    EXPECT_EQ(TextOf(CallBuiltin("max", {"4", 4})), "4"); // ties keep the earlier argument
    EXPECT_EQ(CallBuiltin("max3", {1, 9, 3}).Real(), 9);
    EXPECT_EQ(CallBuiltin("min", {}).Real(), 0);
    vel::Value one(1.0), other(1.0), text("0.5");
    ScriptValue* direct[] = {&one, &other, &text};
    vel::Value smallest;
    Value_Min(&smallest, 3, direct);
    EXPECT_EQ(TextOf(smallest), "0.5");
    // The count of 2 keeps the text out of the comparison, and the result replaces the string that
    // smallest still holds.
    Value_Max(&smallest, 2, direct);
    EXPECT_EQ(smallest.Kind(), VALUE_REAL);
    const double chosen = CallBuiltin("choose", {4, 5, 6}).Real();
    EXPECT_TRUE(chosen >= 4 && chosen <= 6);
}

TEST_F(MathFamily, DomainErrorsReportWithoutEndingTheGame) {
    EXPECT_EQ(CallBuiltin("sqrt", {-1}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Cannot apply sqrt to negative number."), std::string::npos);
    EXPECT_EQ(CallBuiltin("arccos", {2}).Real(), 0);
    EXPECT_NE(ErrorLast.find("Error in function arccos()."), std::string::npos);
    // A domain error gives 0 and a report, but must not set the flag that ends the game.
    EXPECT_FALSE(ErrorAborting);
}

TEST_F(MathFamily, EpsilonTakesOnlyValuesBelowOne) {
    // The EXPECT checks below do not leave the test early, so the last line is reached and the
    // saved value goes back even after a failure.
    const double saved = ComparisonEpsilon;
    CallBuiltin("math_set_epsilon", {0});
    // Zero is accepted but stored as 1e-11, so the tolerance never becomes exactly zero by this
    // call.
    EXPECT_EQ(CallBuiltin("math_get_epsilon", {}).Real(), 1e-11);
    CallBuiltin("math_set_epsilon", {1});
    CallBuiltin("math_set_epsilon", {-1});
    // Both 1 and -1 were turned down and left the earlier value in place.
    EXPECT_EQ(ComparisonEpsilon, 1e-11);
    EXPECT_EQ(CallBuiltin("math_set_epsilon", {0.001}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ComparisonEpsilon, 0.001);
    ComparisonEpsilon = saved;
}

TEST_F(MathFamily, RegistersInFamilyOrderWithFlags) {
    int32_t isReal = -1, angle = -1, clamp = -1;
    ASSERT_TRUE(BuiltinFunction_Find("is_real", &isReal));
    ASSERT_TRUE(BuiltinFunction_Find("angle_difference", &angle));
    ASSERT_TRUE(BuiltinFunction_Find("clamp", &clamp));
    // Ids are positions in the table, so the first name registered has id 0 and the last has the
    // count minus one.
    EXPECT_EQ(isReal, 0);
    EXPECT_EQ(angle, BuiltinFunctionCount - 1);
    EXPECT_EQ(BuiltinFunctions[clamp].flag, 1);
    // The registered count is 1 although the function works on two angles, which fits the
    // one-argument call in SinglePrecisionGeometry.
    EXPECT_EQ(BuiltinFunctions[angle].argumentCount, 1);
}

} // namespace
