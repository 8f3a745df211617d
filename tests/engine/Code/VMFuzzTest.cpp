// Bytecode is outside input: every prefix and thousands of seeded mutations of a program that uses most
// instructions must run or stop with an error, never read outside the code or the stack (the sanitizer
// build watches the reads) and never hang (each run is bounded by an instruction count).

#include "tests/support/FixtureGame.h"
#include "tests/support/BytecodeFuzz.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/VMAssembler.h"

#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"
#include "Object/Instance.h"
#include "Script/Script_Main.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace fixture_game;
using fuzz_support::HarmlessBuiltins;

// Calls `script` (a two-argument script's bytecode) with real numbers and with a real and an int32.
std::string Program(int32_t script) {
    const std::string call = "call.i script:" + std::to_string(script) + " 2\n";
    return R"(
    push.d 2.5
    conv.d.v
    pop.v.v local 100004
    push.l.v 100004
    push.l.v 100004
    )" + call +
           R"(
    pop.v.v local 100004
    push.s "abc"
    conv.s.v
    pop.v.v local 100000
    push.d 1.5
    push.i 2
    add.i.d
    conv.d.v
    pop.v.v global 100002
    push.d 4
    push.i.i 3
    pop.v.d local 100003[]
    push.i 0
    pop.v.i local 100001
top:
    push.l.v 100001
    push.i 1
    conv.i.v
    add.v.v
    dup.v 0
    pop.v.v local 100001
    push.i 8
    conv.i.v
    set.v.v lt
    bt top
    push.i.i 2
    pushenv done
body:
    push.v self 100007
    popz.v
done:
    popenv body
    push.l.v 100001
    push.l.v 100004
    )" + call +
           R"(
    pop.v.v local 100004
    push.l.v 100000
    push.g.v 100002
    call.i 1 2
    dup.v swap 1 0
    popz.v
    push.i.i 5
    break 65535
    popz.i
    push.l 7
    push.i 2
    shl.i.l
    conv.l.v
    neg.v.v
    push.d 3
    conv.d.v
    mod.v.v
    ret.v
)";
}

bool RunOnce(const AssembledCode& code) {
    VMTestProgram program(code);
    RuntimeErrorCapture errors;
    ScriptValue result;
    ValueSetUndefined(&result);
    bool ran = program.Run(&result);
    ValueFree(&result);
    return ran;
}

TEST(InterpreterFuzz, PrefixesAndMutationsRunOrFailCleanly) {
    FixtureGame game;
    ASSERT_TRUE(game.Load()) << game.bindingMessage;
    CInstance* instance = game.Place(obj::fx_other);
    ValueSetReal(instance->SlotCell(slot::hp.index), 3);
    HarmlessBuiltins builtins;
    VMTestProgram callee("push.v arg 1\npush.v arg 0\nadd.v.v\nret.v\n", "fx_vm_fuzz_callee");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    AssembledCode code = VM_Assemble(Program(script::fx_visit));
    ASSERT_EQ(code.error, "");
    VM_InstructionLimit = 2000;
    {
        VMTestProgram whole(code);
        ScriptValue result;
        ValueSetUndefined(&result);
        RuntimeErrorCapture errors;
        EXPECT_TRUE(whole.Run(&result));
        EXPECT_EQ(errors.Text(), "");
        ValueFree(&result);
    }
    for (size_t length = 0; length <= code.bytes.size(); ++length) {
        AssembledCode prefix = code;
        prefix.bytes.resize(length);
        RunOnce(prefix);
    }

    std::mt19937 random(68);
    int ran = 0;
    for (int round = 0; round < 10000; ++round) {
        AssembledCode mutated = code;
        fuzz_support::MutateWords(mutated.bytes, random);
        ran += RunOnce(mutated);
    }
    VM_InstructionLimit = 0;
    Script_Scripts[script::fx_visit]->bytecode = nullptr;
    EXPECT_GT(ran, 0); // some mutations still run to the end
}

} // namespace
