/*
 * Connects extension functions to entries in outside libraries and passes script calls on to them.
 * Extension_Prepare needs the packages loaded; it sizes g_Handles and g_Kinds by the highest
 * function id and lets Bind fill them. Extension_CallFunction then uses the id as an index into
 * both tables, so they must keep the same length. The initialisation functions come after
 * preparation, because they may themselves be library functions.
 */
#include "Extension/Extension_Main.h"

#include "Code/Code_Call.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Extension/Extension_Class.h"
#include "Extension/Extension_Load.h"
#include "Object/Instance.h"
#include "Base/ErrorReport.h"
#include "Base/Process.h"
#include "Script/Script_Main.h"
#include "Support/Support_DLLM.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kKindLibrary = 0;
constexpr int32_t kUnbound = -1;
constexpr int32_t kCallTypeStdcall = 12;

// Per function id: the outside-call id and the kind (0 a library function, -1 none).
std::vector<int32_t> g_Handles;
std::vector<int32_t> g_Kinds;

// Skips null slots, so the visitors get a real package; the index they receive is still the table
// slot.
template <typename Visit> void ForEachPackage(Visit visit) {
    for (int32_t i = 0; i < Extension_PackageCount(); ++i)
        if (CExtensionPackage* package = Extension_Package(i)) visit(i, *package);
}

template <typename Visit> void ForEachFunction(CExtensionPackage& package, Visit visit) {
    for (int32_t f = 0; f < package.GetFileCount(); ++f) {
        CExtensionFile& file = *package.GetFile(f);
        for (int32_t n = 0; n < file.GetFunctionCount(); ++n)
            visit(file, *file.GetFunction(n));
    }
}

void DefineConstants(CExtensionPackage& package) {
    for (int32_t f = 0; f < package.GetFileCount(); ++f) {
        CExtensionFile& file = *package.GetFile(f);
        for (int32_t c = 0; c < file.GetConstantCount(); ++c)
            if (const char* name = file.GetConstant(c)->GetName()) Constant_DefineFromText(name);
    }
}

// Sets the back pointer before the id is tested, so a function with an unusable id still knows its
// package. When two functions share an id, the one bound last takes the entry.
void Bind(CExtensionPackage& package, CExtensionFile& file, CExtensionFunction& function) {
    function.package = &package;
    const int32_t id = function.GetId();
    if (id < 0 || id >= static_cast<int32_t>(g_Handles.size())) return;
    int32_t types[EXTENSION_MAX_ARGUMENTS + 1] = {};
    const int32_t count = function.GetArgCount();
    // Here a type of 1 or less is passed as 1 (text) and anything above as 0: types 1, 2, 1 become
    // 1, 0, 1. The return type below must be exactly 1 to count as text, so -1 goes as a number.
    for (int32_t i = 0; i < count && i < EXTENSION_MAX_ARGUMENTS; ++i)
        types[i] = function.GetArgType(i) <= EXTENSION_TYPE_TEXT ? 1 : 0;
    // The library lies in the game's folder; the outside-call layer loads nothing from elsewhere.
    const std::string path = std::string(GetGameDirectory()) + (file.GetFileName() ? file.GetFileName() : "");
    const char* exported = function.GetExternalName() ? function.GetExternalName() : "";
    g_Handles[static_cast<size_t>(id)] =
        DLL_Define(path.c_str(), exported, function.GetKind() == kCallTypeStdcall ? 0 : 1, count, types,
                   function.GetReturnType() == EXTENSION_TYPE_TEXT ? 1 : 0);
    // The entry is marked as a library function whatever DLL_Define returned, so a later call
    // still reaches DLL_Call with that handle.
    g_Kinds[static_cast<size_t>(id)] = kKindLibrary;
}

