// The game's key names and easing curves, run in the shipped game.
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Function/Function_Data_Structures.h"
#include "Run/Run_Main.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "tests/support/PlayHarness.h"

#include "game_code.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// Runs the game's key-name and easing scripts with no instance as self or other, in one harness
// started once for the suite. The easing tests go through a single table of curves: one test pins
// the exact values at both ends, another holds the points between to a second set of equations
// written here in double precision. The remaining cases feed times and durations outside the
// normal range and pin what the scripts then return. Globals and the last error text persist
// between tests, so a test prepares the ones it reads.
class GameScripts : public testing::Test {
  protected:
    static inline PlayHarness* game = nullptr;
    static void SetUpTestSuite() { game = new PlayHarness({}); }
    static void TearDownTestSuite() {
        // Cleared before the harness is deleted, so that the pass ends as a finished game does.
        Run_Running = false;
        delete game;
        game = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(game->Started()); }

    template <typename... Args> static vel::Value Run(vel::ScriptFunction script, const Args&... args) {
        CInstance* none = nullptr;
        return vel::Run(none, none, script, args...);
    }
};

// A value without text becomes a visible placeholder, since building a std::string from a null
// pointer is undefined; a wrong type then shows up as a plain mismatch.
std::string Text(const vel::Value& value) {
    return value.Text() ? value.Text() : "<not a string>";
}

TEST_F(GameScripts, KeyNamesGoBothWays) {
    Run(vel_Script_key_to_string_init);
    CDS_Map* names = DS_GetMap(vel::Global(global::keyboard_key_to_name).Int32());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->Size(), 256);
    struct Name {
        int key;
        const char* name;
    };
    // A code without a name of its own still gets an entry, made from its number: 7 reads "Key7".
    // The digit row is told from the numpad by its prefix, "D0" against "Numpad0".
    for (const Name& n :
         {Name{0, "None"}, Name{65, "A"}, Name{96, "Numpad0"}, Name{112, "F1"}, Name{7, "Key7"},
          Name{13, "Enter"}, Name{191, "Slash"}, Name{256, ""}, Name{48, "D0"}})
        EXPECT_EQ(Text(Run(vel_Script_keyboard_key_name, n.key)), n.name) << n.key;
    struct Key {
        const char* name;
        double key;
    };
    // The way back is looser than the way there: case is ignored, several spellings share a code
    // ("Num0" and "numpad0" are both 96), and "key13" is read by its number although 13 is named
    // "Enter". "/" gives the numpad's 111, not the 191 that is named "Slash". An unknown name
    // gives -1.
    for (const Key& k : {Key{"", 0}, Key{"NONE", 0}, Key{"a", 65}, Key{"Num0", 96}, Key{"numpad0", 96},
                         Key{"0", 48}, Key{"f24", 135}, Key{"key13", 13}, Key{"/", 111}, Key{"?", 191},
                         Key{"Escape", 27}, Key{"nothing", -1}, Key{"\\", 220}, Key{"\"", 222}})
        EXPECT_EQ(Run(vel_Script_keyboard_key_string, k.name).Real(), k.key) << k.name;
}

TEST_F(GameScripts, ThisPackageHasTheJoysticksAndNeitherGesturesNorTheOnScreenKeyboard) {
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_Find("joystick_direction", &id));
    EXPECT_FALSE(BuiltinFunction_Find("gesture_tap_count", &id));
    EXPECT_FALSE(BuiltinFunction_Find("keyboard_virtual_show", &id));
    // This lookup has to come last, as the call below uses the index it leaves in id.
    ASSERT_TRUE(BuiltinFunction_Find("gamepad_get_hardware_mappings", &id));
    vel::Value mappings;
    CallBuiltinByIndex(nullptr, nullptr, &mappings, 0, id, nullptr);
    const std::string text = Text(mappings);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 46);
    // The search starts one character before the closing newline, so it finds the one that ends
    // the line before: in "a\nbc\n" it starts at 3, finds 1 and gives 2, the start of "bc".
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(lastLine, 38), "8f0e1200000000000000504944564944,Acme,");
    EXPECT_EQ(text.substr(text.size() - 2), ",\n");
}

