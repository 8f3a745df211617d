// Contexts, the listener, sources and the error slot.
#include "Platform/Mutex.h"
#include "Sound/QQOpenAL/ALContextLock.h"
#include "Sound/QQOpenAL/ALInternal.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace QQOpenAL {

namespace {

// Read by the mixing thread while the main thread may change it.
std::atomic<ALCcontext_struct*> g_current{nullptr};
// This slot sits outside any context, so an error can be recorded while no context is current.
// alGetError empties it before it looks at the context's own error.
uint32_t g_errorSlot = AL_NO_ERROR;
// alSourcePlay stamps this into startTime, and StartFrame in the mixer subtracts the last mix time
// from that stamp. Both must therefore be microseconds on one clock.
std::atomic<int64_t> g_tickTime{0};

// Walks the live list only. A deleted source sits on freeSources and is not found, even though its
// record and name still exist. The caller holds the context's lock, since the list can be relinked
// by other calls.
ALsource* FindSource(ALCcontext_struct* context, uint32_t name) {
    for (ALsource* source = context->firstSource; source; source = source->next)
        if (source->name == name) return source;
    return nullptr;
}

// Overwrites next, which in a recycled record still holds the free-list link. alGenSources
// therefore moves freeSources on before it calls this.
void AppendSource(ALCcontext_struct* context, ALsource* source) {
    source->next = nullptr;
    source->previous = context->lastSource;
    if (context->lastSource)
        context->lastSource->next = source;
    else
        context->firstSource = source;
    context->lastSource = source;
}

// The source must be in the live list: a null previous is taken to mean it is the first entry and
// a null next that it is the last, and the list's ends are moved on that basis.
void UnlinkSource(ALCcontext_struct* context, ALsource* source) {
    if (source->previous)
        source->previous->next = source->next;
    else
        context->firstSource = source->next;
    if (source->next)
        source->next->previous = source->previous;
    else
        context->lastSource = source->previous;
    source->next = source->previous = nullptr;
}

// Written as a positive test so that NaN, which fails every ordered comparison, is refused along
// with negative values.
bool AtLeastZero(float value) {
    return value >= 0.0f;
}

// playPosition counts frames, so dividing by the buffer's rate gives seconds: 22050 frames into a
// 44100 Hz buffer is 0.5. The division is done in double because a float cannot hold large frame
// counts exactly.
float SecondsOffset(const ALsource* source) {
    if ((source->state != AL_PLAYING && source->state != AL_PAUSED) || !source->currentBuffer) return 0.0f;
    if (source->currentBuffer->frequency <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(source->playPosition) / source->currentBuffer->frequency);
}

// alSourceStop leaves playPosition as it was, so the state decides here: a source that is neither
// playing nor paused reports 0.
uint32_t SampleOffset(const ALsource* source) {
    return source->state == AL_PLAYING || source->state == AL_PAUSED ? source->playPosition : 0;
}

// The stored float parameters that both query entry points answer.
const float* FloatField(const ALsource* source, int32_t parameter) {
    // alSourcef also uses the returned address as its write target, so a case added here becomes
    // settable as well as readable. Give it a limit in Ceiling if infinity is too generous. Null
    // means the parameter is not a stored float, and callers go on to their other cases.
    switch (parameter) {
    case AL_PITCH:
        return &source->pitch;
    case AL_GAIN:
        return &source->appliedGain; // the gain as of the last mixed block
    case AL_MIN_GAIN:
        return &source->minGain;
    case AL_MAX_GAIN:
        return &source->maxGain;
    case AL_CONE_INNER_ANGLE:
        return &source->coneInnerAngle;
    case AL_CONE_OUTER_ANGLE:
        return &source->coneOuterAngle;
    case AL_CONE_OUTER_GAIN:
        return &source->coneOuterGain;
    case AL_REFERENCE_DISTANCE:
        return &source->referenceDistance;
    case AL_MAX_DISTANCE:
        return &source->maxDistance;
    case AL_ROLLOFF_FACTOR:
        return &source->rolloffFactor;
    case AL_DOPPLER_FACTOR:
        return &source->dopplerFactor;
    default:
        return nullptr;
    }
}

// The largest value alSourcef takes for a parameter.
float Ceiling(int32_t parameter) {
    // Parameters without a limit of their own get infinity, so the one comparison in alSourcef
    // serves them all. The lower limit of zero is tested separately.
    switch (parameter) {
    case AL_MIN_GAIN:
    case AL_MAX_GAIN:
    case AL_CONE_OUTER_GAIN:
    case AL_DOPPLER_FACTOR:
        return 1.0f;
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
        return 360.0f;
    default:
        return INFINITY;
    }
}

// Each parameter listed here must also have a case in FloatField, because alGetSourcei
// dereferences that result without a null test. Pitch and the gains are not listed, so an integer
// query for them ends in AL_INVALID_ENUM.
bool TruncatedByIntegerQuery(int32_t parameter) {
    switch (parameter) {
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
    case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR:
    case AL_MAX_DISTANCE:
    case AL_DOPPLER_FACTOR:
        return true;
    default:
        return false;
    }
}

// Serves the live list and the free list alike, as both are chained through next. The link is read
// before the delete because the record is gone afterwards.
void DeleteSourceRecords(ALsource* source) {
    while (source) {
        ALsource* next = source->next;
        delete source;
        source = next;
    }
}

} // namespace

