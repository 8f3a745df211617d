/*
 * Lets the game call functions in native libraries that lie inside its own folder. DLL_Define
 * resolves the path, opens or reuses the library, finds the function and appends a record to
 * g_Records; the record's index is the id that DLL_Call takes. DLL_Call converts script values to
 * doubles and text pointers, then picks a matching function-pointer type through templates.
 * DLL_Free closes a library but keeps its records with a null module, so other ids stay valid.
 */
#include "Support/Support_DLLM.h"

#include "Value/ArgReaders.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Base/Process.h"
#include "Support/Support_Data_Structures.h"
#include "host/dl/Dl.h"
#include "host/fs/Fs.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

struct DLLRecord {
    std::string path;      // the library as found, compared by DLL_Free
    std::string givenPath; // as the definer gave it, compared by DLL_Free too
    // Null once DLL_Free has closed the library; procedure is stale from then on, so module has to
    // be checked before calling.
    void* module = nullptr;
    std::string functionName;
    void* procedure = nullptr;
    int32_t decorated = 0; // 1: found under "_name@bytes"
    int32_t argCount = 0;
    // 0 passes a double, anything else a text pointer.
    int32_t argTypes[DLL_MAX_ARGUMENTS] = {};
    int32_t resultType = 0;
};

// Ids are positions in this list, so erasing a single record would shift every later id. Only
// DLL_Reset removes records.
std::vector<std::unique_ptr<DLLRecord>> g_Records;

// ---- finding the library ----

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t length = strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// A name made for Windows ("x.dll") is also tried as "x.so".
std::vector<std::string> CandidateNames(const char* path) {
    std::vector<std::string> names{path};
    if (EndsWithNoCase(names[0], ".dll")) names.push_back(names[0].substr(0, names[0].size() - 4) + ".so");
    return names;
}

