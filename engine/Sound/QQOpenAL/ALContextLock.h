#pragma once
// What the layer's own files share: the current context held under its "ALC" lock, and buffer lookups.

#include "Sound/QQOpenAL/ALInternal.h"

namespace QQOpenAL {

// Takes the current context's lock for one entry point; `context` is null when none is current.
struct ContextLock {
    ContextLock();
    ~ContextLock();
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;
    // Records an error in the context, overwriting the previous one.
    void Fail(uint32_t error);
    ALCcontext_struct* context;
};

ALbuffer* FindBuffer(ALCcontext_struct* context, uint32_t name);
// Frees a buffer record and, when the buffer owns them, its samples.
void DestroyBufferRecord(ALbuffer* buffer);
// Whether some source (live or deleted) has the buffer in its queue.
bool BufferQueued(const ALCcontext_struct* context, const ALbuffer* buffer);
bool SourceHoldsBuffer(const ALsource* source, const ALbuffer* buffer);

} // namespace QQOpenAL