// Loads g_current once and keeps the result, so the destructor unlocks the same mutex even if
// another context is made current in between. With no current context nothing is locked, and
// callers must test context before using it.
ContextLock::ContextLock() : context(g_current) {
    if (context) Mutex_Lock(context->lock);
}
ContextLock::~ContextLock() {
    if (context) Mutex_Unlock(context->lock);
}
// Keeps one error per context: a later failure overwrites an earlier one that was not yet read. It
// must be called while the lock is held, that is, on a live ContextLock.
void ContextLock::Fail(uint32_t error) {
    if (context) context->error = error;
}

ALCcontext_struct* CurrentContext() {
    return g_current;
}

void SetDeviceErrorSlot(uint32_t error) {
    g_errorSlot = error;
}

void ALu_SetTickTime(int64_t time) {
    g_tickTime = time;
}
int64_t ALu_TickTime() {
    return g_tickTime;
}

// ---- Context and errors ----

ALCcontext_struct* alcCreateContext(ALCdevice_struct* device, const int32_t*) {
    ALCcontext_struct* context = new ALCcontext_struct;
    context->lock = Mutex_Init("ALC");
    // Every later call locks this mutex, so a context without one is not handed out. The attribute
    // list is ignored.
    if (!context->lock) {
        delete context;
        return nullptr;
    }
    context->device = device;
    return context;
}

bool alcMakeContextCurrent(ALCcontext_struct* context) {
    // Takes no lock. A call already under way finishes on the context its ContextLock loaded;
    // calls that start afterwards see the new one.
    g_current = context;
    return true;
}

ALCcontext_struct* alcGetCurrentContext() {
    return g_current;
}

ALCdevice_struct* alcGetContextsDevice(ALCcontext_struct* context) {
    return context ? context->device : nullptr;
}

void alcDestroyContext(ALCcontext_struct* context) {
    // The context must no longer be current or in use by another thread: its lock and records are
    // freed here, and g_current is left as it is. Null does nothing.
    if (!context) return;
    DeleteSourceRecords(context->firstSource);
    DeleteSourceRecords(context->freeSources);
    // The next pointer is read first because the buffer record must not be touched after
    // DestroyBufferRecord.
    for (ALbuffer* buffer = context->firstBuffer; buffer;) {
        ALbuffer* next = buffer->next;
        DestroyBufferRecord(buffer);
        buffer = next;
    }
    Mutex_Destroy(context->lock);
    delete context;
}

