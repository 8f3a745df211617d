/*
 * Frees the interpreter's two working blocks, and the bytecode itself only when owned.
 */
#include "Code/VMBuffer.h"
#include "Platform/MemoryManager.h"

VMBuffer::VMBuffer(uint8_t* code, int32_t size, bool ownsCode) : size(size), code(code), ownsCode(ownsCode) {}

VMBuffer::~VMBuffer() {
    MemoryManager_Free(jumpTable);
    MemoryManager_Free(convertedCode);
    if (ownsCode) MemoryManager_Free(code);
}
