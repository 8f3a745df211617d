#pragma once
// What the interpreter's two loops read alike from an instruction stream.

#include <cstdint>
#include <cstring>

// The variable scope of a script's arguments.
constexpr int32_t SCOPE_ARGUMENT = -13;

// One instruction or operand word, wherever it lies in the code.
inline uint32_t ReadWord(const uint8_t* at) {
    uint32_t word;
    memcpy(&word, at, 4);
    return word;
}
