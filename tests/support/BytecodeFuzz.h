#pragma once
// Fuzzing of bytecode: a built-in table of three harmless functions (each gives back its first argument, or
// 1) in place of the real one while it lives, so that fuzzed bytecode calling built-ins at random touches
// nothing else, and the mutation of code words.

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"

namespace fuzz_support {

inline void F_Echo(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (argc > 0)
        ValueCopy(result, &args[0]);
    else
        ValueSetReal(result, 1);
}

struct HarmlessBuiltins {
    HarmlessBuiltins() : savedTable(BuiltinFunctions), savedCount(BuiltinFunctionCount) {
        for (int i = 0; i < 3; ++i) {
            snprintf(table[i].name, sizeof table[i].name, "fx_fuzz_%d", i);
            table[i].code = F_Echo;
            table[i].argumentCount = -1;
        }
        BuiltinFunctions = table;
        BuiltinFunctionCount = 3;
    }
    ~HarmlessBuiltins() {
        BuiltinFunctions = savedTable;
        BuiltinFunctionCount = savedCount;
    }
    HarmlessBuiltins(const HarmlessBuiltins&) = delete;
    HarmlessBuiltins& operator=(const HarmlessBuiltins&) = delete;
    BuiltinFunctionEntry table[3] = {};
    BuiltinFunctionEntry* savedTable;
    int32_t savedCount;
};

// Changes one to three instruction words of the code: a flipped bit, a random word, another opcode, another
// immediate or other types.
inline void MutateWords(std::vector<uint8_t>& bytes, std::mt19937& random) {
    static const uint8_t opcodes[] = {0x05, 0x07, 0x08, 0x0C, 0x0D, 0x11, 0x15, 0x45, 0x80,
                                      0x84, 0x86, 0x99, 0x9C, 0x9D, 0x9E, 0xB6, 0xB7, 0xBA,
                                      0xBB, 0xC0, 0xC1, 0xC2, 0xC3, 0xD9, 0xFF};
    int changes = 1 + int(random() % 3);
    for (int c = 0; c < changes; ++c) {
        size_t word = (random() % (bytes.size() / 4)) * 4;
        uint32_t value;
        memcpy(&value, &bytes[word], 4);
        switch (random() % 5) {
        case 0:
            value ^= 1u << (random() % 32);
            break;
        case 1:
            value = uint32_t(random());
            break;
        case 2:
            value = (value & 0x00FFFFFFu) | uint32_t(opcodes[random() % sizeof opcodes]) << 24;
            break;
        case 3:
            value = (value & 0xFFFF0000u) | (random() & 0xFFFF);
            break;
        default:
            value = (value & 0xFF00FFFFu) | (random() & 0xFF) << 16;
            break;
        }
        memcpy(&bytes[word], &value, 4);
    }
}

} // namespace fuzz_support
