#pragma once
// A bytecode assembler for tests, built on the interpreter's opcode tables: programs are written as text,
// one instruction a line, with the mnemonics and type letters of the code dump ("push.d 2.5",
// "add.i.d", "call.i 12 2"). Letters follow the mnemonic in word order: type 1 (the top operand) first.
//
//   label:                      a jump target
//   push.<t> <value>            d f i l b: a number; s: "text" (kept in the program's string table) or #index
//                               i: @label gives the label's byte offset
//   push.v <scope> <id>[[]] [stacked]   a variable: scope self other all noone global any local arg or a
//   number;
//                               [] takes the array index from the stack, `stacked` the instance kind too
//   pop.<t1>.<t2> <scope> <id>[[]] [stacked]   likewise; pop.e.<t> <n> carries the top below n words
//   push.i.<t> <n>, push.e <n>  the 16-bit immediate
//   push.l.v / push.g.v / push.b.v <id>
//   call.i <id or built-in name or script:N> <argc>
//   $name in place of a variable id or a function: the name, bound when a package is loaded; the
//   reference word is left for the package writer's chain

//   b bt bf <label>, pushenv [object] <label>, popenv [drop] <label>
//   dup.<t> <n> | dup.<t> at <n> | dup.<t> swap <a> <b>
//   set.<t1>.<t2> lt le eq ne ge gt (or a number); shr.<t1>.<t2> unsigned; any operator: mode <n>
//   break <sub-code>, .word <number> (a raw word)
// Comments start with ';'.

#include <cstdint>
#include <string>
#include <vector>
#include "Code/CCode.h"
#include "Code/Code_Main.h"

// An instruction that names a variable or function ($name), by its byte offset.
struct AssembledNameUse {
    std::string name;
    uint32_t offset;
};

struct AssembledCode {
    std::vector<uint8_t> bytes;
    std::vector<std::string> strings;
    std::vector<AssembledNameUse> variableUses;
    std::vector<AssembledNameUse> functionUses;
    std::string error; // empty when the text assembled
};

AssembledCode VM_Assemble(const std::string& text);

// A code record holding an assembled program; the program's strings become the package string table
// while it lives. Construction fails the running test when the text does not assemble.
class VMTestProgram {
  public:
    explicit VMTestProgram(const std::string& text, const char* name = "test_code");
    // Assembled code as it is (its bytes may have been changed since), strings included.
    explicit VMTestProgram(const AssembledCode& assembled, const char* name = "test_code");
    ~VMTestProgram();
    VMTestProgram(const VMTestProgram&) = delete;
    VMTestProgram& operator=(const VMTestProgram&) = delete;

    // Runs the program; the result holds what it left (undefined when nothing).
    bool Run(ScriptValue* result, class CInstance* self = nullptr, class CInstance* other = nullptr,
             int32_t argc = 0, const ScriptValue* args = nullptr);

    CCode record;
    AssembledCode code;

  private:
    void Load(const char* name);
    void InstallStrings();
    std::vector<uint8_t> stringBlob;
    std::vector<uint32_t> stringOffsets;
    PackageCodeTables savedTables;
};
