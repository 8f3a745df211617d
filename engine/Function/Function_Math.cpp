/*
 * Implements the script-side mathematics, that is random draws, rounding, logarithms,
 * trigonometry, picking among arguments and plane or space geometry, and registers it together
 * with type, array and string functions defined elsewhere. Each built-in reads its arguments as
 * numbers, computes and writes to result. Much of the trigonometry and geometry is computed in
 * double but narrowed to float, and tiny remainders are snapped to zero. Some functions are also
 * offered as plain C++ entries that share helpers with the built-ins. The random functions share
 * one generator, so each draw affects those after it, and comparisons share one epsilon.
 */
#include "Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Value/Value_Compare.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Math_Builtins.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Random.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"

namespace {

// CosSnap applies the same limit to a double.
constexpr float SnapLimit = 1e-5f;

// Trigonometric results that small are rounding noise of the single-precision pi.
float Snap(double value) {
    // The value is narrowed first and tested afterwards, so callers get single precision. A
    // negative zero also comes out as plain zero, while NaN fails the comparison and passes
    // through.
    float single = static_cast<float>(value);
    return std::fabs(single) < SnapLimit ? 0.0f : single;
}

// DegToRad uses the same constant, so converting there and back cancels it out, apart from
// rounding.
double RadiansToDegrees(double radians) {
    return radians * 180.0 / kPiSingle;
}

// Bounds are held within this, so that a count (even the span of irandom_range) never overflows; no
// script draws from such a range.
constexpr int64_t RandomCountLimit = int64_t(1) << 61;

// Between 0 and count - 1 (count above 0) or count + 1 and 0 (count below 0); count is never 0.
int64_t RandomCount(int64_t count) {
    // Two draws are used up per call, low half first; swapping them would change the results for a
    // given seed. The mask on the high half clears the sign bit, so drawn is not negative and
    // neither is the remainder. The sign is put back at the end: with count -4 and drawn 10, 10 %
    // 4 = 2 gives -2, in the range -3 to 0.
    const uint64_t low = Random_Next();
    const uint64_t high = Random_Next() & 0x7FFFFFFFu;
    const int64_t drawn = static_cast<int64_t>((high << 32) | low);
    const int64_t sign = count < 0 ? -1 : 1;
    return (drawn % (sign * count)) * sign;
}

int64_t ClampRandomBound(int64_t n) {
    return std::clamp(n, -RandomCountLimit, RandomCountLimit);
}

// The bound itself can be drawn, hence the step away from zero: 5 gives count 6 and results 0 to
// 5, -5 gives count -6 and results -5 to 0. For 0 the count is 1 and the result is 0. Clamping
// comes first so that this step cannot overflow.
int64_t IRandomOf(int64_t n) {
    n = ClampRandomBound(n);
    return RandomCount(n >= 0 ? n + 1 : n - 1);
}

// The float parameter is the point of this helper: passing a double narrows it to single precision
// before it is stored as a real.
void SetFloat(ScriptValue* result, float value) {
    ValueSetReal(result, value);
}

// Picks the argument with the smallest (or largest) number; ties keep the earlier one.
template <typename ArgumentAt>
void PickExtreme(ScriptValue* result, int32_t argc, ArgumentAt argumentAt, bool smallest) {
    // With no arguments there is nothing to copy, so the result is the number 0.
    if (argc <= 0) {
        ValueSetReal(result, 0);
        return;
    }
    int32_t chosen = 0;
    double best = ArgReal(argumentAt(0), 0);
    for (int32_t i = 1; i < argc; ++i) {
        const double x = ArgReal(argumentAt(i), 0);
        // Strict comparisons make ties keep the earlier argument. A NaN further along is never
        // chosen because both comparisons fail, but a NaN in first place stays to the end for the
        // same reason.
        if (smallest ? best > x : best < x) {
            best = x;
            chosen = i;
        }
    }
    // The chosen argument itself is assigned, not the number it was read as, so the numbers serve
    // only for comparing.
    ValueAssign(result, argumentAt(chosen));
}

template <typename ArgumentAt> void ChooseOne(ScriptValue* result, int32_t argc, ArgumentAt argumentAt) {
    if (argc <= 0) {
        ValueSetReal(result, 0);
        return;
    }
    // The draw is narrowed to float, which can round a value just below argc up to argc. The min
    // on the next line keeps the index on the last argument in that case.
    const float drawn = std::floor(static_cast<float>(Random_Int(argc)));
    const int32_t k = std::min(static_cast<int32_t>(drawn), argc - 1);
    ValueAssign(result, argumentAt(k));
}

std::vector<double> Numbers(ScriptValue* args, int32_t argc) {
    // A negative argc would turn into a huge size when cast to size_t, so it is raised to 0 first.
    std::vector<double> numbers(static_cast<size_t>(std::max(argc, 0)));
    for (int32_t i = 0; i < argc; ++i)
        numbers[static_cast<size_t>(i)] = ArgReal(args, i);
    return numbers;
}

// Rounds half to even, as the processor's default conversion does.
double RoundHalfEven(double x) {
    // The test is written in the positive and then negated so that NaN fails it too. The upper
    // bound is exclusive because 2^63 does not fit int64_t. Everything outside gives -2^63, since
    // llrint has no defined value there. Inside the range, 2.5 becomes 2 and 3.5 becomes 4.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return -9223372036854775808.0;
    return static_cast<double>(std::llrint(x));
}

// sqrt, arcsin and their kin report a bad argument and give 0.
void ReportDomain(ScriptValue* result, const char* message) {
    ReportScriptError(message, false);
    ValueSetReal(result, 0);
}

// NaN is not counted as outside, since both comparisons are false for it; it goes on to the
// inverse function and comes out as NaN.
bool OutsideUnit(float x) {
    return x < -1.0f || x > 1.0f;
}

float LengthDirSnap(double product) {
    const float v = static_cast<float>(product);
    // Truncation goes towards zero, so only a value slightly past a whole number is pulled back:
    // 3.00005 becomes 3, while 2.99995 truncates to 2 and is kept as it is.
    const float whole = std::trunc(v);
    // + 0 turns a negative zero into zero.
    return std::fabs(v - whole) < 1e-4f ? whole + 0.0f : v;
}

} // namespace