using Curve = vel::ScriptFunction;
struct Named {
    const char* name;
    Curve curve;
};
// The name and the script come from one token, so the text that the tests look up cannot drift
// from the function they run.
#define CURVE(name)                                                                                          \
    Named {                                                                                                  \
#name, vel_Script_##name                                                                             \
    }
// The names steer the tests. A curve added here needs a branch in Reference, and an entry among
// the exceptions if it misses an end by even one bit. "InOut" in a name adds the midpoint check,
// and "Sine" or "Elastic" loosens the tolerance.
const Named kCurves[] = {
    CURVE(EaseLinear),       CURVE(EaseInQuad),     CURVE(EaseOutQuad),     CURVE(EaseInOutQuad),
    CURVE(EaseInCubic),      CURVE(EaseOutCubic),   CURVE(EaseInOutCubic),  CURVE(EaseInQuart),
    CURVE(EaseOutQuart),     CURVE(EaseInOutQuart), CURVE(EaseInQuint),     CURVE(EaseOutQuint),
    CURVE(EaseInOutQuint),   CURVE(EaseInSine),     CURVE(EaseOutSine),     CURVE(EaseInOutSine),
    CURVE(EaseInCirc),       CURVE(EaseOutCirc),    CURVE(EaseInOutCirc),   CURVE(EaseInExpo),
    CURVE(EaseOutExpo),      CURVE(EaseInOutExpo),  CURVE(EaseInElastic),   CURVE(EaseOutElastic),
    CURVE(EaseInOutElastic), CURVE(EaseInBack),     CURVE(EaseOutBack),     CURVE(EaseInOutBack),
    CURVE(EaseInBounce),     CURVE(EaseOutBounce),  CURVE(EaseInOutBounce),
};
#undef CURVE

// The defaults start at 10 and change by 100 over a duration of 4, so a curve runs from 10 to 110
// and its middle is time 2.
double Ease(Curve curve, double t, double b = 10, double c = 100, double d = 4) {
    CInstance* none = nullptr;
    return vel::Run(none, none, curve, t, b, c, d).Real();
}

TEST_F(GameScripts, CurvesMeetTheirEndsExactly) {
    // Time 0 gives the start and the duration's end the start plus the change, but for these.
    const std::map<std::string, std::pair<double, double>> exceptions = {
        {"EaseInExpo", {10.09765625, 110}},
        {"EaseInOutExpo", {10.048828125, 109.951171875}},
        {"EaseOutExpo", {10, 109.90234375}},
        {"EaseOutBack", {10.000000000000021, 110}},
        {"EaseInBack", {10, 109.99999999999997}},
        {"EaseInBounce", {10.000000000000028, 110}},
        {"EaseOutBounce", {10, 109.99999999999997}},
        {"EaseInOutBounce", {10.000000000000014, 109.99999999999999}},
    };
    for (const Named& named : kCurves) {
        // The comparison is exact, hence the exceptions. The exponential ones come from the
        // formula, which never quite reaches 0: EaseInExpo starts at 10 + 100 * 2^-10 =
        // 10.09765625. Those of the Back and Bounce curves are rounding in the last digits.
        const auto found = exceptions.find(named.name);
        const std::pair<double, double> ends =
            found != exceptions.end() ? found->second : std::make_pair(10.0, 110.0);
        EXPECT_EQ(Ease(named.curve, 0), ends.first) << named.name;
        EXPECT_EQ(Ease(named.curve, 4), ends.second) << named.name;
        if (std::string(named.name).find("InOut") != std::string::npos) {
            EXPECT_EQ(Ease(named.curve, 2), 60) << named.name;
        }
    }
    // Time 1 is half of the first half: 50 * 0.5 * 0.5 + 10 = 22.5. Time 3 mirrors it about 60,
    // giving 97.5.
    EXPECT_EQ(Ease(vel_Script_EaseInOutQuad, 1), 22.5);
    EXPECT_EQ(Ease(vel_Script_EaseInOutQuad, 3), 97.5);
    EXPECT_EQ(Ease(vel_Script_EaseOutSine, 1), 48.26834559440613) << "the single-precision sine";
    // These three times fall on the first three arcs of the bounce. At time 1 the fraction is
    // 0.25, so 100 * 7.5625 * 0.0625 + 10 = 57.265625.
    EXPECT_EQ(Ease(vel_Script_EaseOutBounce, 1), 57.265625);
    EXPECT_EQ(Ease(vel_Script_EaseOutBounce, 2), 86.56249999999997);
    EXPECT_EQ(Ease(vel_Script_EaseOutBounce, 3), 107.26562499999997);
}