uint32_t alGetError() {
    // One call returns one error and clears only that one. If both the slot and the context hold
    // an error, the first call returns the slot's and the second call the context's.
    uint32_t error = g_errorSlot;
    if (error != AL_NO_ERROR) {
        g_errorSlot = AL_NO_ERROR;
        return error;
    }
    ALCcontext_struct* context = g_current.load();
    if (!context) return AL_NO_ERROR;
    MutexGuard guard(context->lock);
    error = context->error;
    context->error = AL_NO_ERROR;
    return error;
}

void alDistanceModel(int32_t model) {
    ContextLock lock;
    if (!lock.context) return;
    // The range test relies on the six distance model constants being consecutive, from inverse to
    // clamped exponent. AL_NONE lies outside that range and is accepted by name.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        lock.context->distanceModel = model;
    else
        lock.Fail(AL_INVALID_VALUE);
}

// Affects later plays only: alSourcePlay copies the mask into the source, and sources already
// playing keep the one they have.
void alSetPlayMask(uint32_t mask) {
    if (ALCcontext_struct* context = g_current.load()) context->playMask = mask;
}

// ---- Listener ----

void alListenerf(int32_t parameter, float value) {
    ContextLock lock;
    if (!lock.context) return;
    if (parameter != AL_GAIN) return lock.Fail(AL_INVALID_ENUM);
    if (!AtLeastZero(value)) return lock.Fail(AL_INVALID_VALUE);
    lock.context->listenerGain = value;
}

void alListener3f(int32_t parameter, float x, float y, float z) {
    ContextLock lock;
    if (!lock.context) return;
    float* target = nullptr;
    if (parameter == AL_POSITION) target = lock.context->listenerPosition;
    if (parameter == AL_VELOCITY) target = lock.context->listenerVelocity;
    if (!target) return lock.Fail(AL_INVALID_ENUM);
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void alListenerfv(int32_t parameter, const float* values) {
    ContextLock lock;
    if (!lock.context) return;
    switch (parameter) {
    case AL_POSITION:
    case AL_VELOCITY:
        // The nested call locks the same context again on this thread, so the mutex has to be
        // recursive. The same holds for the gain case below.
        return alListener3f(parameter, values[0], values[1], values[2]);
    case AL_GAIN:
        return alListenerf(parameter, values[0]);
    case AL_ORIENTATION:
        // Orientation is six floats, the forward vector and then the up vector. They are stored as
        // given; ALu_ComputeSourceGains normalises its own copies.
        std::memcpy(lock.context->listenerAt, values, sizeof(float) * 3);
        std::memcpy(lock.context->listenerUp, values + 3, sizeof(float) * 3);
        return;
    default:
        return lock.Fail(AL_INVALID_ENUM);
    }
}

// ---- Sources ----

void alGenSources(int32_t count, uint32_t* names) {
    ContextLock lock;
    if (!lock.context || count < 1) return;
    ALCcontext_struct* context = lock.context;
    for (int32_t i = 0; i < count; ++i) {
        // Deleted records are reused before new ones are allocated, most recently deleted first.
        // Only a new record takes a fresh name, so the name counter does not move on reuse.
        ALsource* source = context->freeSources;
        if (source) {
            // A deleted source comes back as it was left, name and all.
            context->freeSources = source->next;
        } else {
            source = new ALsource;
            source->name = context->nextSourceName++;
        }
        AppendSource(context, source);
        names[i] = source->name;
    }
}

void alDeleteSources(int32_t count, const uint32_t* names) {
    ContextLock lock;
    if (!lock.context || count < 1) return;
    ALCcontext_struct* context = lock.context;
    // Walks the live sources and looks each one up in the names, so unknown or repeated names have
    // no effect. A source taken off the live list is out of reach of the mixer from then on,
    // whatever its state.
    for (ALsource* source = context->firstSource; source;) {
        bool named = false;
        for (int32_t i = 0; i < count && !named; ++i)
            named = names[i] == source->name;
        if (!named) {
            source = source->next;
            continue;
        }
        UnlinkSource(context, source);
        source->next = context->freeSources;
        context->freeSources = source;
        // Unlinking cleared next, and it now links the free list, so the walk cannot go on from
        // this record. It starts again at the head of the live list.
        source = context->firstSource;
    }
}

void alSourcePlay(uint32_t name) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    // The old state is needed below, after the state has been overwritten, to tell a resume from a
    // fresh start.
    const int32_t previous = source->state;
    source->state = AL_PLAYING;
    source->listenerMask = lock.context->playMask;
    source->startTime = g_tickTime;
    // Tells the mixer to begin at the full target gain instead of ramping from the channel gains
    // of an earlier playback.
    source->firstBlock = true;
    // A paused source resumes where it was, and an offset set while it was stopped is kept. In the
    // other cases it rewinds, so playing a source that is already playing restarts it.
    if (previous != AL_PAUSED && !source->offsetPending) {
        source->playPosition = 0;
        source->fraction = 0;
    }
    // A pending offset counts for one play only; the next play from a stopped state starts at
    // frame 0 again.
    source->offsetPending = false;
    source->framesInBlock = 0;
}