bool RunFileFunctions(bool init) {
    bool ok = true;
    ForEachPackage([&](int32_t, CExtensionPackage& package) {
        // Once ok is false no further file runs, in this package or in those after it.
        for (int32_t f = 0; ok && f < package.GetFileCount(); ++f) {
            CExtensionFile& file = *package.GetFile(f);
            const char* name = init ? file.GetInitFunction() : file.GetFinalFunction();
            if (!name || !*name) continue;
            CInstance temporary(0, 0, 0, 0, false);
            ScriptValue result;
            // The result must hold a valid value before the call, as it is released below even if
            // nothing was written to it.
            ValueSetUndefined(&result);
            // A script wins over an extension function of the same name. The fallback searches the
            // whole package, not just the file that names the function.
            if (const int32_t script = Script_Find(name); script >= 0) {
                CallScriptByIndex(&temporary, &temporary, &result, 0, script, nullptr);
            } else if (CExtensionFunction* function = package.FindFunction(name)) {
                Extension_CallFunction(function->GetId(), 0, nullptr, &result);
            } else {
                char message[512];
                // snprintf cuts a very long function name to fit instead of writing past the
                // buffer.
                snprintf(message, sizeof message,
                         init ? "Could not locate initialization function %s"
                              : "Could not locate finalization function %s",
                         name);
                ReportError(message, true);
                ok = false;
            }
            ValueRelease(&result);
        }
    });
    return ok;
}

} // namespace

int32_t Extension_FindFunction(const char* name) {
    if (!name) return -1;
    int32_t found = -1;
    ForEachPackage([&](int32_t, CExtensionPackage& package) {
        // The visitors cannot break out of the loops, so found also serves as the stop sign.
        if (found >= 0) return;
        ForEachFunction(package, [&](CExtensionFile&, CExtensionFunction& function) {
            // A function with a negative id is passed over and does not hide a later one of the
            // same name; CExtensionPackage::FindFunction would return it.
            if (found < 0 && function.GetId() >= 0 && function.GetName() &&
                std::strcmp(function.GetName(), name) == 0)
                found = function.GetId();
        });
    });
    return found;
}

// Works in three passes: drop packages and define constants, find the highest id, then bind. The
// tables must have their full size before Bind runs, since it skips ids outside them.
bool Extension_Prepare() {
    for (int32_t i = 0; i < Extension_PackageCount(); ++i) {
        CExtensionPackage* package = Extension_Package(i);
        if (!package) continue;
        if (package->GetText2() && std::strcmp(package->GetText2(), "QuollGames") == 0)
            Extension_DropPackage(i);
        else
            DefineConstants(*package);
    }
    int32_t highest = 0;
    ForEachPackage([&](int32_t, CExtensionPackage& package) {
        ForEachFunction(package, [&](CExtensionFile&, CExtensionFunction& function) {
            if (function.GetId() > highest) highest = function.GetId();
        });
    });
    // Ids 3 and 7 give 8 entries, with the unused ones left at -1. With no functions there is
    // still one unbound entry.
    g_Handles.assign(static_cast<size_t>(highest) + 1, kUnbound);
    g_Kinds.assign(static_cast<size_t>(highest) + 1, kUnbound);
    ForEachPackage([&](int32_t, CExtensionPackage& package) {
        ForEachFunction(package, [&](CExtensionFile& file, CExtensionFunction& function) {
            Bind(package, file, function);
        });
    });
    return true;
}

bool Extension_CallFunction(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result) {
    if (id < 0 || id >= static_cast<int32_t>(g_Kinds.size()) ||
        g_Kinds[static_cast<size_t>(id)] != kKindLibrary)
        return false;
    DLL_Call(g_Handles[static_cast<size_t>(id)], argc, args, result);
    return true;
}

// Id 500007 becomes 7. An id below the base becomes negative, which Extension_CallFunction
// refuses.
bool Extension_CallById(int32_t functionId, int32_t argc, ScriptValue* args, ScriptValue* result) {
    return Extension_CallFunction(functionId - FUNCTION_ID_EXTENSION_BASE, argc, args, result);
}

bool Extension_RunInitFunctions() {
    return RunFileFunctions(true);
}

bool Extension_RunFinalFunctions() {
    return RunFileFunctions(false);
}

// With both tables empty every id is out of range, so calls return false until Extension_Prepare
// runs again.
void Extension_ResetBindings() {
    g_Handles.clear();
    g_Kinds.clear();
}