bool InsideFolder(const std::string& path, const std::string& folder) {
    // The slash test keeps "/game2/x.so" from passing as a file inside "/game".
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The real path of a regular file inside the game's folder (links resolved), or empty.
std::string LibraryInGameFolder(const std::string& name) {
    // A name found in the bundle wins; otherwise only an absolute path is considered.
    std::string located;
    char buffer[1024];
    if (LoadSave_BundleFileExists(name.c_str()) &&
        LoadSave_GetBundleFileName(buffer, sizeof buffer, name.c_str()))
        located = buffer;
    else if (!name.empty() && name[0] == '/')
        located = name;
    else
        return "";
    // Both paths are resolved before they are compared, so a link or ".." that leads out of the
    // folder is refused.
    const std::string real = host::RealPath(located.c_str());
    const std::string gameFolder = host::RealPath(GetGameDirectory());
    if (real.empty() || !host::IsRegularFile(real.c_str()) || !InsideFolder(real, gameFolder)) return "";
    return real;
}

std::string ResolveLibrary(const char* path) {
    for (const std::string& name : CandidateNames(path)) {
        std::string found = LibraryInGameFolder(name);
        if (!found.empty()) return found;
    }
    return "";
}

void ReportLoadFailure(const char* path, const std::string& reason) {
    // The error console gets a fixed text with code 0; the actual reason goes to the debug
    // console.
    ErrorConsole->Output("LoadLibraryA failed with error code %d\n", 0);
    DebugConsole->Output("%s: %s\n", path, reason.c_str());
}

// The library of an earlier definition of the same file, loaded once for all of them.
void* LoadedModule(const std::string& path) {
    // The newest match counts, hence no early exit: after DLL_Free the older records of this path
    // hold null, and a later definition's module comes after them.
    void* module = nullptr;
    for (const auto& record : g_Records)
        if (record->path == path) module = record->module;
    return module;
}

void* LoadModule(const char* given, const std::string& path) {
    if (path.empty()) {
        ReportLoadFailure(given, "not a library in the game's folder");
        return nullptr;
    }
    // Reuse means one open for each library, which the single close in DLL_Free relies on.
    if (void* module = LoadedModule(path)) return module;
    std::string reason;
    void* module = host::Library_Open(path.c_str(), &reason);
    if (!module) ReportLoadFailure(given, reason);
    return module;
}

// Asked before the new definition's record is in the list, so only earlier definitions count.
bool ModuleInUse(void* module) {
    for (const auto& record : g_Records)
        if (record->module == module) return true;
    return false;
}

// ---- calling ----

// Every call goes through this noexcept frame: an exception thrown in a library ends the program here
// instead of unwinding through the runner.
template <typename R, typename... A> R Invoke(void* procedure, A... arguments) noexcept {
    // The argument types become the parameter types of the pointer, so what the definer declared
    // has to match the native function's real signature.
    return reinterpret_cast<R (*)(A...)>(procedure)(arguments...);
}

// Both arrays are indexed by argument position. One argument may fill both, and the record's
// argTypes decides which is read.
struct NativeArguments {
    double numbers[DLL_MAX_ARGUMENTS + 1] = {};
    const char* texts[DLL_MAX_ARGUMENTS + 1] = {};
};

// Up to four arguments of either kind: each form is one function-pointer type, chosen argument by
// argument (31 forms for each kind of result).
template <typename R, int Depth, typename... Done>
R CallMixed(const DLLRecord& record, const NativeArguments& native, Done... done) noexcept {
    // Each level appends one argument to the pack. With argTypes {0, 1}, depth 0 adds numbers[0],
    // depth 1 adds texts[1], and depth 2 equals argCount, so the call goes through R (*)(double,
    // const char*). The constexpr test ends the recursion at four arguments, which gives 1 + 2 + 4
    // + 8 + 16 forms.
    if constexpr (Depth < DLL_MAX_MIXED_ARGUMENTS) {
        if (Depth < record.argCount) {
            if (record.argTypes[Depth] == 0)
                return CallMixed<R, Depth + 1>(record, native, done..., native.numbers[Depth]);
            return CallMixed<R, Depth + 1>(record, native, done..., native.texts[Depth]);
        }
    }
    return Invoke<R>(record.procedure, done...);
}

// Expands the indices into separate parameters: a Count of 6 passes numbers[0] to numbers[5] as
// six doubles.
template <typename R, size_t... I>
R CallNumbers(const DLLRecord& record, const NativeArguments& native, std::index_sequence<I...>) noexcept {
    return Invoke<R>(record.procedure, native.numbers[I]...);
}

// Five to sixteen numbers: one form for each count.
template <typename R, size_t Count = DLL_MAX_MIXED_ARGUMENTS + 1>
R CallAllNumbers(const DLLRecord& record, const NativeArguments& native) noexcept {
    // Turns the runtime count into a compile-time one by trying 5, 6 and so on up to 16. The R{}
    // at the end is not reached for records from DLL_Define, which caps the count.
    if constexpr (Count <= DLL_MAX_ARGUMENTS) {
        if (record.argCount == static_cast<int32_t>(Count))
            return CallNumbers<R>(record, native, std::make_index_sequence<Count>{});
        return CallAllNumbers<R, Count + 1>(record, native);
    }
    return R{};
}

template <typename R> R CallRecord(const DLLRecord& record, const NativeArguments& native) noexcept {
    // Above four arguments argTypes is no longer read; DLL_Define has already rejected such
    // records unless all their types are numbers.
    if (record.argCount <= DLL_MAX_MIXED_ARGUMENTS) return CallMixed<R, 0>(record, native);
    return CallAllNumbers<R>(record, native);
}

// argc must not exceed DLL_MAX_ARGUMENTS; DLL_Call ensures this by matching it against the record.
// Kinds not listed keep 0 and a null text.
NativeArguments ConvertArguments(int32_t argc, ScriptValue* args) {
    NativeArguments native;
    for (int32_t i = 0; i < argc; ++i) {
        ScriptValue* value = &args[i];
        switch (ValueKind(value)) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            native.numbers[i] = ArgReal(args, i);
            break;
        default:
            break;
        }
        // The texts are borrowed from the script values, not copied, so they hold only as long as
        // args does. A number given for a text parameter arrives as null.
        if (value->kind == VALUE_PTR)
            native.texts[i] = static_cast<const char*>(value->ptr);
        else if (ValueKind(value) == VALUE_STRING)
            native.texts[i] = value->str ? value->str->text : nullptr;
    }
    return native;
}

// The runner's services a library may keep and call later, from its own threads too: they take their
// locks themselves.
using RegisterCallbacksProcedure = void (*)(void*, void*, void*, void*);

// The order of the four pointers is the contract with the library: post event, create map, add
// number, add string.
void HandCallbacks(void* procedure) noexcept {
    reinterpret_cast<RegisterCallbacksProcedure>(procedure)(
        reinterpret_cast<void*>(&Async_PostMapEvent), reinterpret_cast<void*>(&CreateDsMap),
        reinterpret_cast<void*>(&DS_MapAddDoubleLocked), reinterpret_cast<void*>(&DS_MapAddStringLocked));
}