void alSourcePause(uint32_t name) {
    ContextLock lock;
    if (!lock.context) return;
    if (ALsource* source = FindSource(lock.context, name)) source->state = AL_PAUSED;
}

void alSourceStop(uint32_t name) {
    ContextLock lock;
    if (!lock.context) return;
    if (ALsource* source = FindSource(lock.context, name)) {
        source->state = AL_STOPPED;
        // Marks the whole queue as processed, so that alSourceUnqueueBuffers lets the caller take
        // back every entry, including ones that were never played.
        source->buffersProcessed = source->buffersQueued;
        source->offsetPending = false;
    }
}

// Overrides the mask until the next alSourcePlay, which replaces it with the context's play mask.
// The mixer skips a source whose mask shares no bit with the device's.
void alSetSourceMask(uint32_t name, uint32_t mask) {
    ContextLock lock;
    if (!lock.context) return;
    if (ALsource* source = FindSource(lock.context, name)) source->listenerMask = mask;
}

void alSourcei(uint32_t name, int32_t parameter, int32_t value) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    switch (parameter) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        if (value != 0 && value != 1) return lock.Fail(AL_INVALID_VALUE);
        (parameter == AL_LOOPING ? source->looping : source->relative) = value == 1;
        return;
    case AL_BUFFER: {
        // The buffer is fixed while the source is playing or paused, because playPosition refers
        // to its frames. Stop the source first.
        if (source->state == AL_PLAYING || source->state == AL_PAUSED) return lock.Fail(AL_INVALID_VALUE);
        // Zero detaches the buffer. A name that FindBuffer does not find gives null too and has
        // the same effect, without an error.
        ALbuffer* buffer = value ? FindBuffer(lock.context, static_cast<uint32_t>(value)) : nullptr;
        source->currentBuffer = buffer;
        source->offsetPending = false;
        if (buffer) {
            source->playPosition = buffer->loopStart;
        } else {
            source->buffersProcessed = 0;
            source->playPosition = 0;
        }
        return;
    }
    case AL_DISTANCE_MODEL:
        // Stored unchecked. Attenuation treats a value it does not know as no attenuation, a
        // factor of 1.
        source->distanceModel = value;
        return;
    case AL_SOURCE_NON_SPATIAL:
        source->nonSpatial = value != 0;
        return;
    default:
        return lock.Fail(AL_INVALID_ENUM);
    }
}

