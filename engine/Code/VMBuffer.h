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
};