// The plain name, then the name a callee-cleans function is exported under ("_name@bytes").
void* FindProcedure(void* module, const char* name, int32_t argCount, const int32_t* argTypes,
                    int32_t* decorated) {
    *decorated = 0;
    if (void* procedure = host::Library_Symbol(module, name)) return procedure;
    // The suffix counts stack bytes, 8 for a double and 4 for a pointer: "f" taking a number and a
    // text is sought as "_f@12".
    int32_t bytes = 0;
    for (int32_t i = 0; i < argCount; ++i)
        bytes += argTypes[i] == 0 ? 8 : 4;
    const std::string decoratedName = "_" + std::string(name) + "@" + std::to_string(bytes);
    *decorated = 1;
    return host::Library_Symbol(module, decoratedName.c_str());
}

} // namespace

// Returns the new id, or -1 on failure. The unnamed third parameter is ignored. The argument
// checks come before the library is opened, so a rejected signature loads nothing.
int32_t DLL_Define(const char* path, const char* name, int32_t, int32_t argCount, const int32_t* argTypes,
                   int32_t resultType) {
    if (!path || !name) return -1;
    if (argCount > DLL_MAX_ARGUMENTS) {
        DebugConsole->Output(
            "ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", name,
            argCount);
        return -1;
    }
    if (argCount < 0) argCount = 0;
    // Mixed kinds have call forms only up to four arguments, so longer lists must be all numbers.
    if (argCount > DLL_MAX_MIXED_ARGUMENTS)
        for (int32_t i = 0; i < argCount; ++i)
            if (argTypes[i] != 0) {
                DebugConsole->Output("ERROR :: DLL_Define :: function %s has more than 4 parameters and they "
                                     "are not all numbers\n",
                                     name);
                return -1;
            }
    const std::string resolved = ResolveLibrary(path);
    void* module = LoadModule(path, resolved);
    if (!module) return -1;
    auto record = std::make_unique<DLLRecord>();
    record->procedure = FindProcedure(module, name, argCount, argTypes, &record->decorated);
    if (!record->procedure) {
        // A library loaded for this definition alone goes again.
        if (!ModuleInUse(module)) host::Library_Close(module);
        return -1;
    }
    record->path = resolved;
    record->givenPath = path;
    record->module = module;
    record->functionName = name;
    record->argCount = argCount;
    for (int32_t i = 0; i < argCount; ++i)
        record->argTypes[i] = argTypes[i];
    record->resultType = resultType == 1 ? 1 : 0;
    // Saved because the record is moved into the list on the next line and the local pointer is
    // then null.
    void* procedure = record->procedure;
    g_Records.push_back(std::move(record));
    // A function whose name contains "RegisterCallbacks" is called right here, during its
    // definition, with the four service pointers whatever argument types were declared.
    if (strstr(name, "RegisterCallbacks")) HandCallbacks(procedure);
    return static_cast<int32_t>(g_Records.size() - 1);
}

void DLL_Call(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result) {
    ValueRelease(result);
    // Set first, so that each refused call below returns 0.
    ValueSetReal(result, 0);
    if (id < 0 || id >= static_cast<int32_t>(g_Records.size())) return;
    const DLLRecord& record = *g_Records[static_cast<size_t>(id)];
    // The count must match the definition exactly. The module test also keeps a freed library's
    // stale procedure from being called.
    if (argc != record.argCount || !record.module || CommandLine.extCallsDisabled) return;
    const NativeArguments native = ConvertArguments(argc, args);
    if (record.resultType == 0) {
        ValueSetReal(result, CallRecord<double>(record, native));
        return;
    }
    // The library keeps its text; the result is a copy.
    const char* text = CallRecord<const char*>(record, native);
    if (text)
        ValueSetString(result, text);
    else
        ValueSetString(result, nullptr);
}

void DLL_Free(const char* path) {
    if (!path) return;
    void* released = nullptr;
    // Either spelling of the path matches, compared exactly. Records already released are skipped,
    // so freeing the same path twice closes it once.
    for (const auto& record : g_Records)
        if (record->module && (record->givenPath == path || record->path == path)) released = record->module;
    if (!released) return;
    host::Library_Close(released);
    // Every definition from that library, under whatever name it was defined.
    for (const auto& record : g_Records)
        if (record->module == released) record->module = nullptr;
}

// Ids start again at 0 afterwards, so ids from before the reset must not be used.
void DLL_Reset() {
    g_Records.clear();
}
