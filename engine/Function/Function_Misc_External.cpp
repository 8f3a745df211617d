// The built-ins through which scripts define and call functions of outside shared libraries.
#include "Function/Function_Misc.h"

#include "Function/Function_Builtin.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_DLLM.h"

#include <utility>

namespace {

// Reported by both argument-count checks of F_ExternalDefine, so too few arguments and a
// mismatched n read the same to a script author.
constexpr char kWrongCount[] = "Wrong number of arguments to external_define()";
constexpr char kDefineFailed[] = "Error defining an external function.";

// external_define(dll, name, call type, result type, n, type 1 ... type n)
VEL_BUILTIN(F_ExternalDefine) {
    // The answer is -1 from the start, so each early return below leaves a failure value without
    // setting it again.
    ValueSetReal(result, -1);
    // The five fixed arguments must be present before they are read; the types that follow are
    // checked against n further down.
    if (argc < 5) {
        ReportScriptError(kWrongCount, false);
        return;
    }
    const std::string library = GivenString(args, argc, 0);
    const std::string name = GivenString(args, argc, 1);
    const int32_t callType = ArgInt32(args, 2);
    const int32_t resultType = ArgInt32(args, 3);
    const int32_t count = ArgInt32(args, 4);
    // The sum is made in 64 bits so that a huge n cannot overflow. A call with n = 2 must have
    // exactly 7 arguments. As argc is at least 5 here, a match also proves that n is not negative.
    if (int64_t{count} + 5 != argc) {
        ReportScriptError(kWrongCount, false);
        return;
    }
    // This must come before the loop that fills kinds, because n indexes that fixed array.
    if (count > DLL_MAX_ARGUMENTS) {
        ReportScriptError("DLL functions can have at most 16 arguments", false);
        return;
    }
    // Entries start as 0, the number kind; only a type of exactly 1 turns one into a string.
    int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < count; ++i)
        kinds[i] = ArgInt32(args, 5 + i) == 1 ? 1 : 0;
    // The raw type is tested here, not kinds, so a type of 2 counts as a number with four
    // arguments or fewer but is refused with five.
    if (count > DLL_MAX_MIXED_ARGUMENTS)
        for (int32_t i = 0; i < count; ++i)
            if (ArgInt32(args, 5 + i) != 0) {
                ReportScriptError("DLL functions with more than 4 arguments cannot have string arguments",
                                  false);
                return;
            }
    const int32_t id =
        DLL_Define(library.c_str(), name.c_str(), callType, count, kinds, resultType == 1 ? 1 : 0);
    ValueSetReal(result, id);
    // An id of -1 is still stored as the answer, and the script error comes on top of it.
    if (id == -1) ReportScriptError(kDefineFailed, false);
}

// external_defineN: up to four the argument types follow the names, then the result type; from five on
// every argument is a number and only the result type follows.
template <int32_t N>
void ExternalDefineN(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Unlike F_ExternalDefine, this form does not compare argc with N; the Given readers take argc
    // so they can handle arguments left out.
    ValueSetReal(result, -1);
    int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    int32_t resultType;
    if constexpr (N <= DLL_MAX_MIXED_ARGUMENTS) {
        // For N = 2 the kinds come from arguments 2 and 3 and the result type from argument 4,
        // five arguments in all.
        for (int32_t i = 0; i < N; ++i)
            kinds[i] = GivenInt32(args, argc, 2 + i) == 1 ? 1 : 0;
        resultType = GivenInt32(args, argc, 2 + N);
    } else {
        // For N = 5 the result type is argument 2 and kinds stays all zero, so every argument is
        // declared a number.
        resultType = GivenInt32(args, argc, 2);
    }
    const std::string library = GivenString(args, argc, 0);
    const std::string name = GivenString(args, argc, 1);
    // The numbered forms take no call type from the script and pass 0.
    const int32_t id = DLL_Define(library.c_str(), name.c_str(), 0, N, kinds, resultType == 1 ? 1 : 0);
    ValueSetReal(result, id);
    if (id == -1) ReportScriptError(kDefineFailed, false);
}

VEL_BUILTIN(F_ExternalCall) {
    // A call with no arguments gets id -1 and leaves through the check below, so argc - 1 is never
    // negative when DLL_Call runs.
    const int32_t id = argc > 0 ? ArgInt32(args, 0) : -1;
    if (id < 0) {
        ValueSetReal(result, -1);
        return;
    }
    DLL_Call(id, argc - 1, args + 1, result);
}

template <int32_t N>
void ExternalCallN(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, 0);
    // The count must match exactly: external_call2 needs the id and two values, 3 in all.
    // Otherwise the answer stays 0, where external_call answers -1 for a bad id.
    if (argc != N + 1) return;
    DLL_Call(ArgInt32(args, 0), N, args + 1, result);
}

VEL_BUILTIN(F_ExternalFree) {
    // A library is freed by its name, not by a function id. The tests run left to right, so the
    // string is reached only when an argument exists and is of the string kind; anything else is
    // ignored without a message.
    if (argc > 0 && ValueKind(&args[0]) == VALUE_STRING && args[0].str && args[0].str->text)
        DLL_Free(args[0].str->text);
}

// The third column is the argument count, -1 for the two forms that take a varying number. The
// numbered define forms have N + 3 up to N = 4 and 3 from there on; the call forms have N + 1.
const BuiltinRow ExternalBuiltins[] = {
    {"external_define", F_ExternalDefine, -1, 1}, {"external_call", F_ExternalCall, -1, 1},
    {"external_free", F_ExternalFree, 1, 1},      {"external_define0", ExternalDefineN<0>, 3, 1},
    {"external_call0", ExternalCallN<0>, 1, 1},   {"external_define1", ExternalDefineN<1>, 4, 1},
    {"external_call1", ExternalCallN<1>, 2, 1},   {"external_define2", ExternalDefineN<2>, 5, 1},
    {"external_call2", ExternalCallN<2>, 3, 1},   {"external_define3", ExternalDefineN<3>, 6, 1},
    {"external_call3", ExternalCallN<3>, 4, 1},   {"external_define4", ExternalDefineN<4>, 7, 1},
    {"external_call4", ExternalCallN<4>, 5, 1},   {"external_define5", ExternalDefineN<5>, 3, 1},
    {"external_call5", ExternalCallN<5>, 6, 1},   {"external_define6", ExternalDefineN<6>, 3, 1},
    {"external_call6", ExternalCallN<6>, 7, 1},   {"external_define7", ExternalDefineN<7>, 3, 1},
    {"external_call7", ExternalCallN<7>, 8, 1},   {"external_define8", ExternalDefineN<8>, 3, 1},
    {"external_call8", ExternalCallN<8>, 9, 1},
};

} // namespace

bool DllBuiltinsWithheld() {
    // Either source alone is enough to withhold the family.
    return CommandLine.steam || PackageHeader.steamServices;
}

void Function_Misc_AddExternalBuiltins() {
    // When withheld, none of the rows is added, not even external_free.
    if (!DllBuiltinsWithheld()) BuiltinRows_Add(ExternalBuiltins);
}
