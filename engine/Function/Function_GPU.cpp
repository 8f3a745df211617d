// The gpu_ built-ins of version-2 packages: single entries of the GPU state cache, the cache's stack and
// the cache as a ds_map. They write the cache only; it reaches the device at the next batch flush.
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_D3D.h"
#include "Graphics/Graphics_Colour.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Releases whatever the result held before overwriting it, since a plain store would lose that
// value. The setters call it first, so they answer -1 on every way out, whether or not the state
// was changed.
void SetMinusOne(ScriptValue* result) {
    ValueRelease(result);
    ValueSetReal(result, -1);
}

// ---- arguments given one by one or as one array ----

// The values of a call that takes `count` arguments or one array of them (at least `count` values when
// `atLeast`); false after the report that fits.
bool SpreadArguments(ScriptValue* args, int32_t argc, int32_t count, bool atLeast, const char* countMessage,
                     const char* arrayMessage, double* out) {
    // Separate arguments and one array end up in the same out buffer, so the callers need not know
    // which form the script used. The buffer must have room for count values.
    if (argc == count) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = ValueToReal(&args[i]);
        return true;
    }
    if (argc != 1) {
        ReportScriptError(countMessage, false);
        return false;
    }
    // An argument that is not an array becomes null here and leaves row null as well, so the
    // single test below covers a wrong kind, an empty array and a wrong length.
    const ArrayRecord* array = ValueKind(&args[0]) == VALUE_ARRAY ? args[0].arr : nullptr;
    // Only the first row is read; further rows of a two-dimensional array are ignored.
    const ArrayRow* row = array && array->rowCount >= 1 && array->rows ? &array->rows[0] : nullptr;
    // With atLeast a longer array is accepted and its extra values are ignored; otherwise the
    // length must match exactly. A three-value array therefore works for a pair only where the
    // caller allows it.
    if (!row || !row->values || (atLeast ? row->length < count : row->length != count)) {
        ReportScriptError(arrayMessage, false);
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = ValueToReal(&row->values[i]);
    return true;
}

// ---- render-state setters of one value ----

enum class GivenAs { Integer, Boolean };

// Each combination of state, conversion and message becomes a function of its own with the
// signature the built-in table expects. A simple setter therefore needs only a message and a table
// row, not a new body.
template <uint32_t State, GivenAs How, const char* Message>
void SetRenderStateBuiltin(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetMinusOne(result);
    if (argc != 1) {
        ReportScriptError(Message, false);
        return;
    }
    // Boolean reduces the argument to 0 or 1, while Integer stores the number as it is, so a 2
    // stays 2 in the cache.
    const uint32_t value = How == GivenAs::Boolean ? (GivenBool(args, argc, 0) ? 1u : 0u)
                                                   : static_cast<uint32_t>(GivenInt32(args, argc, 0));
    GPUState.SetRenderState(State, value);
}

// The messages are named arrays because a string literal cannot be a template argument; an array
// with static storage can.
constexpr char kBlendEnable[] =
    "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)";
constexpr char kZTestEnable[] =
    "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)";
constexpr char kZFunc[] = "gpu_set_zfunc() - should be passed a single parameter";
constexpr char kZWriteEnable[] =
    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)";
constexpr char kCullMode[] = "gpu_set_cullmode() - should be passed a single parameter";
constexpr char kAlphaTestEnable[] =
    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)";
constexpr char kAlphaTestRef[] = "gpu_set_alphatestref() - should be passed a single parameter";
constexpr char kAlphaTestFunc[] = "gpu_set_alphatestfunc() - should be passed a single parameter";

VEL_BUILTIN(F_GpuSetFog) {
    SetMinusOne(result);
    double values[4];
    if (!SpreadArguments(
            args, argc, 4, false,
            "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
            "gpu_set_fog() - invalid array (must be 4 values)", values))
        return;
    // The fraction is cut off, so an enable value of 0.5 counts as 0 and switches fog off.
    const auto enable = static_cast<int32_t>(values[0]);
    GPUState.SetRenderState(eGPURS_FogEnable, static_cast<uint32_t>(enable));
    // Switching fog off leaves the cached colour and distances as they were.
    if (enable == 0) return;
    // The alpha is fixed at 255, whatever the script's colour carries in its upper bits.
    GPUState.SetRenderState(eGPURS_FogColour, Colour_WithAlpha(static_cast<int32_t>(values[1]), 255));
    // The cache holds 32-bit words, so a float is stored as its bit pattern: 1.0 goes in as
    // 0x3F800000. It must be narrowed from double first, because bit_cast needs types of equal
    // size. AnswerOf turns the bits back.
    GPUState.SetRenderState(eGPURS_FogStart, std::bit_cast<uint32_t>(static_cast<float>(values[2])));
    GPUState.SetRenderState(eGPURS_FogEnd, std::bit_cast<uint32_t>(static_cast<float>(values[3])));
}

