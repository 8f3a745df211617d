#pragma once
// The compiled game's part of the manifest: declared-variable slots, the names the game's code uses, and
// the compiled-code table. The packer turns it into the game's C++ constants and the descriptor's tables.
//
//   variables <global count> <instance count>   slots held by the global object and by each instance
//   global <slot> <name>                         a global variable
//   instance <slot> <name>                       an instance variable (a name may also be a global)
//   builtin_variable <name>                      a built-in variable the code reads or writes
//   function <name> [<identifier>]               a built-in function (or script) the code calls by id;
//                                                a name that is no identifier ("@@NewVELArray@@") is
//                                                followed by the one the code calls it by
//   code <index> <symbol>                        entry <index> of the compiled-code table: vel_Script_*,
//                                                vel_Object_*, vel_RoomCC_* or vel_GlobalScript_0
//   code_table <size> <prefix>=<first>-<last>... the table's fixed size and where each kind of symbol
//                                                may stand; entries no line names stay empty and run
//                                                nothing. Without it the table ends at the last index.

#include "tools/packer/ScriptRecords.h"

#include <string>
#include <vector>

namespace packer {

struct DeclaredVariable {
    int slot = 0;
    std::string name;
    bool global = false;
    int line = 0;
};

// A function the code calls: `fn::<identifier>` binds the runner's name.
struct FunctionName {
    std::string identifier;
    std::string name;
};

struct CodeEntry {
    int index = 0;
    std::string symbol;
    int line = 0;
    bool IsScript() const { return symbol.rfind("vel_Script_", 0) == 0; }
    bool IsGlobalScript() const { return symbol == "vel_GlobalScript_0"; }
};

// Indices first to last (inclusive) may hold symbols that begin with prefix.
struct CodeRange {
    std::string prefix;
    int first = 0;
    int last = 0;
};

struct CodeManifest {
    int globalCount = 0;
    int instanceCount = 0;
    std::vector<DeclaredVariable> variables;
    std::vector<std::string> builtinVariables;
    std::vector<FunctionName> functions;
    std::vector<CodeEntry> code; // sorted by index once checked
    int tableSize = -1;          // -1 while no "code_table" line fixed it
    std::vector<CodeRange> ranges;
    int tableLine = 0;

    // The number of entries of the generated table, empty ones included.
    int TableSize() const { return tableSize >= 0 ? tableSize : code.empty() ? 0 : code.back().index + 1; }
};

bool IsCodeManifestSetting(const std::string& head);
// One line split into words; false with a message (without the line prefix) when it is wrong.
bool ParseCodeManifestLine(const std::vector<std::string>& words, int line, CodeManifest& out,
                           std::string& message);
// After the last line: slots inside the counts and unique; each code index used once, inside the table
// and inside a range of its symbol's kind.
bool CheckCodeManifest(CodeManifest& manifest, std::string& message);
// The script assets: one per vel_Script_ entry, in code-index order (a script's index is its place
// here), named without the prefix, so asset_get_index and script_execute find them by name.
std::vector<ScriptRecord> ScriptAssets(const CodeManifest& manifest);
// The code index of the global script, or -1.
int GlobalScriptCodeIndex(const CodeManifest& manifest);

// The header the game's code includes: slot constants (namespaces `global` and `slot`), the bound
// names (`var`, `fn`) and the declarations of every function of the code table.
std::string GenerateGameCodeHeader(const CodeManifest& manifest);
// The tables behind it and GameCode_Describe, which fills the descriptor with them.
std::string GenerateGameCodeTables(const CodeManifest& manifest, const std::string& headerName);

// A letter or underscore, then letters, digits and underscores.
bool IsIdentifier(const std::string& name);

} // namespace packer
