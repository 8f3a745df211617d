#pragma once
// The bytes of one piece of bytecode with the interpreter's working blocks for it.

#include <cstdint>

class VMBuffer {
  public:
    // ownsCode: the bytes are the buffer's to free (they do not lie inside the game package).
    VMBuffer(uint8_t* code, int32_t size, bool ownsCode);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t size;
    int32_t locals = 0;
    int32_t arguments = 0;
    uint8_t* code;
    void* jumpTable = nullptr; // working blocks of the interpreter, made on first run
    void* convertedCode = nullptr;
    bool ownsCode;
    // Set by VMBuffer_Prepare: 1 checked and ready, -1 refused, 0 not yet looked at. The index table
    // (in jumpTable) holds, per 4 bytes of code, the number of the instruction that starts there or -1.
    int8_t prepared = 0;
    int32_t instructionCount = 0;
    int32_t* IndexTable() const { return static_cast<int32_t*>(jumpTable); }
};