// The published equations in double precision, to hold every curve to between its ends.
double Reference(const std::string& name, double t, double b, double c, double d) {
    const double pi = M_PI;
    // Four arcs of one parabola, each moved sideways and lifted so that it meets the next. The
    // comma shifts t to the arc's own middle before the square is taken.
    auto bounceOut = [](double t, double b, double c, double d) {
        t /= d;
        if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
        if (t < 2 / 2.75) return t -= 1.5 / 2.75, c * (7.5625 * t * t + .75) + b;
        if (t < 2.5 / 2.75) return t -= 2.25 / 2.75, c * (7.5625 * t * t + .9375) + b;
        return t -= 2.625 / 2.75, c * (7.5625 * t * t + .984375) + b;
    };
    // One body for three curves: kind 0 eases in, 1 eases out and 2 does both. For kind 2 time is
    // counted in half durations, so its end is 2 rather than 1.
    auto elastic = [&](double t, double b, double c, double d, int kind) {
        if (t == 0) return b;
        const double s4 = kind == 2 ? 2 : 1;
        t /= d / s4;
        if (t == s4) return b + c;
        const double p = d * (kind == 2 ? 0.45 : 0.3);
        // Both branches come to a quarter of the period, as asin(1) is pi / 2.
        const double s = c < 0 ? p / 4 : p / (2 * pi) * std::asin(1.0);
        if (kind == 0) return t -= 1, -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * pi) / p)) + b;
        if (kind == 1) return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * pi) / p) + c + b;
        if (t < 1) return t -= 1, -.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * pi) / p)) + b;
        return t -= 1, c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * pi) / p) * .5 + c + b;
    };
    // u runs from 0 to 1 over the whole duration and h from 0 to 2, so h < 1 picks the first half
    // of the in-out curves and h - 2 climbs from -1 to 0 in the second.
    const double u = t / d, h = t / (d / 2);
    const double s = 1.70158;
    if (name == "EaseLinear") return c * u + b;
    if (name == "EaseInQuad") return c * u * u + b;
    if (name == "EaseOutQuad") return -c * u * (u - 2) + b;
    if (name == "EaseInOutQuad") return h < 1 ? c / 2 * h * h + b : -c / 2 * ((h - 1) * (h - 3) - 1) + b;
    if (name == "EaseInCubic") return c * std::pow(u, 3) + b;
    if (name == "EaseOutCubic") return c * (std::pow(u - 1, 3) + 1) + b;
    if (name == "EaseInOutCubic")
        return h < 1 ? c / 2 * std::pow(h, 3) + b : c / 2 * (std::pow(h - 2, 3) + 2) + b;
    if (name == "EaseInQuart") return c * std::pow(u, 4) + b;
    if (name == "EaseOutQuart") return -c * (std::pow(u - 1, 4) - 1) + b;
    if (name == "EaseInOutQuart")
        return h < 1 ? c / 2 * std::pow(h, 4) + b : -c / 2 * (std::pow(h - 2, 4) - 2) + b;
    if (name == "EaseInQuint") return c * std::pow(u, 5) + b;
    if (name == "EaseOutQuint") return c * (std::pow(u - 1, 5) + 1) + b;
    if (name == "EaseInOutQuint")
        return h < 1 ? c / 2 * std::pow(h, 5) + b : c / 2 * (std::pow(h - 2, 5) + 2) + b;
    if (name == "EaseInSine") return -c * std::cos(u * pi / 2) + c + b;
    if (name == "EaseOutSine") return c * std::sin(u * pi / 2) + b;
    if (name == "EaseInOutSine") return -c / 2 * (std::cos(pi * u) - 1) + b;
    if (name == "EaseInCirc") return -c * (std::sqrt(1 - u * u) - 1) + b;
    if (name == "EaseOutCirc") return c * std::sqrt(1 - (u - 1) * (u - 1)) + b;
    if (name == "EaseInOutCirc")
        return h < 1 ? -c / 2 * (std::sqrt(1 - h * h) - 1) + b
                     : c / 2 * (std::sqrt(1 - (h - 2) * (h - 2)) + 1) + b;
    if (name == "EaseInExpo") return c * std::pow(2, 10 * (u - 1)) + b;
    if (name == "EaseOutExpo") return c * (-std::pow(2, -10 * u) + 1) + b;
    if (name == "EaseInOutExpo")
        return h < 1 ? c / 2 * std::pow(2, 10 * (h - 1)) + b : c / 2 * (-std::pow(2, -10 * (h - 1)) + 2) + b;
    if (name == "EaseInElastic") return elastic(t, b, c, d, 0);
    if (name == "EaseOutElastic") return elastic(t, b, c, d, 1);
    if (name == "EaseInOutElastic") return elastic(t, b, c, d, 2);
    // The last factor is negative until u passes s / (s + 1), about 0.63, so the curve first backs
    // away from its start.
    if (name == "EaseInBack") return c * u * u * ((s + 1) * u - s) + b;
    if (name == "EaseOutBack") return c * ((u - 1) * (u - 1) * ((s + 1) * (u - 1) + s) + 1) + b;
    if (name == "EaseInOutBack") {
        const double s2 = s * 1.525;
        return h < 1 ? c / 2 * (h * h * ((s2 + 1) * h - s2)) + b
                     : c / 2 * ((h - 2) * (h - 2) * ((s2 + 1) * (h - 2) + s2) + 2) + b;
    }
    if (name == "EaseOutBounce") return bounceOut(t, b, c, d);
    // Easing in is easing out with time and change turned round. The inner call starts from 0 so
    // that b is added just once.
    if (name == "EaseInBounce") return c - bounceOut(d - t, 0, c, d) + b;
    if (name == "EaseInOutBounce")
        return t < d / 2 ? (c - bounceOut(d - t * 2, 0, c, d)) * .5 + b
                         : bounceOut(t * 2 - d, 0, c, d) * .5 + c * .5 + b;
    // A curve without a branch fails the test instead of being compared with a made-up value
    // unnoticed.
    ADD_FAILURE() << "no reference for " << name;
    return 0;
}

