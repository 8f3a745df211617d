#pragma once
// The buffer table: scripts and other subsystems hold buffers by integer id. Ids are slot indices;
// the lowest free slot is reused; the table starts at 32 slots and doubles when full.

#include <cstdint>

class IBuffer;
struct ScriptValue;

// The lowest free id, taken; the table grows when none is free.
int32_t Buffer_ReserveId();
// A new buffer of the type (fixed, grow, wrap, vertex: standard; fast: bytes only) under a new id;
// an unknown type is a fatal error and answers -1.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fixed buffer of alignment 1 over a memory-manager block, which it frees when owns is set.
int32_t Buffer_CreateFromMemory(uint8_t* block, int32_t size, bool owns);
// Stores a buffer made elsewhere under a new id; the table owns it from now on.
int32_t Buffer_Adopt(IBuffer* buffer);
// Null for ids outside the table and for free slots.
IBuffer* Buffer_GetById(int32_t id);
uint8_t* Buffer_GetData(IBuffer* buffer);
void Buffer_Delete(int32_t id);
// Writes a value at the buffer's position; an id without a buffer is the fatal
// "Illegal Buffer Index %d" and -1.
int32_t Buffer_WriteValue(int32_t id, int32_t dataType, ScriptValue* value);
// At shutdown: every buffer is deleted and the table emptied.
void Buffer_DeleteAll();
// Registers the buffer built-ins.
void Buffer_InitFunctions();