// --- direct entries -----------------------------------------------------------------------------------

double Random(double x) {
    return Random_Real(1.0) * x;
}

// The step is made in double because n + 1 would overflow int32_t at its largest value. As in
// IRandomOf, n itself can be drawn.
int64_t IRandom(int32_t n) {
    const double count = double(n) + (n >= 0 ? 1.0 : -1.0);
    return RandomCount(static_cast<int64_t>(count));
}

// Angles run counterclockwise as seen on a screen whose y grows downwards: right is 0, up is 90
// and down is 270. Vertical lines are answered directly, and two equal points give 0.
float PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    const float angle = static_cast<float>(std::atan2(double(dy), double(dx))) * 180.0f / float(kPiSingle);
    // atan2 counts the other way round on such a screen, so the angle is negated and brought into
    // 0 to 360. From (0, 0) to (1, 1) it is 45, giving 315; to (1, -1) it is -45, giving 45.
    return angle > 0.0f ? 360.0f - angle : -angle;
}

double Abs(double x) {
    return std::fabs(x);
}

double Sign(double x) {
    if (x > 0) return 1;
    return x == 0 ? 0 : -1;
}

// Unlike F_Cos this stays in double throughout and only flattens results near zero.
double CosSnap(double x) {
    const double value = std::cos(x);
    return std::fabs(value) < double(SnapLimit) ? 0.0 : value;
}

double DegToRad(double x) {
    return x * kPiSingle / 180.0;
}

float FloorF(float x) {
    return std::floor(x);
}

// The direct entries get an array of pointers, the built-ins an array of values. The lambda hides
// that difference, so both go through PickExtreme.
void Value_Min(ScriptValue* result, int32_t argc, ScriptValue** args) {
    PickExtreme(
        result, argc, [args](int32_t i) { return args[i]; }, true);
}

void Value_Max(ScriptValue* result, int32_t argc, ScriptValue** args) {
    PickExtreme(
        result, argc, [args](int32_t i) { return args[i]; }, false);
}

void Value_Choose(ScriptValue* result, int32_t argc, ScriptValue** args) {
    ChooseOne(result, argc, [args](int32_t i) { return args[i]; });
}

// --- random -------------------------------------------------------------------------------------------