TEST_F(GameScripts, CurvesFollowThePublishedEquations) {
    struct Span {
        double b, c, d;
    };
    // Besides the plain case, one span starts below zero and ends at 0, and one has a negative
    // change over a fractional duration.
    for (const Span& span : {Span{10, 100, 4}, Span{-24, 24, 90}, Span{5, -40, 1.5}}) {
        for (const Named& named : kCurves) {
            const std::string name = named.name;
            // Single-precision sine and arcsine; the exponential ends are the library's own.
            const bool single =
                name.find("Sine") != std::string::npos || name.find("Elastic") != std::string::npos;
            // The allowance grows with the size of the change: for 100 it is 1e-4 or 1e-10. A
            // change of -40 needs the absolute value, or no difference would pass.
            const double tolerance = (single ? 1e-6 : 1e-12) * std::fabs(span.c);
            // Both ends are left out, as they have their own test; i = 20 lands on the midpoint,
            // where the in-out curves switch halves.
            for (int i = 1; i < 40; ++i) {
                const double t = span.d * i / 40;
                EXPECT_NEAR(Ease(named.curve, t, span.b, span.c, span.d),
                            Reference(name, t, span.b, span.c, span.d), tolerance)
                    << name << " at " << t << " over " << span.d;
            }
        }
    }
}

