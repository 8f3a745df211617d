/*
 * Turns the code part of a game's manifest into C++ source text. Lines are split into words by the
 * caller, filtered by IsCodeManifestSetting and added one at a time to a CodeManifest by
 * ParseCodeManifestLine, which judges a line by itself and against duplicates of a few kinds.
 * CheckCodeManifest then looks at the manifest as a whole and sorts its code entries by index. The
 * two Generate functions build a header and the matching tables as strings; they test nothing
 * themselves, so they have to run after a successful check. Failures come back as false with a
 * message.
 */
#include "tools/packer/CodeManifest.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

namespace packer {

// Compares against ASCII ranges, so the locale plays no part and bytes outside ASCII are refused.
// "hp_2" passes; "2hp" and the empty name fail.
bool IsIdentifier(const std::string& name) {
    auto letter = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

namespace {

// C++ words a script name may collide with; such a name cannot become a constant.
const std::set<std::string>& ReservedWords() {
    // Built once, on the first call, and shared by all later lookups.
    static const std::set<std::string> words = {
        "alignas",  "alignof",   "and",      "asm",      "auto",      "bool",     "break",    "case",
        "catch",    "char",      "class",    "const",    "constexpr", "continue", "default",  "delete",
        "do",       "double",    "else",     "enum",     "explicit",  "export",   "extern",   "false",
        "float",    "for",       "friend",   "goto",     "if",        "inline",   "int",      "long",
        "mutable",  "namespace", "new",      "noexcept", "not",       "nullptr",  "operator", "or",
        "private",  "protected", "public",   "register", "return",    "short",    "signed",   "sizeof",
        "static",   "struct",    "switch",   "template", "this",      "throw",    "true",     "try",
        "typedef",  "typeid",    "typename", "union",    "unsigned",  "using",    "virtual",  "void",
        "volatile", "while",     "xor"};
    return words;
}

// An identifier that can become a constant of the generated code.
bool IsConstantName(const std::string& name) {
    // Names that pass are pasted unquoted into the generated source, where a reserved word such as
    // "delete" would not compile.
    return IsIdentifier(name) && !ReservedWords().count(name);
}

// Reads a whole word as a decimal number of at most 100000 and leaves out untouched on failure.
// "12" gives 12; "", "-1", "12x" and "100001" fail.
bool Count(const std::string& text, int& out) {
    if (text.empty() || text[0] == '-') return false;
    // strtol reports overflow only through errno and does not reset it on success, so an old value
    // has to be cleared first.
    errno = 0;
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    // The end pointer must have reached the terminator: for "12x" it stops at the x, and for a
    // word without digits it stays at the start. The upper limit also keeps the cast to int below
    // from losing bits.
    if (errno != 0 || *end != '\0' || value > 100000) return false;
    out = static_cast<int>(value);
    return true;
}

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string& message, const std::string& text) {
    message = text;
    return false;
}

// Shared by the check of code symbols and the check of range prefixes. The global script is not in
// the list because it is one complete name with nothing to follow it.
const char* const SymbolPrefixes[] = {"vel_Script_", "vel_Object_", "vel_RoomCC_"};

// A prefix alone is not a symbol: "vel_Object_" fails, while "vel_Object_x" passes.
bool KnownPrefix(const std::string& symbol) {
    for (const char* prefix : SymbolPrefixes)
        if (symbol.rfind(prefix, 0) == 0 && symbol.size() > std::string(prefix).size()) return true;
    return symbol == "vel_GlobalScript_0";
}

// Unlike KnownPrefix this wants the bare prefix, as it stands left of the equals sign in a range.
bool KnownRangePrefix(const std::string& prefix) {
    return prefix == "vel_GlobalScript_0" || std::find(std::begin(SymbolPrefixes), std::end(SymbolPrefixes),
                                                       prefix) != std::end(SymbolPrefixes);
}

// "<prefix>=<first>-<last>" or "<prefix>=<index>".
bool ParseRange(const std::string& word, CodeRange& out) {
    // Splits at the first equals sign and then at the first dash: "vel_Script_=10-19" gives first
    // 10 and last 19, both inclusive. "vel_Script_=10" has no dash, so substr takes the whole span
    // and last is set to first. "10-" fails because Count refuses an empty text, and "19-10" fails
    // because the end lies before the start.
    size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    out.prefix = word.substr(0, equals);
    std::string span = word.substr(equals + 1);
    size_t dash = span.find('-');
    if (!KnownRangePrefix(out.prefix) || !Count(span.substr(0, dash), out.first)) return false;
    out.last = out.first;
    return dash == std::string::npos || (Count(span.substr(dash + 1), out.last) && out.last >= out.first);
}

bool ParseCodeTable(const std::vector<std::string>& words, int line, CodeManifest& out) {
    // A size that is already zero or more means an earlier code_table line was accepted, which is
    // how a second one is refused.
    if (words.size() < 2 || out.tableSize >= 0 || !Count(words[1], out.tableSize)) return false;
    out.tableLine = line;
    for (size_t i = 2; i < words.size(); ++i) {
        CodeRange range;
        // Indices start at 0, so in a table of 20 the highest end a range may have is 19.
        if (!ParseRange(words[i], range) || range.last >= out.tableSize) return false;
        out.ranges.push_back(range);
    }
    return true;
}

// Several ranges may share a prefix, and one that holds the index is enough. Without ranges every
// position is allowed; as soon as one is given, a symbol whose kind has no range fits nowhere.
bool InRangeOfItsKind(const CodeManifest& manifest, const CodeEntry& entry) {
    if (manifest.ranges.empty()) return true;
    for (const CodeRange& range : manifest.ranges)
        if (entry.symbol.rfind(range.prefix, 0) == 0 && entry.index >= range.first &&
            entry.index <= range.last)
            return true;
    return false;
}

// Used by the check of the whole manifest, which runs after the lines were read, so its messages
// have to carry the line number themselves. Those of ParseCodeManifestLine do not.
std::string AtLine(int line) {
    return "line " + std::to_string(line) + ": ";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

// The heads listed here must match the branches of ParseCodeManifestLine: it handles everything it
// does not recognise as a "code" line, so a head should pass here first.
bool IsCodeManifestSetting(const std::string& head) {
    return head == "variables" || head == "global" || head == "instance" || head == "builtin_variable" ||
           head == "function" || head == "code" || head == "code_table";
}

bool ParseCodeManifestLine(const std::vector<std::string>& words, int line, CodeManifest& out,
                           std::string& message) {
    // The list must hold at least one word; the head is read before any size is tested.
    const std::string& head = words[0];
    if (head == "variables") {
        if (words.size() != 3 || !Count(words[1], out.globalCount) || !Count(words[2], out.instanceCount))
            return Fail(message, "\"variables\" needs a global count and an instance count");
        return true;
    }
    if (head == "global" || head == "instance") {
        DeclaredVariable variable;
        // Only the form is tested here. Whether the slot lies below its count is left to
        // CheckCodeManifest, so "variables" may come after the variables themselves.
        if (words.size() != 3 || !Count(words[1], variable.slot) || !IsConstantName(words[2]))
            return Fail(message, Quoted(head) + " needs a slot and a name that is an identifier");
        variable.name = words[2];
        variable.global = head == "global";
        variable.line = line;
        out.variables.push_back(variable);
        return true;
    }
    if (head == "builtin_variable") {
        if (words.size() != 2 || !IsConstantName(words[1]))
            return Fail(message, Quoted(head) + " needs one name that is an identifier");
        if (std::find(out.builtinVariables.begin(), out.builtinVariables.end(), words[1]) !=
            out.builtinVariables.end())
            return Fail(message, Quoted(words[1]) + " is listed twice");
        out.builtinVariables.push_back(words[1]);
        return true;
    }
    if (head == "function") {
        // The short form serves names that can be constants. The long form is only for names that
        // cannot: "function delete delete_fn" is accepted, but "function foo bar" is refused
        // because foo needs no alias.
        const bool named = words.size() == 2 && IsConstantName(words[1]);
        // The name goes into the generated code as a text: no quote or backslash.
        const bool aliased = words.size() == 3 && !IsConstantName(words[1]) && IsConstantName(words[2]) &&
                             words[1].find_first_of("\"\\") == std::string::npos;
        if (!named && !aliased)
            return Fail(message,
                        "\"function\" needs a name that is an identifier, or a name and the identifier "
                        "the code calls it by");
        // The identifier comes first, then the runtime name. With two words, back() and words[1]
        // are the same word, so both fields are equal.
        FunctionName function{words.back(), words[1]};
        // Both fields must be unique: the identifier because it is defined once in namespace fn,
        // the name so that one function does not get two references. The message quotes whichever
        // of the two clashed.
        for (const FunctionName& listed : out.functions)
            if (listed.identifier == function.identifier || listed.name == function.name)
                return Fail(message, Quoted(listed.identifier == function.identifier ? function.identifier
                                                                                     : function.name) +
                                         " is listed twice");
        out.functions.push_back(function);
        return true;
    }
    if (head == "code_table") {
        if (!ParseCodeTable(words, line, out))
            return Fail(message,
                        "\"code_table\" needs one size and ranges <prefix>=<first>-<last> inside it, "
                        "once");
        return true;
    }
    CodeEntry entry;
    if (words.size() != 3 || !Count(words[1], entry.index) || !IsConstantName(words[2]) ||
        !KnownPrefix(words[2]))
        return Fail(message, "\"code\" needs an index and a vel_Script_, vel_Object_, vel_RoomCC_ or "
                             "vel_GlobalScript_0 name");
    entry.symbol = words[2];
    // Kept for the later check, which sorts the entries and so loses the order of the manifest.
    entry.line = line;
    // A script's name is an asset name and a constant too.
    if (entry.IsScript() && !IsConstantName(entry.symbol.substr(std::string("vel_Script_").size())))
        return Fail(message, Quoted(entry.symbol) + " names a script that is no identifier");
    out.code.push_back(entry);
    return true;
}

// Call it once all lines are parsed. Besides checking, it reorders manifest.code, and
// GenerateGameCodeTables depends on that order. It stops at the first problem found.
bool CheckCodeManifest(CodeManifest& manifest, std::string& message) {
    // Keyed by global or instance as well, so the two kinds are counted apart: a global and an
    // instance variable may have the same slot or the same name. The pointers stay valid because
    // manifest.variables is not changed here.
    std::map<std::pair<bool, int>, const DeclaredVariable*> slots;
    std::map<std::pair<bool, std::string>, const DeclaredVariable*> names;
    for (const DeclaredVariable& variable : manifest.variables) {
        const int count = variable.global ? manifest.globalCount : manifest.instanceCount;
        const std::string kind = variable.global ? "global" : "instance";
        if (variable.slot >= count)
            return Fail(message, "line " + std::to_string(variable.line) + ": " + kind + " slot " +
                                     std::to_string(variable.slot) + " is not below the count " +
                                     std::to_string(count));
        if (!slots.emplace(std::make_pair(variable.global, variable.slot), &variable).second ||
            !names.emplace(std::make_pair(variable.global, variable.name), &variable).second)
            return Fail(message, "line " + std::to_string(variable.line) + ": " + kind + " " + variable.name +
                                     " or its slot is listed twice");
    }
    // Entry i of the reference list names both global slot i and instance slot i.
    for (const auto& [key, variable] : slots) {
        // Flipping the flag looks up the same slot in the other kind. Global slot 3 "hp" beside
        // instance slot 3 "hp" is fine; beside instance slot 3 "mp" it is an error, since the one
        // entry 3 cannot carry two names.
        auto twin = slots.find(std::make_pair(!key.first, key.second));
        if (twin != slots.end() && twin->second->name != variable->name)
            return Fail(message, "line " + std::to_string(variable->line) + ": slot " +
                                     std::to_string(key.second) + " is " + variable->name + " and " +
                                     twin->second->name);
    }
    // Sorting puts equal indices next to each other, so comparing each entry with the one before
    // finds all duplicates.
    std::sort(manifest.code.begin(), manifest.code.end(),
              [](const CodeEntry& a, const CodeEntry& b) { return a.index < b.index; });
    std::set<std::string> symbols;
    for (size_t i = 0; i < manifest.code.size(); ++i) {
        const CodeEntry& entry = manifest.code[i];
        const std::string index = std::to_string(entry.index);
        // The sort may put equal indices in either order, so the larger line number is taken to
        // point at the later of the two lines.
        if (i > 0 && manifest.code[i - 1].index == entry.index)
            return Fail(message, AtLine(std::max(entry.line, manifest.code[i - 1].line)) + "code index " +
                                     index + " is taken twice");
        if (manifest.tableSize >= 0 && entry.index >= manifest.tableSize)
            return Fail(message, AtLine(entry.line) + "code index " + index + " is outside the table of " +
                                     std::to_string(manifest.tableSize) + " entries");
        if (!InRangeOfItsKind(manifest, entry))
            return Fail(message, AtLine(entry.line) + entry.symbol + " cannot stand at code index " + index);
        if (!symbols.insert(entry.symbol).second)
            return Fail(message, AtLine(entry.line) + entry.symbol + " is listed twice");
    }
    return true;
}

// Lists the scripts by rising code index, with the prefix cut off. It sorts pointers of its own,
// so the result does not depend on CheckCodeManifest having run and the manifest stays as it is.
std::vector<ScriptRecord> ScriptAssets(const CodeManifest& manifest) {
    std::vector<const CodeEntry*> entries;
    for (const CodeEntry& entry : manifest.code)
        if (entry.IsScript()) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const CodeEntry* a, const CodeEntry* b) { return a->index < b->index; });
    std::vector<ScriptRecord> scripts;
    for (const CodeEntry* entry : entries)
        scripts.push_back(
            {entry->symbol.substr(std::string("vel_Script_").size()), static_cast<uint32_t>(entry->index)});
    return scripts;
}

// Gives -1 when the manifest has no global script.
int GlobalScriptCodeIndex(const CodeManifest& manifest) {
    for (const CodeEntry& entry : manifest.code)
        if (entry.IsGlobalScript()) return entry.index;
    return -1;
}

std::string GenerateGameCodeHeader(const CodeManifest& manifest) {
    std::string text =
        "// Generated by the packer from the game's manifest: edit the manifest, not this file.\n"
        "#pragma once\n\n#include \"Code/GameCode.h\"\n\n";
    // Two namespaces keep a name declared as both kinds apart: global::hp and slot::hp can hold
    // different slots. A variable hp in global slot 3 becomes "inline constexpr vel::Slot hp{3};".
    for (bool global : {true, false}) {
        text += global ? "namespace global {\n" : "namespace slot {\n";
        for (const DeclaredVariable& variable : manifest.variables)
            if (variable.global == global)
                text += "inline constexpr vel::Slot " + variable.name + "{" + std::to_string(variable.slot) +
                        "};\n";
        text += global ? "} // namespace global\n\n" : "} // namespace slot\n\n";
    }
    text += "namespace var {\n";
    // Only declared here; the definitions come from GenerateGameCodeTables, so both functions must
    // be given the same manifest.
    for (const std::string& name : manifest.builtinVariables)
        text += "extern CompiledNameReference " + name + ";\n";
    text += "} // namespace var\n\nnamespace fn {\n";
    for (const FunctionName& function : manifest.functions)
        text += "extern CompiledNameReference " + function.identifier + ";\n";
    text += "} // namespace fn\n\n";
    // Scripts are declared through a macro that takes the name without its prefix; object, room
    // and global script code gets a plain function taking self and other.
    for (const CodeEntry& entry : manifest.code)
        text += entry.IsScript()
                    ? "VEL_SCRIPT_ENTRY(" + entry.symbol.substr(std::string("vel_Script_").size()) + ");\n"
                    : "void " + entry.symbol + "(CInstance* self, CInstance* other);\n";
    text += "\n// Fills the descriptor with the variable counts and the tables of the game's code.\n"
            "void GameCode_Describe(CompiledGameInfo* info);\n";
    return text;
}

// Needs a manifest that passed CheckCodeManifest: slots below their counts, because they index a
// vector unchecked, and code sorted by index without duplicates. headerName is the name under
// which the generated header is included.
std::string GenerateGameCodeTables(const CodeManifest& manifest, const std::string& headerName) {
    std::string text =
        "// Generated by the packer from the game's manifest: edit the manifest, not this file.\n"
        "#include \"" +
        headerName + "\"\n\n";
    // One record per name; a name that is both a global and an instance variable shares its record.
    std::map<std::string, std::string> records;
    std::string recordText;
    auto record = [&](const std::string& name) -> const std::string& {
        // The number is taken from the map's size before the insertion, so the first name gets
        // variable_0 and the next new one variable_1. For a known name emplace changes nothing and
        // the existing record is returned. References to map elements survive later insertions.
        auto [at, added] = records.emplace(name, "variable_" + std::to_string(records.size()));
        if (added) recordText += "CompiledNameReference " + at->second + "{\"" + name + "\", -1};\n";
        return at->second;
    };
    // Position i stands for global slot i and instance slot i together, so the longer kind sets
    // the length: 3 globals and 5 instance variables need 5 positions.
    const int positions = std::max(manifest.globalCount, manifest.instanceCount);
    std::vector<std::string> byPosition(static_cast<size_t>(positions));
    for (const DeclaredVariable& variable : manifest.variables)
        if (byPosition[static_cast<size_t>(variable.slot)].empty())
            byPosition[static_cast<size_t>(variable.slot)] = record(variable.name);
    text += "namespace {\n";
    std::string unnamed;
    for (std::string& name : byPosition)
        if (name.empty()) {
            // Slots without a declared variable all share one record with a null name, written
            // only if there is such a gap. The positions must still be filled, or the later ones
            // would move down and no longer match their slots.
            if (unnamed.empty()) {
                unnamed = "variable_unnamed";
                recordText += "CompiledNameReference variable_unnamed{nullptr, -1};\n";
            }
            name = unnamed;
        }
    // Appended only now because both loops above add to it; the arrays below take the addresses of
    // these records, which must be defined before them.
    text += recordText;
    text += "} // namespace\n\nnamespace var {\n";
    for (const std::string& name : manifest.builtinVariables)
        text += "CompiledNameReference " + name + "{\"" + name + "\", -1};\n";
    text += "} // namespace var\n\nnamespace fn {\n";
    for (const FunctionName& function : manifest.functions)
        text += "CompiledNameReference " + function.identifier + "{\"" + function.name + "\", -1};\n";
    text += "} // namespace fn\n\nnamespace {\n\nCompiledNameReference* variableReferences[] = {\n";
    // Slot positions come first so that index i remains slot i; the built-in variables follow
    // them. The closing nullptr also keeps the array from being empty when the manifest lists
    // nothing.
    for (const std::string& name : byPosition)
        text += "    &" + name + ",\n";
    for (const std::string& name : manifest.builtinVariables)
        text += "    &var::" + name + ",\n";
    text += "    nullptr,\n};\n\nCompiledNameReference* functionReferences[] = {\n";
    for (const FunctionName& function : manifest.functions)
        text += "    &fn::" + function.identifier + ",\n";
    text += "    nullptr,\n};\n\nconst CompiledScriptEntry compiledScripts[] = {\n";
    // Walks the table and the sorted entries side by side, moving next on only when its index is
    // reached. With code at 0 and 2 and a table of 4, rows 1 and 3 become empty. An unsorted or
    // repeated index would never be matched again, and every row after it would come out empty.
    size_t next = 0;
    for (int index = 0; index < manifest.TableSize(); ++index) {
        const CodeEntry* entry = next < manifest.code.size() && manifest.code[next].index == index
                                     ? &manifest.code[next++]
                                     : nullptr;
        if (!entry)
            text += "    {\"\", nullptr, nullptr},\n";
        else if (entry->IsScript())
            text += "    {\"" + entry->symbol + "\", vel::RunnerEntry<" + entry->symbol + ">, nullptr},\n";
        else
            text += "    {\"" + entry->symbol + "\", nullptr, " + entry->symbol + "},\n";
    }
    text += "    {nullptr, nullptr, nullptr},\n};\n\nScriptTraceFrame* stackTraceHead = nullptr;\n\n"
            "} // namespace\n\nvoid GameCode_Describe(CompiledGameInfo* info) {\n";
    text += "    info->globalVariableCount = " + std::to_string(manifest.globalCount) + ";\n";
    text += "    info->instanceVariableCount = " + std::to_string(manifest.instanceCount) + ";\n";
    // Counts the rows with the empty ones, but not the closing null row.
    text += "    info->compiledScriptCount = " + std::to_string(manifest.TableSize()) + ";\n";
    text += "    info->variableReferences = variableReferences;\n"
            "    info->functionReferences = functionReferences;\n"
            "    info->compiledScripts = compiledScripts;\n"
            "    info->stackTraceHead = &stackTraceHead;\n}\n";
    return text;
}

} // namespace packer