void alSourcef(uint32_t name, int32_t parameter, float value) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    const bool valid = AtLeastZero(value);
    switch (parameter) {
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
        if (!valid) return lock.Fail(AL_INVALID_VALUE);
        if (parameter == AL_SAMPLE_OFFSET) {
            // Converting a double beyond the 32-bit range is undefined, so the value is capped
            // first; infinity ends up at 4294967295 too.
            source->playPosition = static_cast<uint32_t>(std::fmin(double(value), 4294967295.0));
        } else if (source->currentBuffer) {
            // Seconds become frames at the buffer's own rate: 1.5 seconds at 22050 Hz is frame
            // 33075. Without a buffer there is no rate, and the call is ignored.
            const double frames = static_cast<double>(source->currentBuffer->frequency) * value;
            source->playPosition = static_cast<uint32_t>(std::fmin(frames, 4294967295.0));
        } else {
            return;
        }
        // A playing or paused source uses the new position directly. For the others the flag keeps
        // the next alSourcePlay from rewinding to 0.
        source->offsetPending = source->state != AL_PLAYING && source->state != AL_PAUSED;
        return;
    case AL_BYTE_OFFSET:
        if (!valid) lock.Fail(AL_INVALID_VALUE);
        return;
    default:
        break;
    }
    // What is set for AL_GAIN is the target; the mixer applies it (and AL_GAIN reads what it applied).
    float* target = parameter == AL_GAIN ? &source->gain : const_cast<float*>(FloatField(source, parameter));
    if (!target) return lock.Fail(AL_INVALID_ENUM);
    // The negated comparison also refuses NaN. Infinity passes where the ceiling is infinity, so
    // code that reads these fields has to cope with it.
    if (!valid || !(value <= Ceiling(parameter))) return lock.Fail(AL_INVALID_VALUE);
    *target = parameter == AL_PITCH && value < 0.001f ? 0.001f : value;
}

void alSource3f(uint32_t name, int32_t parameter, float x, float y, float z) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    float* target = nullptr;
    if (parameter == AL_POSITION) target = source->position;
    if (parameter == AL_VELOCITY) target = source->velocity;
    if (parameter == AL_DIRECTION) target = source->direction;
    if (!target) return lock.Fail(AL_INVALID_ENUM);
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void alGetSourcei(uint32_t name, int32_t parameter, int32_t* value) {
    ContextLock lock;
    if (!lock.context) return;
    if (!value) return lock.Fail(AL_INVALID_VALUE);
    const ALsource* source = FindSource(lock.context, name);
    if (!source) return lock.Fail(AL_INVALID_NAME);
    // These fields may hold infinity, which has no integer form. The cap is the largest float
    // below 2 to the power 31, so the conversion stays in range, and fractions are cut off: 1.9
    // reads as 1.
    if (TruncatedByIntegerQuery(parameter)) {
        *value = static_cast<int32_t>(std::fmin(*FloatField(source, parameter), 2147483520.0f));
        return;
    }
    switch (parameter) {
    case AL_SOURCE_RELATIVE:
        *value = source->relative;
        return;
    case AL_LOOPING:
        *value = source->looping;
        return;
    case AL_BUFFER:
        *value = source->currentBuffer ? 1 : 0;
        return;
    case AL_SOURCE_STATE:
        *value = source->state;
        return;
    case AL_BUFFERS_QUEUED:
        *value = source->buffersQueued;
        return;
    case AL_BUFFERS_PROCESSED:
        *value = source->buffersProcessed;
        return;
    case AL_SEC_OFFSET:
        *value = static_cast<int32_t>(SecondsOffset(source));
        return;
    case AL_SAMPLE_OFFSET:
        *value = static_cast<int32_t>(SampleOffset(source));
        return;
    case AL_BYTE_OFFSET:
        *value = 0;
        return;
    case AL_SOURCE_TYPE:
        *value = source->sourceType;
        return;
    case AL_DISTANCE_MODEL:
        *value = source->distanceModel;
        return;
    default:
        return lock.Fail(AL_INVALID_ENUM);
    }
}

