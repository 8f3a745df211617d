// Buffers, sample formats and the WAV reader.
#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"
#include "Sound/QQOpenAL/ALContextLock.h"

#include <cstdint>
#include <cstring>

namespace QQOpenAL {

namespace {

// Keeps the context's list of sample buffers and fills them from raw PCM or a WAV image. A buffer
// is generated empty under a new name, then pointed at the caller's bytes, and the format table
// turns those bytes into a frame count. Entry points that touch the list hold the context's lock
// while they do so and record failures in the context. The two creating functions sit on top: the
// WAV reader finds the samples and passes them to the PCM function, which calls the public entry
// points and reads their outcome through alGetError.
struct FormatInfo {
    int32_t format, channels, bytes;
};

constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1},           {AL_FORMAT_MONO16, 1, 2},
    {AL_FORMAT_STEREO8, 2, 1},         {AL_FORMAT_STEREO16, 2, 2},
    {AL_FORMAT_QUAD8, 4, 1},           {AL_FORMAT_QUAD16, 4, 2},
    {AL_FORMAT_QUAD32, 4, 4},          {AL_FORMAT_51CHN8, 6, 1},
    {AL_FORMAT_51CHN16, 6, 2},         {AL_FORMAT_51CHN32, 6, 4},
    {AL_FORMAT_61CHN8, 7, 1},          {AL_FORMAT_61CHN16, 7, 2},
    {AL_FORMAT_61CHN32, 7, 4},         {AL_FORMAT_71CHN8, 8, 1},
    {AL_FORMAT_71CHN16, 8, 2},         {AL_FORMAT_71CHN32, 8, 4},
    {AL_FORMAT_QUAD8_LOKI, 4, 1},      {AL_FORMAT_QUAD16_LOKI, 4, 2},
    {AL_FORMAT_MONO_FLOAT32, 1, 4},    {AL_FORMAT_STEREO_FLOAT32, 2, 4},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8},
};

const FormatInfo* LookUpFormat(int32_t format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

// Narrower than kFormats: the quad and surround formats have known sizes, but alBufferData refuses
// them.
bool AcceptedByBufferData(int32_t format) {
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE_EXT:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        return true;
    default:
        return false;
    }
}

// Checks before it writes, so a refused call leaves the buffer unchanged. The data must be whole
// frames: 16-bit stereo has 4-byte frames, so 12 bytes give a length of 3 and 10 bytes are
// refused. An unknown format gives a frame of 0 bytes, which is tested first to avoid dividing by
// zero.
uint32_t ALu_SetBufferData(ALbuffer* buffer, const void* data, uint32_t size, int32_t frequency,
                           int32_t format) {
    const uint32_t frameBytes = static_cast<uint32_t>(ALu_FormatChannels(format) * ALu_FormatBytes(format));
    if (frameBytes == 0 || size % frameBytes != 0) return AL_INVALID_VALUE;
    buffer->format = format;
    buffer->length = size / frameBytes;
    buffer->size = size;
    buffer->frequency = frequency;
    buffer->data = static_cast<const uint8_t*>(data);
    buffer->loopStart = 0;
    return AL_NO_ERROR;
}

// Deleted sources kept in freeSources are searched too, since one may still refer to the buffer.
bool HeldBySomeSource(const ALCcontext_struct* context, const ALbuffer* buffer) {
    for (const ALsource* source = context->firstSource; source; source = source->next)
        if (SourceHoldsBuffer(source, buffer)) return true;
    for (const ALsource* source = context->freeSources; source; source = source->next)
        if (SourceHoldsBuffer(source, buffer)) return true;
    return BufferQueued(context, buffer);
}

// Compares addresses, not text: the default label is a constant that must not be freed, and being
// inline it has one address in the whole program. Going back to it afterwards keeps a freed
// pointer out of the record.
void FreeLabel(ALbuffer* buffer) {
    if (buffer->label != kDefaultBufferLabel) MemoryManager_Free(const_cast<char*>(buffer->label));
    buffer->label = kDefaultBufferLabel;
}

// Reads a RIFF image front to back; every read and skip is checked against what remains.
class WavCursor {
  public:
    WavCursor(const uint8_t* data, uint32_t size) : at_(data), remaining_(size) {}
    bool U32(uint32_t& out) { return Read(&out, 4); }
    bool U16(uint16_t& out) { return Read(&out, 2); }
    bool Skip(uint32_t bytes) {
        // Compared with what remains rather than by adding to the pointer, so a huge chunk size
        // from the image cannot overflow. A refused skip leaves the cursor where it was.
        if (bytes > remaining_) return false;
        at_ += bytes;
        remaining_ -= bytes;
        return true;
    }
    const uint8_t* At() const { return at_; }
    uint32_t Remaining() const { return remaining_; }