// Writes one pair of factors for both colour and alpha and clears the separate-alpha flag, undoing
// what gpu_set_blendmode_ext_sepalpha may have left. F_GpuGetBlendMode depends on the alpha
// factors matching the colour factors to recognise a mode.
void SetBlendPair(uint32_t source, uint32_t destination) {
    GPUState.SetRenderState(eGPURS_SrcBlend, source);
    GPUState.SetRenderState(eGPURS_DestBlend, destination);
    GPUState.SetRenderState(eGPURS_SrcBlendAlpha, source);
    GPUState.SetRenderState(eGPURS_DestBlendAlpha, destination);
    GPUState.SetRenderState(eGPURS_SeparateAlphaBlend, 0);
}

// Blend modes and the factor pairs they stand for.
constexpr uint32_t kBlendPairs[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};

VEL_BUILTIN(F_GpuSetBlendMode) {
    SetMinusOne(result);
    if (argc != 1) {
        ReportScriptError("gpu_set_blendmode() - should be passed a single parameter", false);
        return;
    }
    const int32_t mode = GivenInt32(args, argc, 0);
    // A mode outside 1 to 3 falls back to the pair of mode 0, so the table is never read outside
    // its four rows: mode 2 gives 5 and 4, mode 7 gives 5 and 6.
    const uint32_t* pair = kBlendPairs[mode >= 1 && mode <= 3 ? mode : 0];
    SetBlendPair(pair[0], pair[1]);
}

VEL_BUILTIN(F_GpuSetBlendModeExt) {
    SetMinusOne(result);
    double values[2];
    // This call allows arrays with more than two values; the other spread-argument setters here
    // insist on the exact length.
    if (!SpreadArguments(args, argc, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                         "gpu_set_blendmode_ext() - invalid array (must be 2 values)", values))
        return;
    // The conversion goes through int32_t because casting a negative double straight to an
    // unsigned type is undefined; by this route -1 becomes 0xFFFFFFFF.
    SetBlendPair(static_cast<uint32_t>(static_cast<int32_t>(values[0])),
                 static_cast<uint32_t>(static_cast<int32_t>(values[1])));
}

VEL_BUILTIN(F_GpuSetBlendModeExtSepAlpha) {
    SetMinusOne(result);
    double values[4];
    if (!SpreadArguments(args, argc, 4, false,
                         "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", values))
        return;
    // The order matches the script's arguments: colour source, colour destination, alpha source,
    // alpha destination.
    const uint32_t states[4] = {eGPURS_SrcBlend, eGPURS_DestBlend, eGPURS_SrcBlendAlpha,
                                eGPURS_DestBlendAlpha};
    for (int i = 0; i < 4; ++i)
        GPUState.SetRenderState(states[i], static_cast<uint32_t>(static_cast<int32_t>(values[i])));
    // The flag has to be set along with the factors, since an earlier call through SetBlendPair
    // leaves it at 0.
    GPUState.SetRenderState(eGPURS_SeparateAlphaBlend, 1);
}

VEL_BUILTIN(F_GpuSetColourWriteEnable) {
    SetMinusOne(result);
    double values[4];
    if (!SpreadArguments(args, argc, 4, false,
                         "gpu_set_colourwriteenable() - should be passed four parameters",
                         "gpu_set_colourwriteenable() - invalid array (must be 4 values)", values))
        return;
    // Each argument owns one bit, from the first in bit 0 to the fourth in bit 3: (1, 0, 1, 0)
    // gives 1 + 4 = 5. F_GpuGetColourWriteEnable unpacks them in the same order.
    const uint32_t mask = (values[0] != 0 ? 1u : 0u) | (values[1] > 0 ? 2u : 0u) | (values[2] > 0 ? 4u : 0u) |
                          (values[3] != 0 ? 8u : 0u);
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, mask);
}

// ---- sampler-state setters ----

enum class SamplerValue { Filter, Repeat, Integer, Float, Aniso };

// Turns the script argument at the given index into the word the cache stores. The index is 0 for
// the all-stages setters and 1 for those that take a stage first.
uint32_t SamplerBits(SamplerValue how, ScriptValue* args, int32_t argc, int32_t index) {
    switch (how) {
    case SamplerValue::Filter:
        return GivenBool(args, argc, index) ? 1 : 0;
    // The meaning is turned round: repeat on is stored as 0 and off as 1. SamplerAnswer reverses
    // this, so the two must change together.
    case SamplerValue::Repeat:
        return GivenBool(args, argc, index) ? 0 : 1;
    case SamplerValue::Float:
        return std::bit_cast<uint32_t>(GivenFloat(args, argc, index));
    // Integer and Aniso both arrive here; the range of an Aniso value has already been checked by
    // AnisotropyAllowed.
    default:
        return static_cast<uint32_t>(GivenInt32(args, argc, index));
    }
}