void alGetSourcef(uint32_t name, int32_t parameter, float* value) {
    ContextLock lock;
    if (!lock.context) return;
    if (!value) return lock.Fail(AL_INVALID_VALUE);
    const ALsource* source = FindSource(lock.context, name);
    if (!source) return lock.Fail(AL_INVALID_NAME);
    // Stored fields are answered first; what is left below is worked out from the play position.
    if (const float* field = FloatField(source, parameter)) {
        *value = *field;
        return;
    }
    switch (parameter) {
    case AL_SEC_OFFSET:
        *value = SecondsOffset(source);
        return;
    case AL_SAMPLE_OFFSET:
        *value = static_cast<float>(SampleOffset(source));
        return;
    case AL_BYTE_OFFSET:
        *value = 0.0f;
        return;
    default:
        return lock.Fail(AL_INVALID_ENUM);
    }
}

void alSourceQueueBuffers(uint32_t name, int32_t count, const uint32_t* buffers) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    for (int32_t i = 0; i < count; ++i) {
        ALbuffer* buffer = buffers[i] ? FindBuffer(lock.context, buffers[i]) : nullptr;
        // A buffer sits in one queue at a time; queueing it twice would tie the list in a knot.
        if (!buffer || BufferQueued(lock.context, buffer)) continue;
        buffer->queueNext = nullptr;
        // Entries are chained through the buffers themselves, so a buffer can hold one place only.
        // Unknown names, zero and buffers already queued are skipped without an error, and
        // buffersQueued counts just those added.
        buffer->queuePrevious = source->queueLast;
        if (source->queueLast)
            source->queueLast->queueNext = buffer;
        else
            source->queueFirst = buffer;
        source->queueLast = buffer;
        ++source->buffersQueued;
    }
    // A source with nothing to play takes up the head of its queue. One that already has a buffer
    // keeps it and reaches the new entries through queueNext.
    if (!source->currentBuffer) source->currentBuffer = source->queueFirst;
}

void alSourceUnqueueBuffers(uint32_t name, int32_t count, uint32_t* buffers) {
    ContextLock lock;
    if (!lock.context) return;
    ALsource* source = FindSource(lock.context, name);
    if (!source) return;
    // All or nothing: if fewer entries are processed than asked for, none is removed and the
    // caller's array stays untouched.
    if (count > source->buffersProcessed) return lock.Fail(AL_INVALID_VALUE);
    for (int32_t i = 0; i < count && source->queueFirst; ++i) {
        ALbuffer* buffer = source->queueFirst;
        // Names come back oldest first, in the order in which the buffers were queued.
        buffers[i] = buffer->name;
        source->queueFirst = buffer->queueNext;
        if (source->queueFirst)
            source->queueFirst->queuePrevious = nullptr;
        else
            source->queueLast = nullptr;
        buffer->queueNext = buffer->queuePrevious = nullptr;
        // After alSourceStop the current buffer can be among the processed ones. Clearing it keeps
        // the source from playing a buffer the caller now considers free.
        if (source->currentBuffer == buffer) source->currentBuffer = nullptr;
        --source->buffersQueued;
        --source->buffersProcessed;
    }
}

bool SourceHoldsBuffer(const ALsource* source, const ALbuffer* buffer) {
    return source->currentBuffer == buffer || source->queueFirst == buffer;
}

bool BufferQueued(const ALCcontext_struct* context, const ALbuffer* buffer) {
    // A link to a neighbour proves membership at once. A lone entry has none, so the heads of all
    // queues are compared, including those of deleted sources, which keep their queue while they
    // wait for reuse.
    if (buffer->queueNext || buffer->queuePrevious) return true;
    for (const ALsource* source = context->firstSource; source; source = source->next)
        if (source->queueFirst == buffer) return true;
    for (const ALsource* source = context->freeSources; source; source = source->next)
        if (source->queueFirst == buffer) return true;
    return false;
}

} // namespace QQOpenAL