  private:
    bool Read(void* out, uint32_t bytes) {
        if (bytes > remaining_) return false;
        // Copied rather than read through a cast pointer, because a field may lie at an unaligned
        // address.
        std::memcpy(out, at_, bytes); // the runner only builds for little-endian machines
        return Skip(bytes);
    }
    const uint8_t* at_;
    uint32_t remaining_;
};

struct WavFormat {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
};

bool ReadFormatChunk(WavCursor& cursor, uint32_t chunkSize, WavFormat& format) {
    // The fields below take 2 + 2 + 4 + 6 + 2 = 16 bytes, so this also keeps chunkSize - 16 from
    // wrapping. A chunk of 18 bytes has its last 2 skipped.
    if (chunkSize < 16) return false;
    if (!cursor.U16(format.tag) || !cursor.U16(format.channels) || !cursor.U32(format.rate)) return false;
    if (!cursor.Skip(6) || !cursor.U16(format.bits) || !cursor.Skip(chunkSize - 16)) return false;
    // Tag 1 is plain PCM; other encodings are refused.
    return format.tag == 1;
}

} // namespace

// The caller must hold the context's lock, both for the walk and while it uses the record. Names
// are handed out from 1, so 0 normally finds nothing.
ALbuffer* FindBuffer(ALCcontext_struct* context, uint32_t name) {
    for (ALbuffer* buffer = context->firstBuffer; buffer; buffer = buffer->next)
        if (buffer->name == name) return buffer;
    return nullptr;
}

// Does not touch the neighbours' links, so a buffer in the context's list must be unlinked first.
void DestroyBufferRecord(ALbuffer* buffer) {
    if (buffer->flags & 1) MemoryManager_Free(const_cast<uint8_t*>(buffer->data));
    FreeLabel(buffer);
    delete buffer;
}

int32_t ALu_FormatChannels(int32_t format) {
    const FormatInfo* info = LookUpFormat(format);
    return info ? info->channels : 0;
}

// Bytes of one sample of one channel; 0 for an unknown format, which callers treat as a refusal.
int32_t ALu_FormatBytes(int32_t format) {
    const FormatInfo* info = LookUpFormat(format);
    return info ? info->bytes : 0;
}

// Appends to the end of the list. Without a current context `names` is not written, so a caller
// that wants to notice must clear it beforehand.
void alGenBuffers(int32_t count, uint32_t* names) {
    ContextLock lock;
    if (!lock.context) return;
    ALCcontext_struct* context = lock.context;
    for (int32_t i = 0; i < count; ++i) {
        ALbuffer* buffer = new ALbuffer;
        buffer->name = context->nextBufferName++;
        buffer->previous = context->lastBuffer;
        if (context->lastBuffer)
            context->lastBuffer->next = buffer;
        else
            context->firstBuffer = buffer;
        context->lastBuffer = buffer;
        names[i] = buffer->name;
    }
}

void alDeleteBuffers(int32_t count, const uint32_t* names) {
    ContextLock lock;
    if (!lock.context || count < 1) return;
    ALCcontext_struct* context = lock.context;
    // Walks the buffers rather than the names, so unknown or repeated names do no harm.
    for (ALbuffer* buffer = context->firstBuffer; buffer;) {
        bool named = false;
        for (int32_t i = 0; i < count && !named; ++i)
            named = names[i] == buffer->name;
        // A buffer a source still plays or queues stays, so the mixer never reads freed samples.
        if (!named || buffer->inUse != 0 || HeldBySomeSource(context, buffer)) {
            buffer = buffer->next;
            continue;
        }
        if (buffer->previous)
            buffer->previous->next = buffer->next;
        else
            context->firstBuffer = buffer->next;
        if (buffer->next)
            buffer->next->previous = buffer->previous;
        else
            context->lastBuffer = buffer->previous;
        DestroyBufferRecord(buffer);
        // The record just freed held the link onward, so the walk starts again. Buffers that must
        // stay are passed over again, and it ends because each restart follows a removal.
        buffer = context->firstBuffer;
    }
}

void alBufferData(uint32_t name, int32_t format, const void* data, int32_t size, int32_t frequency) {
    ContextLock lock;
    if (!lock.context) return;
    if (size < 1) return lock.Fail(AL_INVALID_VALUE);
    ALbuffer* buffer = FindBuffer(lock.context, name);
    if (!buffer) return lock.Fail(AL_INVALID_NAME);
    // A buffer in use keeps its samples, since the mixer may be reading them.
    if (buffer->inUse != 0) return lock.Fail(AL_INVALID_VALUE);
    if (!AcceptedByBufferData(format)) return lock.Fail(AL_INVALID_ENUM);
    const uint32_t error = ALu_SetBufferData(buffer, data, static_cast<uint32_t>(size), frequency, format);
    if (error != AL_NO_ERROR) lock.Fail(error);
}

