// Number formatting, the Math functions and parseInt/parseFloat, with the results this runtime gives on
// purpose where they differ from other engines (printf rounding, 32-bit wrap-around, ties to even).
#include <cmath>
#include "tests/engine/Javascript/JS_LibraryFixture.h"

namespace {

using namespace jstest;

// Drives number formatting, Math and the two parse functions through the script-visible library
// and compares the results with tables. The three helpers look a function up by name, on a Number
// wrapper, on Math or on the global object, call it and turn the outcome into text, so thrown
// errors compare like ordinary results. The Math table compares raw doubles instead, because its
// expectations include NaN and infinities.
struct NumbersAndMath : LibraryTest {
    // The wrapper serves both as the holder, so that the method is found along its prototype
    // chain, and as this.
    std::string Method(double number, const char* name, std::vector<ScriptValue> args) {
        ScriptValue wrapper = Construct("Number", {Real(number)});
        return Show(Call(wrapper.obj, name, wrapper.obj, std::move(args)));
    }
    std::string MathCall(const char* name, std::vector<ScriptValue> args) {
        return Show(Call(Global("Math"), name, nullptr, std::move(args)));
    }
    // This overload would hide the fixture's one-argument Global, which MathCall needs, so the
    // using declaration below brings that one back.
    std::string Global(const char* name, std::vector<ScriptValue> args) {
        return Show(Call(GlobalObject, name, nullptr, std::move(args)));
    }
    using LibraryTest::Global;
};

TEST_F(NumbersAndMath, NumberTextsInARadixAndThePrintfForms) {
    // String results carry the quotes Show adds. 255.5 in radix 16 is ff.8, as 15*16+15 is 255 and
    // 8/16 is one half. With a second argument the radix is ignored and 255 stays decimal. 2.5 and
    // 1.25 are exact in binary, so they are true ties and go to the even digit, 2 and 1.2.
    const struct {
        double number;
        const char* method;
        std::vector<ScriptValue> args;
        const char* text;
    } cases[] = {
        {10, "toString", {Real(2)}, "\"1010\""},
        {255.5, "toString", {Real(16)}, "\"ff.8\""},
        {-255.5, "toString", {Real(16)}, "\"-ff.8\""},
        {-0.5, "toString", {Real(16)}, "\"-0.8\""},
        {35, "toString", {Real(36)}, "\"z\""},
        {255, "toString", {Real(16), Real(2)}, "\"255\""},
        {1,
         "toString",
         {Real(1)},
         "throws RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {1,
         "toString",
         {Real(37)},
         "throws RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {NAN, "toString", {Real(2)}, "\"NaN\""},
        {1,
         "toFixed",
         {Real(21)},
         "throws RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {0.5, "toFixed", {Real(0)}, "\"0\""},
        {2.5, "toFixed", {Real(0)}, "\"2\""},
        {1.25, "toFixed", {Real(1)}, "\"1.2\""},
        {1e21, "toFixed", {Real(2)}, "\"1e+21\""},
        {5, "toExponential", {Real(2)}, "\"5.00e+00\""},
        {5, "toExponential", {}, "\"5.00000e+00\""},
        {5, "toPrecision", {Real(3)}, "\"5.00\""},
        {123.456, "toPrecision", {Real(4)}, "\"123.5\""},
        {1e21, "toPrecision", {Real(3)}, "\"1e+21\""},
        {0.000001234, "toPrecision", {Real(2)}, "\"1.2e-06\""},
        {7,
         "toPrecision",
         {Real(0)},
         "throws RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        {7, "valueOf", {}, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Method(c.number, c.method, c.args), c.text) << c.number << " " << c.method;
    // One half in radix 3 never ends: the digits stop.
    EXPECT_GT(Method(0.5, "toString", {Real(3)}).size(), 100u);
    ScriptValue text = Text("x");
    // valueOf gets a null this and refuses it instead of falling back to the wrapper it was found
    // on.
    EXPECT_EQ(Show(Call(Construct("Number", {Real(1)}).obj, "valueOf", nullptr)),
              "throws TypeError: NoMessage");
    EXPECT_EQ(Show(Get(Global("Number"), "MIN_VALUE")), "5e-324");
    EXPECT_EQ(Show(Call(GlobalObject, "Number", nullptr, {text})), "NaN");
}

TEST_F(NumbersAndMath, MathRoundsToEvenInto32BitsAndPowFollowsItsOwnTable) {
    // The lowest 32-bit integer is what round gives for input that doesn't fit, here 3e9 and NaN.
    const double lowest = -2147483648.0;
    // pow departs from the C function in places: 1 to infinity is NaN here, not 1, and -2 to 2^40
    // is NaN, not infinity. A missing argument counts as not a number, so pow(2) and atan2(1) are
    // NaN.
    const struct {
        const char* name;
        std::vector<ScriptValue> args;
        double expected;
    } cases[] = {
        {"round", {Real(2.5)}, 2},
        {"round", {Real(3.5)}, 4},
        {"round", {Real(3e9)}, lowest},
        {"round", {Real(NAN)}, lowest},
        {"max", {}, -INFINITY},
        {"min", {}, INFINITY},
        {"max", {Real(1), Real(NAN), Real(3)}, NAN},
        {"min", {Real(4), Real(2)}, 2},
        {"pow", {Real(NAN), Real(0)}, 1},
        {"pow", {Real(1), Real(INFINITY)}, NAN},
        {"pow", {Real(-8), Real(1.0 / 3)}, NAN},
        {"pow", {Real(-2), Real(3)}, -8},
        {"pow", {Real(-2), Real(1099511627776.0)}, NAN},
        {"pow", {Real(2), Real(-INFINITY)}, 0},
        {"pow", {Real(-INFINITY), Real(3)}, -INFINITY},
        {"pow", {Real(-0.0), Real(-3)}, -INFINITY},
        {"abs", {Real(-3)}, 3},
        {"floor", {Real(-1.5)}, -2},
        {"sqrt", {Real(16)}, 4},
        {"abs", {}, NAN},
        {"atan2", {Real(1)}, NAN},
        {"pow", {Real(2)}, NAN},
    };
    for (const auto& c : cases) {
        ScriptValue result = Call(Global("Math"), c.name, nullptr, c.args);
        ASSERT_EQ(ValueKind(&result), VALUE_REAL) << c.name;
        // NaN is unequal to itself, so EXPECT_EQ would fail on a correct NaN.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result.real)) << c.name;
        else
            EXPECT_EQ(result.real, c.expected) << c.name;
    }
    EXPECT_EQ(MathCall("abs", {ObjectValue(NewObject())}), "NaN") << "an object converts through its text";
    for (int i = 0; i < 1000; ++i) {
        ScriptValue random = Call(Global("Math"), "random", nullptr);
        // The upper bound is 32767, not 1, so a result above 1 passes.
        EXPECT_TRUE(random.real >= 0 && random.real < 32767) << random.real;
    }
    EXPECT_EQ(Show(Get(Global("Math"), "PI")), "3.141592653589793");
}

TEST_F(NumbersAndMath, ParseIntWrapsAt32BitsAndParseFloatReadsOnlyDecimals) {
    // Integers wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, 2147483648 is 2^31 and gives
    // the negative limit. Parsing stops at the first character that doesn't fit, so 0x1F in radix
    // 10 gives the leading 0. Space, tab and newline are skipped in front but a vertical tab
    // isn't. parseFloat gives NaN for 1e999, which is too large for a double, and 0 for 1e-400.
    const struct {
        const char* name;
        std::vector<ScriptValue> args;
        const char* expected;
    } cases[] = {
        {"parseInt", {Text("0x1F")}, "31"},
        {"parseInt", {Text("0x1F"), Real(16)}, "31"},
        {"parseInt", {Text("0x1F"), Real(10)}, "0"},
        {"parseInt", {Text("4294967297")}, "1"},
        {"parseInt", {Text("2147483648")}, "-2147483648"},
        {"parseInt", {Text("-111"), Real(2)}, "-7"},
        {"parseInt", {Text("\v12")}, "NaN"},
        {"parseInt", {Text("12abc")}, "12"},
        {"parseInt", {Text("abc")}, "NaN"},
        {"parseInt", {Text("")}, "NaN"},
        {"parseInt", {Text("5"), Real(1)}, "NaN"},
        {"parseInt", {Text("5"), Real(37)}, "NaN"},
        {"parseInt", {Text(" \t\n12")}, "12"},
        {"parseInt", {}, "NaN"},
        {"parseFloat", {Text("3.5e2xyz")}, "350"},
        {"parseFloat", {Text("1e999")}, "NaN"},
        {"parseFloat", {Text("Infinity")}, "NaN"},
        {"parseFloat", {Text("-0x10")}, "0"},
        {"parseFloat", {Text("\v1.5")}, "NaN"},
        {"parseFloat", {Text(".5e")}, "0.5"},
        {"parseFloat", {Text("nan")}, "NaN"},
        {"parseFloat", {Text("1e-400")}, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Global(c.name, c.args), c.expected)
            << c.name << " " << TextOf(c.args.empty() ? Real(0) : c.args[0]);
}

} // namespace