TEST_F(GameScripts, TheBobbingOffsetMirrorsAndNothingIsClamped) {
    struct Case {
        double t, expected;
    };
    // The curve rests on a cosine, so a time and its negative agree. Past the duration it turns
    // back instead of stopping: 91 of 90 already lies a little under 0, which rounding down makes
    // a whole -1.
    for (const Case& c : {Case{0, -24}, Case{45, -12}, Case{-45, -12}, Case{90, 0}, Case{-90, 0},
                          Case{91, -0.007310075770849522}, Case{-91, -0.007310075770849522}})
        EXPECT_EQ(Ease(vel_Script_EaseInOutSine, c.t, -24, 24, 90), c.expected) << c.t;
    EXPECT_EQ(std::floor(Ease(vel_Script_EaseInOutSine, 91, -24, 24, 90)), -1);

    // Emptied so that the message found below can only come from the next call.
    ErrorLast.clear();
    // Time 8 of 4 asks for the root of 1 - 4. The error is reported, the root counts as 0 and the
    // script goes on: -100 * (0 - 1) + 10 = 110.
    EXPECT_EQ(Ease(vel_Script_EaseInCirc, 8), 110);
    EXPECT_NE(ErrorLast.find("\nCannot apply sqrt to negative number.\n"), std::string::npos) << ErrorLast;
    EXPECT_EQ(Ease(vel_Script_EaseOutCirc, -1), 10);
    EXPECT_EQ(Ease(vel_Script_EaseInOutCirc, 10), 60) << "the root reads 0";
    // A duration of 0 is not caught in the linear curve, which gives infinity, or NaN for 0 / 0.
    // The cubic and exponential curves below still return one of their ends.
    EXPECT_TRUE(std::isinf(Ease(vel_Script_EaseLinear, 1, 10, 100, 0)));
    EXPECT_TRUE(std::isnan(Ease(vel_Script_EaseLinear, 0, 10, 100, 0)));
    EXPECT_EQ(Ease(vel_Script_EaseInCubic, 1, 10, 100, 0), 10);
    EXPECT_EQ(Ease(vel_Script_EaseInExpo, 1, 10, 100, 0), 110);
    EXPECT_EQ(Ease(vel_Script_EaseOutExpo, 1, 10, 100, 0), 10);
    // A negative change takes the other phase of the elastic curves.
    EXPECT_NEAR(Ease(vel_Script_EaseInElastic, 1, 10, -100, 4), 10.5524, 1e-4);
    EXPECT_NEAR(Ease(vel_Script_EaseInElastic, 3, 10, -100, 4), 1.1612, 1e-4);
    // So small a time counts as 0 and gives the start itself; the formula alone would give about
    // 9.95.
    EXPECT_EQ(Ease(vel_Script_EaseInElastic, 1e-11), 10);
    EXPECT_EQ(Ease(vel_Script_EaseOutElastic, 2, 10, 0, 4), 10);

    // The caller's values stay as they were, also where a curve assigns to its time.
    vel::Value t = 2, b = 10, c = 100, d = 4;
    CInstance* none = nullptr;
    // The arguments are named values because the script changes its own time: 2 / 4 would leave
    // 0.5 in t if it wrote through to the caller.
    vel::Run(none, none, vel_Script_EaseInQuad, t, b, c, d);
    EXPECT_EQ(t.Real(), 2);
    EXPECT_EQ(d.Real(), 4);
}

} // namespace