VEL_BUILTIN(F_Random) {
    ValueSetReal(result, Random(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_RandomRange) {
    const double a = GivenReal(args, argc, 0), b = GivenReal(args, argc, 1);
    // The bounds may come in either order; sorting them keeps the span from being negative.
    const double low = std::min(a, b), high = std::max(a, b);
    ValueSetReal(result, low + Random_Real(1.0) * (high - low));
}

VEL_BUILTIN(F_IRandom) {
    ValueSetReal(result, double(IRandomOf(GivenInt64(args, argc, 0))));
}

VEL_BUILTIN(F_IRandomRange) {
    const int64_t a = ClampRandomBound(GivenInt64(args, argc, 0));
    const int64_t b = ClampRandomBound(GivenInt64(args, argc, 1));
    const int64_t low = std::min(a, b);
    // Both ends can be drawn: for 3 and 7 the count is 5, a draw gives 0 to 4, and adding the low
    // bound gives 3 to 7. Equal bounds give count 1 and therefore that bound, so the count handed
    // over is never 0.
    ValueSetReal(result, double(low + RandomCount(std::max(a, b) - low + 1)));
}

VEL_BUILTIN(F_RandomSetSeed) {
    Random_SetSeed(GivenUInt32(args, argc, 0));
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_RandomGetSeed) {
    ValueSetReal(result, double(Random_GetSeed()));
}

VEL_BUILTIN(F_Randomize) {
    // The 64-bit stamp is folded into 32 bits: the halves are added, then combined by XOR with the
    // low half whose 16-bit parts are swapped. A stamp of 0x0000000112345678 gives 0x12345679 ^
    // 0x56781234 = 0x444C444D. What TestSwitches_ClockSeed returns is both set and given back, so
    // a script can store it and replay the run with random_set_seed.
    const uint64_t stamp = uint64_t(Timing_Time()) + uint64_t(Timing_StartCount());
    const uint32_t low = uint32_t(stamp), high = uint32_t(stamp >> 32);
    const uint32_t seed = TestSwitches_ClockSeed((high + low) ^ ((low >> 16) | (low << 16)));
    Random_SetSeed(seed);
    ValueSetReal(result, double(seed));
}

VEL_BUILTIN(F_RandomUseOldVersion) {
    // Any number above 0 turns the old version on; 0 and negative numbers turn it off.
    Random_UseOldVersion(GivenInt32(args, argc, 0) > 0);
    ValueSetReal(result, 0);
}

// --- numbers ------------------------------------------------------------------------------------------

VEL_BUILTIN(F_Abs) {
    ValueSetReal(result, Abs(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Round) {
    ValueSetReal(result, RoundHalfEven(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Floor) {
    ValueSetReal(result, std::floor(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Ceil) {
    ValueSetReal(result, std::ceil(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Sign) {
    ValueSetReal(result, Sign(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Frac) {
    const double x = GivenReal(args, argc, 0);
    // Truncation keeps the sign, so the parts add up to x again: -1.25 gives -0.25, where floor
    // would have given 0.75.
    ValueSetReal(result, x - std::trunc(x));
}

VEL_BUILTIN(F_Sqrt) {
    const double x = GivenReal(args, argc, 0);
    // Only numbers below zero are reported. Zero passes, and so does NaN, which stays NaN.
    if (x < 0) return ReportDomain(result, "Cannot apply sqrt to negative number.");
    ValueSetReal(result, std::sqrt(x));
}

VEL_BUILTIN(F_Sqr) {
    const double x = GivenReal(args, argc, 0);
    ValueSetReal(result, x * x);
}

VEL_BUILTIN(F_Exp) {
    ValueSetReal(result, std::exp(GivenReal(args, argc, 0)));
}

// Nothing is reported outside the domain: 0 gives minus infinity and a negative number gives NaN.
// The other logarithms here follow the same rule.
VEL_BUILTIN(F_Ln) {
    ValueSetReal(result, std::log(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Log10) {
    ValueSetReal(result, std::log10(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Log2) {
    // As a quotient of two rounded logarithms, this may differ in the last digits from std::log2.
    ValueSetReal(result, std::log(GivenReal(args, argc, 0)) / std::log(2.0));
}

VEL_BUILTIN(F_LogN) {
    // The base comes first and the number second: logn(2, 8) is ln 8 / ln 2, about 3.
    ValueSetReal(result, std::log(GivenReal(args, argc, 1)) / std::log(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Power) {
    ValueSetReal(result, std::pow(GivenReal(args, argc, 0), GivenReal(args, argc, 1)));
}

// The argument is read as float, the sine is computed in double, and Snap narrows it again. The
// other trigonometric built-ins follow the same path.
VEL_BUILTIN(F_Sin) {
    SetFloat(result, Snap(std::sin(double(GivenFloat(args, argc, 0)))));
}

VEL_BUILTIN(F_Cos) {
    SetFloat(result, Snap(std::cos(double(GivenFloat(args, argc, 0)))));
}

VEL_BUILTIN(F_Tan) {
    SetFloat(result, Snap(std::tan(double(GivenFloat(args, argc, 0)))));
}

VEL_BUILTIN(F_ArcTan) {
    SetFloat(result, Snap(std::atan(double(GivenFloat(args, argc, 0)))));
}

// The degrees become radians in single precision before the sine is taken. For 180 this leaves a
// tiny remainder instead of zero, which Snap removes.
VEL_BUILTIN(F_DSin) {
    SetFloat(result, Snap(std::sin(double(DegreesToRadiansSingle(GivenFloat(args, argc, 0))))));
}

VEL_BUILTIN(F_DCos) {
    SetFloat(result, Snap(std::cos(double(DegreesToRadiansSingle(GivenFloat(args, argc, 0))))));
}

VEL_BUILTIN(F_DTan) {
    SetFloat(result, Snap(std::tan(double(DegreesToRadiansSingle(GivenFloat(args, argc, 0))))));
}

VEL_BUILTIN(F_DArcTan) {
    // Snap comes after the conversion, so its limit applies to degrees here and to radians in
    // F_ArcTan.
    SetFloat(result, Snap(RadiansToDegrees(std::atan(double(GivenFloat(args, argc, 0))))));
}

VEL_BUILTIN(F_ArcSin) {
    const float x = GivenFloat(args, argc, 0);
    if (OutsideUnit(x)) return ReportDomain(result, "Error in function arcsin().");
    SetFloat(result, Snap(std::asin(double(x))));
}

VEL_BUILTIN(F_ArcCos) {
    const float x = GivenFloat(args, argc, 0);
    if (OutsideUnit(x)) return ReportDomain(result, "Error in function arccos().");
    SetFloat(result, Snap(std::acos(double(x))));
}

VEL_BUILTIN(F_DArcSin) {
    const float x = GivenFloat(args, argc, 0);
    if (OutsideUnit(x)) return ReportDomain(result, "Error in function arcsin().");
    SetFloat(result, Snap(RadiansToDegrees(std::asin(double(x)))));
}

VEL_BUILTIN(F_DArcCos) {
    const float x = GivenFloat(args, argc, 0);
    if (OutsideUnit(x)) return ReportDomain(result, "Error in function arccos().");
    SetFloat(result, Snap(RadiansToDegrees(std::acos(double(x)))));
}

VEL_BUILTIN(F_ArcTan2) {
    // The y argument comes first, as in std::atan2, so that the signs of both select the quadrant.
    const double y = GivenFloat(args, argc, 0), x = GivenFloat(args, argc, 1);
    SetFloat(result, Snap(std::atan2(y, x)));
}

VEL_BUILTIN(F_DArcTan2) {
    const double y = GivenFloat(args, argc, 0), x = GivenFloat(args, argc, 1);
    SetFloat(result, Snap(RadiansToDegrees(std::atan2(y, x))));
}

VEL_BUILTIN(F_DegToRad) {
    ValueSetReal(result, DegToRad(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_RadToDeg) {
    ValueSetReal(result, RadiansToDegrees(GivenReal(args, argc, 0)));
}

VEL_BUILTIN(F_Min) {
    PickExtreme(
        result, argc, [args](int32_t i) { return &args[i]; }, true);
}

VEL_BUILTIN(F_Max) {
    PickExtreme(
        result, argc, [args](int32_t i) { return &args[i]; }, false);
}

VEL_BUILTIN(F_Mean) {
    if (argc <= 0) return ValueSetReal(result, 0);
    double sum = 0;
    // The arguments are summed as doubles, and argc was found to be positive above, so the
    // division is defined.
    for (double x : Numbers(args, argc))
        sum += x;
    ValueSetReal(result, sum / argc);
}

VEL_BUILTIN(F_Median) {
    if (argc <= 0) return ValueSetReal(result, 0);
    std::vector<double> numbers = Numbers(args, argc);
    // A total order: a text that reads as NaN sorts last instead of breaking the sort.
    std::sort(numbers.begin(), numbers.end(),
              [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    // For an even count the upper of the two middle numbers is taken, with no averaging: 1, 2, 3,
    // 4 gives index 2 and so 3.
    ValueSetReal(result, numbers[static_cast<size_t>(argc / 2)]);
}

VEL_BUILTIN(F_Choose) {
    ChooseOne(result, argc, [args](int32_t i) { return &args[i]; });
}

VEL_BUILTIN(F_Clamp) {
    const double value = GivenReal(args, argc, 0), low = GivenReal(args, argc, 1),
                 high = GivenReal(args, argc, 2);
    // The low bound is applied first and the high bound last, so the high bound wins when they are
    // reversed: value 5 with bounds 10 and 3 is raised to 10 and then cut to 3.
    const double m = std::max(value, low);
    ValueSetReal(result, m > high ? high : m);
}

VEL_BUILTIN(F_Lerp) {
    const double a = GivenReal(args, argc, 0), b = GivenReal(args, argc, 1), t = GivenReal(args, argc, 2);
    // t is not limited to 0 to 1, so values outside extrapolate: from 10 to 20 with t = 1.5 gives
    // 25.
    ValueSetReal(result, (b - a) * t + a);
}

// --- geometry -----------------------------------------------------------------------------------------

VEL_BUILTIN(F_PointDistance) {
    const double dx = double(GivenFloat(args, argc, 2)) - GivenFloat(args, argc, 0);
    const double dy = double(GivenFloat(args, argc, 3)) - GivenFloat(args, argc, 1);
    // The sum of squares is narrowed to float before the root and the root once more after it.
    // Dropping either step would change the last digits of the results. Offsets of 3 and 4 give
    // exactly 5.
    SetFloat(result, static_cast<float>(std::sqrt(double(static_cast<float>(dx * dx + dy * dy)))));
}

VEL_BUILTIN(F_PointDistance3D) {
    const double dx = double(GivenFloat(args, argc, 3)) - GivenFloat(args, argc, 0);
    const double dy = double(GivenFloat(args, argc, 4)) - GivenFloat(args, argc, 1);
    const double dz = double(GivenFloat(args, argc, 5)) - GivenFloat(args, argc, 2);
    SetFloat(result, static_cast<float>(std::sqrt(double(static_cast<float>(dx * dx + dy * dy + dz * dz)))));
}

VEL_BUILTIN(F_PointDirection) {
    SetFloat(result, PointDirection(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                    GivenFloat(args, argc, 2), GivenFloat(args, argc, 3)));
}

VEL_BUILTIN(F_LengthDirX) {
    const float length = GivenFloat(args, argc, 0);
    const float radians = DegreesToRadiansSingle(GivenFloat(args, argc, 1));
    // For length 10 and direction 90 the cosine leaves a tiny remainder, which LengthDirSnap turns
    // into a plain 0.
    SetFloat(result, LengthDirSnap(double(length) * std::cos(double(radians))));
}

VEL_BUILTIN(F_LengthDirY) {
    const float length = GivenFloat(args, argc, 0);
    const float radians = DegreesToRadiansSingle(GivenFloat(args, argc, 1));
    // The sign is reversed because y grows downwards, in step with PointDirection: length 10 in
    // direction 90 gives -10, which is up.
    SetFloat(result, LengthDirSnap(-(double(length) * std::sin(double(radians)))));
}

VEL_BUILTIN(F_DotProduct) {
    ValueSetReal(result, GivenReal(args, argc, 0) * GivenReal(args, argc, 2) +
                             GivenReal(args, argc, 1) * GivenReal(args, argc, 3));
}

VEL_BUILTIN(F_DotProduct3D) {
    ValueSetReal(result, GivenReal(args, argc, 0) * GivenReal(args, argc, 3) +
                             GivenReal(args, argc, 1) * GivenReal(args, argc, 4) +
                             GivenReal(args, argc, 2) * GivenReal(args, argc, 5));
}

namespace {
// The dot product of two vectors of `dimensions` floats over the product of their lengths, each
// length narrowed to float.
double NormalisedDot(ScriptValue* args, int32_t argc, int32_t dimensions) {
    double dot = 0, lengthA = 0, lengthB = 0;
    for (int32_t i = 0; i < dimensions; ++i) {
        // The first vector fills the first arguments and the second follows directly, so with 3
        // dimensions argument 0 pairs with argument 3.
        const double a = GivenFloat(args, argc, i), b = GivenFloat(args, argc, i + dimensions);
        dot += a * b;
        lengthA += a * a;
        lengthB += b * b;
    }
    const float a = static_cast<float>(std::sqrt(lengthA)), b = static_cast<float>(std::sqrt(lengthB));
    // A vector of length 0 leads to 0 / 0, which is NaN.
    return dot / (double(a) * double(b));
}
} // namespace

VEL_BUILTIN(F_DotProductNormalised) {
    ValueSetReal(result, NormalisedDot(args, argc, 2));
}

VEL_BUILTIN(F_DotProduct3DNormalised) {
    ValueSetReal(result, NormalisedDot(args, argc, 3));
}

VEL_BUILTIN(F_MathSetEpsilon) {
    const double x = GivenReal(args, argc, 0);
    // Values outside 0 to 1, with 1 itself excluded, are ignored and the old epsilon stays. 0 is
    // replaced by 1e-11, so the tolerance never becomes exactly zero through this function. The
    // setting is global and lasts until it is set again.
    if (x >= 0 && x < 1) ComparisonEpsilon = x == 0 ? 1e-11 : x;
}

VEL_BUILTIN(F_MathGetEpsilon) {
    ValueSetReal(result, ComparisonEpsilon);
}

VEL_BUILTIN(F_AngleDifference) {
    const float a = GivenFloat(args, argc, 0), b = GivenFloat(args, argc, 1);
    // The result lies from -180 up to but not including 180. The inner fmod brings the difference
    // within one turn, so adding 540 always makes it positive, and the outer one then yields 0 to
    // 360. For 10 and 350: -340 + 540 = 200, less 180 is 20. Opposite directions give -180.
    SetFloat(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// --- registration -------------------------------------------------------------------------------------

namespace {

// The whole family in registration order; a function's id follows from its place here.
const BuiltinRow MathBuiltins[] = {
    {"is_real", F_IsReal, 1, 0},
    {"is_string", F_IsString, 1, 0},
    {"is_array", F_IsArray, 1, 0},
    {"is_ptr", F_IsPtr, 1, 0},
    {"is_vec3", F_IsVec3, 1, 0},
    {"is_undefined", F_IsUndefined, 1, 0},
    {"is_int32", F_IsInt32, 1, 0},
    {"is_vec4", F_IsVec4, 1, 0},
    {"is_matrix", F_IsMatrix, 1, 0},
    {"is_int64", F_IsInt64, 1, 0},
    {"is_bool", F_IsBool, 1, 0},
    {"typeof", F_TypeOf, 1, 0},
    {"array_length_1d", F_ArrayLength1D, 1, 0},
    {"array_length_2d", F_ArrayLength2D, 2, 0},
    {"array_height_2d", F_ArrayHeight2D, 1, 0},
    {"array_get", F_ArrayGet, 2, 0},
    {"array_get_2D", F_ArrayGet2D, 2, 0},
    {"array_set", F_ArraySet, 3, 0},
    {"array_set_pre", F_ArraySetPre, 3, 0},
    {"array_set_post", F_ArraySetPost, 3, 0},
    {"array_set_2D", F_ArraySet2D, 3, 0},
    {"array_set_2D_pre", F_ArraySet2DPre, 3, 0},
    {"array_set_2D_post", F_ArraySet2DPost, 3, 0},
    {"array_equals", F_ArrayEquals, 2, 0},
    {"array_create", F_ArrayCreate, -1, 0},
    {"array_copy", F_ArrayCopy, 5, 0},
    {"random", F_Random, 1, 0},
    {"random_range", F_RandomRange, 2, 0},
    {"irandom", F_IRandom, 1, 0},
    {"irandom_range", F_IRandomRange, 2, 0},
    {"random_set_seed", F_RandomSetSeed, 1, 0},
    {"random_get_seed", F_RandomGetSeed, 0, 0},
    {"randomize", F_Randomize, 0, 0},
    {"randomise", F_Randomize, 0, 0},
    {"random_use_old_version", F_RandomUseOldVersion, 1, 0},
    {"abs", F_Abs, 1, 0},
    {"round", F_Round, 1, 0},
    {"floor", F_Floor, 1, 0},
    {"ceil", F_Ceil, 1, 0},
    {"sign", F_Sign, 1, 0},
    {"frac", F_Frac, 1, 0},
    {"sqrt", F_Sqrt, 1, 0},
    {"sqr", F_Sqr, 1, 0},
    {"exp", F_Exp, 1, 0},
    {"ln", F_Ln, 1, 0},
    {"log10", F_Log10, 1, 0},
    {"log2", F_Log2, 1, 0},
    {"logn", F_LogN, 2, 0},
    {"power", F_Power, 2, 0},
    {"sin", F_Sin, 1, 0},
    {"cos", F_Cos, 1, 0},
    {"tan", F_Tan, 1, 0},
    {"arctan", F_ArcTan, 1, 0},
    {"dsin", F_DSin, 1, 0},
    {"dcos", F_DCos, 1, 0},
    {"dtan", F_DTan, 1, 0},
    {"darctan", F_DArcTan, 1, 0},
    {"arcsin", F_ArcSin, 1, 0},
    {"arccos", F_ArcCos, 1, 0},
    {"darcsin", F_DArcSin, 1, 0},
    {"darccos", F_DArcCos, 1, 0},
    {"arctan2", F_ArcTan2, 2, 0},
    {"darctan2", F_DArcTan2, 2, 0},
    {"degtorad", F_DegToRad, 1, 0},
    {"radtodeg", F_RadToDeg, 1, 0},
    {"min", F_Min, -1, 0},
    {"max", F_Max, -1, 0},
    {"min3", F_Min, 3, 0},
    {"max3", F_Max, 3, 0},
    {"mean", F_Mean, -1, 0},
    {"median", F_Median, -1, 0},
    {"choose", F_Choose, -1, 0},
    {"clamp", F_Clamp, 3, 1},
    {"lerp", F_Lerp, 3, 1},
    {"real", F_Real, 1, 0},
    {"bool", F_Bool, 1, 0},
    {"string", F_String, 1, 0},
    {"int64", F_Int64, 1, 0},
    {"ptr", F_Ptr, 1, 0},
    {"string_format", F_StringFormat, 3, 0},
    {"chr", F_Chr, 1, 0},
    {"ansi_char", F_AnsiChar, 1, 0},
    {"ord", F_Ord, 1, 0},
    {"string_length", F_StringLength, 1, 0},
    {"string_byte_length", F_StringByteLength, 1, 0},
    {"string_pos", F_StringPos, 2, 0},
    {"string_char_at", F_StringCharAt, 2, 0},
    {"string_ord_at", F_StringOrdAt, 2, 0},
    {"string_byte_at", F_StringByteAt, 2, 0},
    {"string_set_byte_at", F_StringSetByteAt, 3, 0},
    {"string_copy", F_StringCopy, 3, 0},
    {"string_delete", F_StringDelete, 3, 0},
    {"string_insert", F_StringInsert, 3, 0},
    {"string_lower", F_StringLower, 1, 0},
    {"string_upper", F_StringUpper, 1, 0},
    {"string_repeat", F_StringRepeat, 2, 0},
    {"string_letters", F_StringLetters, 1, 0},
    {"string_digits", F_StringDigits, 1, 0},
    {"string_lettersdigits", F_StringLettersDigits, 1, 0},
    {"string_replace", F_StringReplace, 3, 0},
    {"string_replace_all", F_StringReplaceAll, 3, 0},
    {"string_count", F_StringCount, 2, 0},
    {"string_hash_to_newline", F_StringHashToNewline, 1, 0},
    {"point_distance", F_PointDistance, 4, 0},
    {"point_distance_3d", F_PointDistance3D, 6, 0},
    {"point_direction", F_PointDirection, 4, 0},
    {"lengthdir_x", F_LengthDirX, 2, 0},
    {"lengthdir_y", F_LengthDirY, 2, 0},
    {"dot_product", F_DotProduct, 4, 0},
    {"dot_product_3d", F_DotProduct3D, 6, 0},
    {"dot_product_normalised", F_DotProductNormalised, 4, 0},
    {"dot_product_normalized", F_DotProductNormalised, 4, 0},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, 0},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6, 0},
    {"math_set_epsilon", F_MathSetEpsilon, 1, 0},
    {"math_get_epsilon", F_MathGetEpsilon, 0, 0},
    {"angle_difference", F_AngleDifference, 1, 0},
};

} // namespace

// Since ids follow from position, a row inserted or moved in the table shifts the ids of the rows
// behind it. Spellings such as randomise and randomize share a function but take up a row, and so
// an id, each.
void Function_Math_Init() {
    BuiltinRows_Add(MathBuiltins);
}
