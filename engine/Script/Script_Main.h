#pragma once
// The script table: script index to script and name. The SCPT reader fills it; preparing the game binds
// each script to its compiled code and runs the global scripts.

#include <cstdint>

struct ScriptValue;
struct ArrayRow;
struct CompiledScriptEntry;
class CCode;
class CInstance;

class CScript {
  public:
    explicit CScript(const char* name) : name(name) {}
    virtual ~CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Points the script at its entry of the compiled-script table; none when the code index is outside it.
    void LinkCode();

    const CompiledScriptEntry* compiled = nullptr;
    CCode* bytecode = nullptr; // the script's code record when its body is bytecode (not owned)
    int32_t codeIndex = -1;
    const char* name; // inside the game package, not owned
};

// One slot per script index; null where the package has no script. Names are owned copies.
extern CScript** Script_Scripts;
extern char** Script_Names;
extern int32_t Script_Count;

// The arguments of the script that Script_Perform runs now (read by the `argument` variables).
extern ScriptValue* Script_ArgumentBlock;
extern int32_t Script_ArgumentCount;

int32_t Script_Number();
bool Script_Exists(int32_t index);
// "<undefined>" when the index names no script.
const char* Script_Name(int32_t index);
// Null when the index is out of range. Inline: the interpreter looks a script up at every call.
inline CScript* Script_Data(int32_t index) {
    return uint32_t(index) < uint32_t(Script_Count) && Script_Scripts ? Script_Scripts[index] : nullptr;
}
// The highest index whose script exists and whose name equals the text; -1 when none.
int32_t Script_Find(const char* name);
// Binds every script to its compiled code, then runs the package's global-script list once with the
// global object as self and other. A failing global script is reported and the next one still runs.
bool Script_Prepare();
// Runs a script for the engine (time-line moments, extension functions, built-ins that take a script).
// The argument values are consumed: each is released and left undefined. False when the index names
// no script; then nothing changes.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* result,
                    ArrayRow* arguments);
// At most this many arguments reach a script that script_execute runs; later ones are dropped.
constexpr int32_t SCRIPT_EXECUTE_MAX_ARGUMENTS = 15;
// script_execute's worker, for the built-in and for compiled code alike: runs the script with copies of
// the first SCRIPT_EXECUTE_MAX_ARGUMENTS arguments, `argument_count` set to their number meanwhile.
// A missing script is reported ("Trying to execute non-existing script.") and the result is untouched.
void Script_Execute(CInstance* self, CInstance* other, ScriptValue* result, int32_t script, int32_t argc,
                    ScriptValue* const* arguments);
// Deletes every script and name and empties the table.
void Script_FreeAll();