// On failure `value` is left unwritten. A buffer that was never filled has format 0, so its bits
// and channels read as 0.
void alGetBufferi(uint32_t name, int32_t parameter, int32_t* value) {
    ContextLock lock;
    if (!lock.context) return;
    if (!value) return lock.Fail(AL_INVALID_VALUE);
    const ALbuffer* buffer = FindBuffer(lock.context, name);
    if (!buffer) return lock.Fail(AL_INVALID_NAME);
    switch (parameter) {
    case AL_FREQUENCY:
        *value = buffer->frequency;
        return;
    case AL_BITS:
        *value = ALu_FormatBytes(buffer->format) * 8;
        return;
    case AL_CHANNELS:
        *value = ALu_FormatChannels(buffer->format);
        return;
    case AL_SIZE:
        *value = static_cast<int32_t>(buffer->size);
        return;
    default:
        return lock.Fail(AL_INVALID_ENUM);
    }
}

bool alIsBuffer(uint32_t name) {
    if (name == 0) return false;
    ContextLock lock;
    return lock.context && FindBuffer(lock.context, name);
}

// The bytes must come from the memory manager, as DestroyBufferRecord gives them back to it. An
// unknown name is ignored without an error.
void alSetBufferOwnsData(uint32_t name) {
    ContextLock lock;
    if (!lock.context) return;
    if (ALbuffer* buffer = FindBuffer(lock.context, name)) buffer->flags |= 1;
}

void alSetBufferName(uint32_t name, const char* label) {
    ContextLock lock;
    if (!lock.context || name == 0 || !label) return;
    ALbuffer* buffer = FindBuffer(lock.context, name);
    if (!buffer) return;
    // The old label goes first and the default takes its place, so the buffer still has a valid
    // label if the copy fails.
    FreeLabel(buffer);
    if (char* copy = StringDuplicate(label)) buffer->label = copy;
}

uint32_t CreateBufferFromPCM(const void* data, uint32_t size, int32_t channels, int32_t bits,
                             int32_t frequency) {
    // Stays 0 for any other pairing, such as 24-bit samples, and is then refused before a buffer
    // is made.
    int32_t format = 0;
    if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
    if (format == 0 || frequency < 1) return 0;
    // Zero beforehand, because alGenBuffers writes nothing when no context is current.
    uint32_t name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR || name == 0) return 0;
    // alBufferData takes a signed size. The limit is odd, so data cut to it passes just for 8-bit
    // mono; the larger frames are refused as not whole.
    const int32_t clampedSize = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(size);
    alBufferData(name, format, data, clampedSize, frequency);
    if (alGetError() == AL_NO_ERROR) return name;
    // A refused image leaves no buffer behind: a game that retries its load would pile them up.
    alDeleteBuffers(1, &name);
    return 0;
}

uint32_t WAV_CreateBufferFromMemory(const void* data, uint32_t size) {
    if (!data) return 0;
    WavCursor cursor(static_cast<const uint8_t*>(data), size);
    uint32_t word = 0, riffSize = 0;
    // The words are "RIFF" and, below, "WAVE" as little-endian numbers. The RIFF size is read to
    // get past it; the bounds come from `size`.
    if (!cursor.U32(word) || word != 0x46464952 || !cursor.U32(riffSize)) return 0;
    if (!cursor.U32(word) || word != 0x45564157) return 0;
    WavFormat format;
    bool formatSeen = false;
    uint32_t id = 0, chunkSize = 0;
    if (!cursor.U32(id) || !cursor.U32(chunkSize)) return 0;
    // Chunks before the data are skipped unless they give the format. Each pass consumes at least
    // the next 8-byte header or fails, so the loop ends on any image.
    while (id != 0x61746164) {  // "data"
        if (id == 0x20746D66) { // "fmt "
            if (!ReadFormatChunk(cursor, chunkSize, format)) return 0;
            formatSeen = true;
        } else if (!cursor.Skip(chunkSize)) {
            return 0;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes is followed by one that its size
        // does not count.
        if ((chunkSize & 1) && cursor.Remaining() > 0) cursor.Skip(1);
        if (!cursor.U32(id) || !cursor.U32(chunkSize)) return 0;
    }
    // A rate of no samples, or more than a buffer's frequency holds, is damage.
    if (!formatSeen || format.rate == 0 || format.rate > uint32_t{INT32_MAX}) return 0;
    // A "data" chunk longer than the image is cut to the whole frames that are there.
    uint32_t dataSize = chunkSize < cursor.Remaining() ? chunkSize : cursor.Remaining();
    // If the header promises 1000 bytes of 16-bit stereo and 403 remain, 403 % 4 = 3 are dropped
    // and 400 are used. A frame size of 0 skips the trimming, and CreateBufferFromPCM then refuses
    // the format.
    if (chunkSize > cursor.Remaining()) {
        const uint32_t frameBytes = uint32_t{format.channels} * (format.bits / 8u);
        if (frameBytes > 0) dataSize -= dataSize % frameBytes;
    }
    // The buffer points into the image, so the image must outlive it.
    return CreateBufferFromPCM(cursor.At(), dataSize, format.channels, format.bits,
                               static_cast<int32_t>(format.rate));
}

} // namespace QQOpenAL