// A maximum anisotropy outside 1 to 16 is refused with a line on the console.
bool AnisotropyAllowed(SamplerValue how, ScriptValue* args, int32_t argc, int32_t index) {
    // Other kinds of value pass unchecked. The setters ask before they write, so a refused value
    // leaves the cache untouched.
    if (how != SamplerValue::Aniso) return true;
    const int32_t value = GivenInt32(args, argc, index);
    if (value >= 1 && value <= 16) return true;
    DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// Describes one sampler setting for two built-ins: SetSamplerAll, which takes just a value, and
// SetSamplerStage, which takes a stage and a value. The templates refer to the object itself, so
// each one must be a constant with static storage.
struct SamplerSetter {
    // Only the first stateCount entries are used; the 0 in the second slot of single-state
    // settings is filler and is never written to the cache.
    uint32_t states[2];
    int stateCount;
    SamplerValue how;
    // Reported by the form without a stage when it does not get exactly one argument.
    const char* plainMessage;
    // Reported by the form with a stage when it does not get exactly two arguments.
    const char* extMessage;
};

template <const SamplerSetter& Setter>
void SetSamplerAll(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetMinusOne(result);
    if (argc != 1) {
        ReportScriptError(Setter.plainMessage, false);
        return;
    }
    if (!AnisotropyAllowed(Setter.how, args, argc, 0)) return;
    // Converted once before the loops, so all the stages and states get the same word.
    const uint32_t value = SamplerBits(Setter.how, args, argc, 0);
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        for (int i = 0; i < Setter.stateCount; ++i)
            GPUState.SetSamplerState(stage, Setter.states[i], value);
}

template <const SamplerSetter& Setter>
void SetSamplerStage(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    SetMinusOne(result);
    if (argc != 2) {
        ReportScriptError(Setter.extMessage, false);
        return;
    }
    // The value is the second argument here, since the stage comes first.
    if (!AnisotropyAllowed(Setter.how, args, argc, 1)) return;
    // A negative stage turns into a very large unsigned number, -1 into 4294967295, so the single
    // comparison below rejects both ends of the range.
    const uint32_t stage = static_cast<uint32_t>(GivenInt32(args, argc, 0));
    // A stage out of range is ignored without a report, and the result stays -1.
    if (stage >= GPU_SAMPLER_STAGE_COUNT) return;
    const uint32_t value = SamplerBits(Setter.how, args, argc, 1);
    for (int i = 0; i < Setter.stateCount; ++i)
        GPUState.SetSamplerState(stage, Setter.states[i], value);
}

// One switch drives both magnification and minification, while the matching getter looks at
// magnification only.
constexpr SamplerSetter kTexFilter{
    {eGPUSS_MagFilter, eGPUSS_MinFilter},
    2,
    SamplerValue::Filter,
    "gpu_set_texfilter() - should be passed a single parameter",
    "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"};
// Both texture axes are set together, so the getter needs to read just one of them.
constexpr SamplerSetter kTexRepeat{
    {eGPUSS_AddressU, eGPUSS_AddressV},
    2,
    SamplerValue::Repeat,
    "gpu_set_texrepeat() - should be passed a single parameter",
    "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"};
constexpr SamplerSetter kMipFilter{
    {eGPUSS_MipFilter, 0},
    1,
    SamplerValue::Integer,
    "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
// A fractional bias is kept as float bits; the getter must therefore use Answer::Float, or the
// script would see the raw pattern as a huge number.
constexpr SamplerSetter kMipBias{
    {eGPUSS_MipBias, 0},
    1,
    SamplerValue::Float,
    "gpu_set_texmipbias() - should be passed a single parameter",
    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
constexpr SamplerSetter kMinMip{
    {eGPUSS_MinMip, 0},
    1,
    SamplerValue::Float,
    "gpu_set_texminmip() - should be passed a single parameter",
    "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
constexpr SamplerSetter kMaxMip{
    {eGPUSS_MaxMip, 0},
    1,
    SamplerValue::Float,
    "gpu_set_texmaxmip() - should be passed a single parameter",
    "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
// The Aniso kind is what switches on the check for 1 to 16; with Integer any number would be
// stored.
constexpr SamplerSetter kMaxAniso{
    {eGPUSS_MaxAniso, 0},
    1,
    SamplerValue::Aniso,
    "gpu_set_texmaxaniso() - should be passed a single parameter",
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
// Stored as the integer given, without reduction to 0 or 1.
constexpr SamplerSetter kMipEnable{
    {eGPUSS_MipEnable, 0},
    1,
    SamplerValue::Integer,
    "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// ---- getters ----

enum class Answer { NonZero, Unsigned, Float };

// Reads a cached word as the script should see it. The same bits mean different numbers:
// 0x3F800000 is 1 as Float, 1065353216 as Unsigned and 1 as NonZero.
double AnswerOf(Answer how, uint32_t bits) {
    switch (how) {
    case Answer::NonZero:
        return bits != 0 ? 1 : 0;
    case Answer::Float:
        return std::bit_cast<float>(bits);
    default:
        // The full unsigned range fits a double exactly, so a word with its top bit set comes back
        // as a positive number.
        return bits;
    }
}

// The reading counterpart of SetRenderStateBuiltin. How must suit the way the setter stored the
// state.
template <uint32_t State, Answer How, const char* Message>
void GetRenderStateBuiltin(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue*) {
    ValueRelease(result);
    // Unlike the setters, a refused call answers 0, so a script cannot tell it from a state that
    // is 0 by the result alone.
    ValueSetReal(result, 0);
    if (argc != 0) {
        ReportScriptError(Message, false);
        return;
    }
    // The result already holds a plain real at this point, so it can be overwritten without
    // another release.
    ValueSetReal(result, AnswerOf(How, GPUState.GetRenderState(State)));
}

constexpr char kGetBlendEnable[] = "gpu_get_blendenable() - shouldn't take any arguments";
constexpr char kGetZTestEnable[] = "gpu_get_ztestenable() - shouldn't take any arguments";
constexpr char kGetZFunc[] = "gpu_get_zfunc() - shouldn't take any arguments";
constexpr char kGetZWriteEnable[] = "gpu_get_zwriteenable() - shouldn't take any arguments";
constexpr char kGetCullMode[] = "gpu_get_cullmode() - shouldn't take any arguments";
constexpr char kGetBlendSrc[] = "gpu_get_blendmode_src() - shouldn't take any arguments";
constexpr char kGetBlendDest[] = "gpu_get_blendmode_dest() - shouldn't take any arguments";
constexpr char kGetBlendSrcAlpha[] = "gpu_get_blendmode_srcalpha() - shouldn't take any arguments";
constexpr char kGetBlendDestAlpha[] = "gpu_get_blendmode_destalpha() - shouldn't take any arguments";
constexpr char kGetAlphaTestEnable[] = "gpu_get_alphatestenable() - shouldn't take any arguments";
constexpr char kGetAlphaTestRef[] = "gpu_get_alphatestref() - shouldn't take any arguments";
constexpr char kGetAlphaTestFunc[] = "gpu_get_alphatestfunc() - shouldn't take any arguments";

VEL_BUILTIN(F_GpuGetFog) {
    (void)args, (void)argc;
    // The order is that of gpu_set_fog: enable, colour, start, end. Start and end go through
    // AnswerOf because they are cached as float bits, while the colour is returned as the whole
    // word with its alpha.
    const double values[4] = {GPUState.GetRenderState(eGPURS_FogEnable) != 0 ? 1.0 : 0.0,
                              double(GPUState.GetRenderState(eGPURS_FogColour)),
                              AnswerOf(Answer::Float, GPUState.GetRenderState(eGPURS_FogStart)),
                              AnswerOf(Answer::Float, GPUState.GetRenderState(eGPURS_FogEnd))};
    ResultArrayOfReals(result, values, 4);
}

// The states as an array of reals; -1 and the report for arguments.
template <const char* Message, uint32_t... States>
void GetStateArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue*) {
    SetMinusOne(result);
    if (argc != 0) {
        ReportScriptError(Message, false);
        return;
    }
    // The pack expands into one read for each state, in the order of the template arguments, and
    // sizeof... gives the matching length. Listing another state in the table row is enough to
    // lengthen the array.
    const double values[] = {double(GPUState.GetRenderState(States))...};
    ResultArrayOfReals(result, values, int32_t(sizeof...(States)));
}

constexpr char kGetBlendModeExt[] = "gpu_get_blendmode_ext() - shouldn't take any arguments";
constexpr char kGetBlendModeSep[] = "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments";

VEL_BUILTIN(F_GpuGetBlendMode) {
    (void)args;
    // This -1 is also the answer when the cached factors fit none of the four modes.
    SetMinusOne(result);
    if (argc != 0) {
        ReportScriptError("gpu_get_blendmode() - shouldn't take any arguments", false);
        return;
    }
    const uint32_t source = GPUState.GetRenderState(eGPURS_SrcBlend);
    const uint32_t destination = GPUState.GetRenderState(eGPURS_DestBlend);
    // With different alpha factors no simple mode describes the state, even when the colour pair
    // is in the table.
    if (source != GPUState.GetRenderState(eGPURS_SrcBlendAlpha) ||
        destination != GPUState.GetRenderState(eGPURS_DestBlendAlpha))
        return;
    // The four pairs all differ, so at most one can match: the factors 5 and 2 give mode 1.
    for (int mode = 0; mode < 4; ++mode)
        if (kBlendPairs[mode][0] == source && kBlendPairs[mode][1] == destination) ValueSetReal(result, mode);
}

VEL_BUILTIN(F_GpuGetColourWriteEnable) {
    (void)args;
    ValueRelease(result);
    ValueSetReal(result, 0);
    if (argc != 0) {
        ReportScriptError("gpu_get_colorwriteenable_r() - shouldn't take any arguments", false);
        return;
    }
    const uint32_t mask = GPUState.GetRenderState(eGPURS_ColourWriteEnable);
    // Shifts each bit down to 0 or 1 in argument order: a mask of 9 gives [1, 0, 0, 1].
    const double values[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
                              double((mask >> 3) & 1)};
    ResultArrayOfReals(result, values, 4);
}

// Describes how one sampler setting is read, for GetSamplerFirst without a stage and
// GetSamplerStage with one. It names a single state even where the setter writes two.
struct SamplerGetter {
    uint32_t state;
    // Has to undo the setter's conversion: Float for values stored as float bits, Unsigned for the
    // others. It is not consulted for the repeat and filter settings, which SamplerAnswer handles
    // earlier.
    Answer how;
    // The answer when the arguments are wrong or the stage is out of range: 0 for filter and
    // repeat, -1 for the rest.
    double first;
    bool repeatAnswer; // 1 when the state is 0 (wrap)
    const char* plainMessage;
    const char* extMessage;
};

double SamplerAnswer(const SamplerGetter& getter, uint32_t stage) {
    const uint32_t bits = GPUState.GetSamplerState(stage, getter.state);
    // Reverses the storage in SamplerBits, where repeat on is 0.
    if (getter.repeatAnswer) return bits == 0 ? 1 : 0;
    // Only the value 1, which the filter setter stores for on, counts as on; any other value,
    // perhaps written through gpu_set_state, reads as off.
    if (getter.state == eGPUSS_MagFilter) return bits == 1 ? 1 : 0;
    return AnswerOf(getter.how, bits);
}

template <const SamplerGetter& Getter>
void GetSamplerFirst(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue*) {
    ValueRelease(result);
    ValueSetReal(result, Getter.first);
    if (argc != 0) {
        ReportScriptError(Getter.plainMessage, false);
        return;
    }
    // Stage 0 stands for all of them. That holds after an all-stages setter, but a setter with a
    // stage can make the others differ, and then only the getter with a stage shows it.
    ValueSetReal(result, SamplerAnswer(Getter, 0));
}

template <const SamplerGetter& Getter>
void GetSamplerStage(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueRelease(result);
    ValueSetReal(result, Getter.first);
    if (argc != 1) {
        ReportScriptError(Getter.extMessage, false);
        return;
    }
    const uint32_t stage = static_cast<uint32_t>(GivenInt32(args, argc, 0));
    // An invalid stage, including a negative one made large by the cast, keeps the default answer
    // and is not reported.
    if (stage < GPU_SAMPLER_STAGE_COUNT) ValueSetReal(result, SamplerAnswer(Getter, stage));
}

// Reads magnification alone, which is enough because the filter setters write the same value to
// minification.
constexpr SamplerGetter kGetTexFilter{
    eGPUSS_MagFilter,
    Answer::Unsigned,
    0,
    false,
    "gpu_get_texfilter() - shouldn't take any arguments",
    "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
// repeatAnswer is set, so the inverted test in SamplerAnswer applies and the answer kind is not
// used.
constexpr SamplerGetter kGetTexRepeat{
    eGPUSS_AddressU,
    Answer::Unsigned,
    0,
    true,
    "gpu_get_texrepeat() - shouldn't take any arguments",
    "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerGetter kGetMipFilter{
    eGPUSS_MipFilter,
    Answer::Unsigned,
    -1,
    false,
    "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMipBias{
    eGPUSS_MipBias,
    Answer::Float,
    -1,
    false,
    "gpu_get_texmipbias() - shouldn't take any parameters",
    "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMinMip{
    eGPUSS_MinMip,
    Answer::Float,
    -1,
    false,
    "gpu_get_texminmip() - shouldn't take any parameters",
    "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMaxMip{eGPUSS_MaxMip,
                                   Answer::Float,
                                   -1,
                                   false,
                                   "gpu_get_texmaxmip() - shouldn't take any parameters",
                                   "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerGetter kGetMaxAniso{eGPUSS_MaxAniso,
                                     Answer::Unsigned,
                                     -1,
                                     false,
                                     "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                     "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter kGetMipEnable{eGPUSS_MipEnable,
                                      Answer::Unsigned,
                                      -1,
                                      false,
                                      "gpu_get_texmipenable() - shouldn't take any parameters",
                                      "gpu_get_texmipenable_ext() - should take stage index"};

// ---- the cache as a whole ----

VEL_BUILTIN(F_GpuPushState) {
    (void)args, (void)argc;
    SetMinusOne(result);
    // Scripts should match each push with a pop, because the other setters here change the cache
    // directly and keep no earlier value.
    GPUState.Push();
}

VEL_BUILTIN(F_GpuPopState) {
    (void)args, (void)argc;
    SetMinusOne(result);
    GPUState.Pop();
}

// One row ties a map key to a cached state. F_GpuGetState writes the map from these tables and
// SetStateFromKey reads it back through them, so the names agree in both directions and a new row
// serves both.
struct StateKey {
    const char* key;
    // A render state in kRenderKeys but a sampler state in kSamplerKeys; the table a row stands in
    // decides which cache call it goes to.
    uint32_t state;
    // Chooses between float bits and a whole number, in StateAnswer when reading and in StateBits
    // when writing.
    bool isFloat;
};

constexpr StateKey kRenderKeys[] = {
    {"blendenable", eGPURS_AlphaBlendEnable, false},
    {"ztestenable", eGPURS_ZEnable, false},
    {"zfunc", eGPURS_ZFunc, false},
    {"zwriteenable", eGPURS_ZWriteEnable, false},
    {"fogenable", eGPURS_FogEnable, false},
    {"fogcolor", eGPURS_FogColour, false},
    {"fogstart", eGPURS_FogStart, true},
    {"fogend", eGPURS_FogEnd, true},
    {"cullmode", eGPURS_CullMode, false},
    {"srcblend", eGPURS_SrcBlend, false},
    {"destblend", eGPURS_DestBlend, false},
    {"srcblendalpha", eGPURS_SrcBlendAlpha, false},
    {"destblendalpha", eGPURS_DestBlendAlpha, false},
    {"sepalphaenable", eGPURS_SeparateAlphaBlend, false},
    {"colorwriteenable", eGPURS_ColourWriteEnable, false},
    {"alphatestenable", eGPURS_AlphaTestEnable, false},
    {"alphatestref", eGPURS_AlphaRef, false},
    {"alphatestfunc", eGPURS_AlphaFunc, false},
};

// The key of minimum mip level is "mipmip" both ways.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", eGPUSS_MagFilter, false}, {"minfilter", eGPUSS_MinFilter, false},
    {"mipfilter", eGPUSS_MipFilter, false}, {"addressu", eGPUSS_AddressU, false},
    {"addressv", eGPUSS_AddressV, false},   {"mipmip", eGPUSS_MinMip, true},
    {"maxmip", eGPUSS_MaxMip, true},        {"mipbias", eGPUSS_MipBias, true},
    {"maxaniso", eGPUSS_MaxAniso, false},   {"mipenable", eGPUSS_MipEnable, false},
};

double StateAnswer(const StateKey& key, uint32_t bits) {
    return key.isFloat ? AnswerOf(Answer::Float, bits) : AnswerOf(Answer::Unsigned, bits);
}

// The inverse of StateAnswer. Whole numbers pass through int64_t so that the full unsigned range
// survives: a fog colour of 4278190080, opaque black, does not fit an int32_t but comes back
// exactly.
uint32_t StateBits(const StateKey& key, ScriptValue* value) {
    return key.isFloat ? std::bit_cast<uint32_t>(static_cast<float>(ValueToReal(value)))
                       : static_cast<uint32_t>(static_cast<int64_t>(ValueToReal(value)));
}

void AddNumber(CDS_Map& map, const char* key, double number) {
    ScriptValue keyValue, value;
    ValueMakeString(&keyValue, key);
    ValueSetReal(&value, number);
    map.Set(&keyValue, &value);
    // Only the key holds a string that needs freeing; the value is a plain real.
    ValueFree(&keyValue);
}

VEL_BUILTIN(F_GpuGetState) {
    (void)args, (void)argc;
    // Held from before the map is made until its id is stored, so the change to DS_Maps happens
    // under the lock.
    DsMutex_Lock lock;
    auto* map = new CDS_Map();
    for (const StateKey& key : kRenderKeys)
        AddNumber(*map, key.key, StateAnswer(key, GPUState.GetRenderState(key.state)));
    // Sampler states get one entry for each stage, with the stage number appended to the key, such
    // as magfilter0 and magfilter1.
    for (const StateKey& key : kSamplerKeys)
        for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage) {
            // The longest sampler key has nine letters and a 32-bit number at most ten digits, so
            // 32 bytes are enough.
            char name[32];
            std::snprintf(name, sizeof name, "%s%u", key.key, stage);
            AddNumber(*map, name, StateAnswer(key, GPUState.GetSamplerState(stage, key.state)));
        }
    ValueRelease(result);
    // Each call stores a new map and hands its id to the script; nothing here destroys it.
    ValueSetReal(result, DS_Maps.Store(map));
}

// Applies one map entry to the cache. A name found in neither table is ignored, so a map may carry
// entries of its own.
void SetStateFromKey(const char* name, ScriptValue* value) {
    // Render keys must match in full, since they carry no stage number.
    for (const StateKey& key : kRenderKeys)
        if (std::strcmp(name, key.key) == 0) {
            GPUState.SetRenderState(key.state, StateBits(key, value));
            return;
        }
    for (const StateKey& key : kSamplerKeys) {
        const size_t length = std::strlen(key.key);
        // Only the start of the name is compared, because a stage number follows. No sampler key
        // is the beginning of another, so the first match is the right one; a new key has to keep
        // that true.
        if (std::strncmp(name, key.key, length) != 0) continue;
        // For magfilter3 the text after the nine letters is "3", which selects stage 3. A name
        // with nothing after the key reads as stage 0, and a negative number becomes too large for
        // the check below.
        const uint32_t stage = static_cast<uint32_t>(std::atoi(name + length));
        if (stage < GPU_SAMPLER_STAGE_COUNT)
            GPUState.SetSamplerState(stage, key.state, StateBits(key, value));
        return;
    }
}

VEL_BUILTIN(F_GpuSetState) {
    SetMinusOne(result);
    if (argc != 1) {
        ReportScriptError("gpu_set_state() - wrong number of arguments - should take ds_map", false);
        return;
    }
    // Held for the whole walk, so the map cannot be changed under the lock by another thread while
    // its elements are visited.
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(GivenInt32(args, argc, 0));
    if (!map) {
        ReportScriptError("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // Keys that are not strings are skipped. States the map does not mention keep their cached
    // values, so a map with a few entries changes just those.
    for (CDS_MapElement* element = map->FirstElement(); element; element = map->NextElement(element))
        if (ValueKind(&element->key) == VALUE_STRING)
            if (const char* name = ValueGetStringText(&element->key)) SetStateFromKey(name, &element->value);
}

// Each row gives the script name, the function and the number of arguments. The rows with -1 are
// those that use SpreadArguments, which take either separate values or one array and so check the
// count themselves. Several names share one function, such as both spellings of colour and the
// texfilter and tex_filter forms.
const BuiltinRow GpuBuiltins[] = {
    {"gpu_set_blendenable", SetRenderStateBuiltin<eGPURS_AlphaBlendEnable, GivenAs::Integer, kBlendEnable>, 1,
     1},
    {"gpu_set_ztestenable", SetRenderStateBuiltin<eGPURS_ZEnable, GivenAs::Integer, kZTestEnable>, 1, 1},
    {"gpu_set_zfunc", SetRenderStateBuiltin<eGPURS_ZFunc, GivenAs::Integer, kZFunc>, 1, 1},
    {"gpu_set_zwriteenable", SetRenderStateBuiltin<eGPURS_ZWriteEnable, GivenAs::Boolean, kZWriteEnable>, 1,
     1},
    {"gpu_set_fog", F_GpuSetFog, -1, 1},
    {"gpu_set_cullmode", SetRenderStateBuiltin<eGPURS_CullMode, GivenAs::Integer, kCullMode>, 1, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, 1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_alphatestenable",
     SetRenderStateBuiltin<eGPURS_AlphaTestEnable, GivenAs::Boolean, kAlphaTestEnable>, 1, 1},
    {"gpu_set_alphatestref", SetRenderStateBuiltin<eGPURS_AlphaRef, GivenAs::Integer, kAlphaTestRef>, 1, 1},
    {"gpu_set_alphatestfunc", SetRenderStateBuiltin<eGPURS_AlphaFunc, GivenAs::Integer, kAlphaTestFunc>, 1,
     1},
    {"gpu_set_texfilter", SetSamplerAll<kTexFilter>, 1, 1},
    {"gpu_set_texfilter_ext", SetSamplerStage<kTexFilter>, 2, 1},
    {"gpu_set_texrepeat", SetSamplerAll<kTexRepeat>, 1, 1},
    {"gpu_set_texrepeat_ext", SetSamplerStage<kTexRepeat>, 2, 1},
    {"gpu_set_tex_filter", SetSamplerAll<kTexFilter>, 1, 1},
    {"gpu_set_tex_filter_ext", SetSamplerStage<kTexFilter>, 2, 1},
    {"gpu_set_tex_repeat", SetSamplerAll<kTexRepeat>, 1, 1},
    {"gpu_set_tex_repeat_ext", SetSamplerStage<kTexRepeat>, 2, 1},
    {"gpu_set_tex_mip_filter", SetSamplerAll<kMipFilter>, 1, 1},
    {"gpu_set_tex_mip_filter_ext", SetSamplerStage<kMipFilter>, 2, 1},
    {"gpu_set_tex_mip_bias", SetSamplerAll<kMipBias>, 1, 1},
    {"gpu_set_tex_mip_bias_ext", SetSamplerStage<kMipBias>, 2, 1},
    {"gpu_set_tex_min_mip", SetSamplerAll<kMinMip>, 1, 1},
    {"gpu_set_tex_min_mip_ext", SetSamplerStage<kMinMip>, 2, 1},
    {"gpu_set_tex_max_mip", SetSamplerAll<kMaxMip>, 1, 1},
    {"gpu_set_tex_max_mip_ext", SetSamplerStage<kMaxMip>, 2, 1},
    {"gpu_set_tex_max_aniso", SetSamplerAll<kMaxAniso>, 1, 1},
    {"gpu_set_tex_max_aniso_ext", SetSamplerStage<kMaxAniso>, 2, 1},
    {"gpu_set_tex_mip_enable", SetSamplerAll<kMipEnable>, 1, 1},
    {"gpu_set_tex_mip_enable_ext", SetSamplerStage<kMipEnable>, 2, 1},
    {"gpu_get_blendenable", GetRenderStateBuiltin<eGPURS_AlphaBlendEnable, Answer::NonZero, kGetBlendEnable>,
     0, 1},
    {"gpu_get_ztestenable", GetRenderStateBuiltin<eGPURS_ZEnable, Answer::NonZero, kGetZTestEnable>, 0, 1},
    {"gpu_get_zfunc", GetRenderStateBuiltin<eGPURS_ZFunc, Answer::Unsigned, kGetZFunc>, 0, 1},
    {"gpu_get_zwriteenable", GetRenderStateBuiltin<eGPURS_ZWriteEnable, Answer::NonZero, kGetZWriteEnable>, 0,
     1},
    {"gpu_get_fog", F_GpuGetFog, 0, 1},
    {"gpu_get_cullmode", GetRenderStateBuiltin<eGPURS_CullMode, Answer::Unsigned, kGetCullMode>, 0, 1},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0, 1},
    {"gpu_get_blendmode_ext", GetStateArray<kGetBlendModeExt, eGPURS_SrcBlend, eGPURS_DestBlend>, 0, 1},
    {"gpu_get_blendmode_ext_sepalpha",
     GetStateArray<kGetBlendModeSep, eGPURS_SrcBlend, eGPURS_DestBlend, eGPURS_SrcBlendAlpha,
                   eGPURS_DestBlendAlpha>,
     0, 1},
    {"gpu_get_blendmode_src", GetRenderStateBuiltin<eGPURS_SrcBlend, Answer::Unsigned, kGetBlendSrc>, 0, 1},
    {"gpu_get_blendmode_dest", GetRenderStateBuiltin<eGPURS_DestBlend, Answer::Unsigned, kGetBlendDest>, 0,
     1},
    {"gpu_get_blendmode_srcalpha",
     GetRenderStateBuiltin<eGPURS_SrcBlendAlpha, Answer::Unsigned, kGetBlendSrcAlpha>, 0, 1},
    {"gpu_get_blendmode_destalpha",
     GetRenderStateBuiltin<eGPURS_DestBlendAlpha, Answer::Unsigned, kGetBlendDestAlpha>, 0, 1},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_alphatestenable",
     GetRenderStateBuiltin<eGPURS_AlphaTestEnable, Answer::NonZero, kGetAlphaTestEnable>, 0, 1},
    {"gpu_get_alphatestref", GetRenderStateBuiltin<eGPURS_AlphaRef, Answer::Unsigned, kGetAlphaTestRef>, 0,
     1},
    {"gpu_get_alphatestfunc", GetRenderStateBuiltin<eGPURS_AlphaFunc, Answer::Unsigned, kGetAlphaTestFunc>, 0,
     1},
    {"gpu_get_texfilter", GetSamplerFirst<kGetTexFilter>, 0, 1},
    {"gpu_get_texfilter_ext", GetSamplerStage<kGetTexFilter>, 1, 1},
    {"gpu_get_texrepeat", GetSamplerFirst<kGetTexRepeat>, 0, 1},
    {"gpu_get_texrepeat_ext", GetSamplerStage<kGetTexRepeat>, 1, 1},
    {"gpu_get_tex_filter", GetSamplerFirst<kGetTexFilter>, 0, 1},
    {"gpu_get_tex_filter_ext", GetSamplerStage<kGetTexFilter>, 1, 1},
    {"gpu_get_tex_repeat", GetSamplerFirst<kGetTexRepeat>, 0, 1},
    {"gpu_get_tex_repeat_ext", GetSamplerStage<kGetTexRepeat>, 1, 1},
    {"gpu_get_tex_mip_filter", GetSamplerFirst<kGetMipFilter>, 0, 1},
    {"gpu_get_tex_mip_filter_ext", GetSamplerStage<kGetMipFilter>, 1, 1},
    {"gpu_get_tex_mip_bias", GetSamplerFirst<kGetMipBias>, 0, 1},
    {"gpu_get_tex_mip_bias_ext", GetSamplerStage<kGetMipBias>, 1, 1},
    {"gpu_get_tex_min_mip", GetSamplerFirst<kGetMinMip>, 0, 1},
    {"gpu_get_tex_min_mip_ext", GetSamplerStage<kGetMinMip>, 1, 1},
    {"gpu_get_tex_max_mip", GetSamplerFirst<kGetMaxMip>, 0, 1},
    {"gpu_get_tex_max_mip_ext", GetSamplerStage<kGetMaxMip>, 1, 1},
    {"gpu_get_tex_max_aniso", GetSamplerFirst<kGetMaxAniso>, 0, 1},
    {"gpu_get_tex_max_aniso_ext", GetSamplerStage<kGetMaxAniso>, 1, 1},
    {"gpu_get_tex_mip_enable", GetSamplerFirst<kGetMipEnable>, 0, 1},
    {"gpu_get_tex_mip_enable_ext", GetSamplerStage<kGetMipEnable>, 1, 1},
    {"gpu_push_state", F_GpuPushState, 0, 1},
    {"gpu_pop_state", F_GpuPopState, 0, 1},
    {"gpu_get_state", F_GpuGetState, 0, 1},
    {"gpu_set_state", F_GpuSetState, 1, 1},
};

} // namespace

// The functions above are local to this file, so scripts can reach them only through the rows
// added here.
void Function_GPU_Init() {
    BuiltinRows_Add(GpuBuiltins);
}
