#pragma once
// The audio layer's records. The audio systems reach them only through the entry points of AL.h;
// the mixer, the devices and tests read them directly.

#include "Sound/QQOpenAL/AL.h"

#include <cfloat>
#include <cstdint>

struct Mutex;
struct CThread;

namespace QQOpenAL {

inline constexpr char kDefaultBufferLabel[] = "test";

struct ALbuffer {
    ALbuffer *next = nullptr, *previous = nullptr;
    ALbuffer *queueNext = nullptr, *queuePrevious = nullptr;
    const uint8_t* data = nullptr; // the caller's bytes, not copied
    uint32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t loopStart = 0;
    uint32_t length = 0; // frames
    uint32_t inUse = 0;
    uint32_t flags = 0; // bit 0: the data is the layer's to free
    uint32_t name = 0;
    const char* label = kDefaultBufferLabel; // any other label is a memory-manager copy
};

struct ALsource {
    ALsource *next = nullptr, *previous = nullptr;
    ALbuffer *queueFirst = nullptr, *queueLast = nullptr;
    int32_t buffersQueued = 0, buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t name = 0;
    int32_t state = AL_INITIAL;
    bool firstBlock = false;
    bool nonSpatial = false;
    float channelGains[9] = {};
    int64_t startTime = 0;
    int32_t framesInBlock = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f, maxGain = 1.0f;
    float coneInnerAngle = 360.0f, coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f, maxDistance = FLT_MAX, rolloffFactor = 1.0f;
    float position[3] = {}, velocity[3] = {}, direction[3] = {};
    bool relative = false, looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;
    uint32_t fraction = 0; // 1/16384 frame
    // An offset given while stopped or initial: the next play starts there instead of at the beginning.
    bool offsetPending = false;
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
};

struct ALCcontext_struct {
    uint32_t error = AL_NO_ERROR;
    int32_t distanceModel = 0;
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f, dopplerVelocity = 1.0f, speedOfSound = 343.3f;
    uint32_t playMask = 1;
    Mutex* lock = nullptr;
    ALsource *firstSource = nullptr, *lastSource = nullptr;
    uint32_t nextSourceName = 1;
    ALsource* freeSources = nullptr;
    ALbuffer *firstBuffer = nullptr, *lastBuffer = nullptr;
    uint32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;
};

// An output device: a mixing thread asks the mixer for blocks and hands them on (or drops them).
struct ALCdevice_struct {
    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void OpenPlayback(const char*) {}
    virtual void ClosePlayback() {}
    virtual void ResetPlayback() {}
    virtual void StartPlayback() {}
    // Sets the thread's stop flag and waits for the thread to end.
    virtual void StopPlayback();
    virtual int32_t AvailableSamples() { return 0; }

    // Mixes one block into `out` and moves the sources on by it.
    void MixAndAdvance(void* out, uint32_t frames);
    uint32_t FrameBytes() const;

    uint32_t error = AL_NO_ERROR;
    int32_t format = AL_FORMAT_STEREO16;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600;
    uint32_t numUpdates = 1;
    uint32_t listenerMask = 1;
    int32_t panningChannels = 2;
    uint32_t speakerMap[9] = {};
    float panningTable[512][9] = {};
    CThread* thread = nullptr;
    uint8_t* mixBlock = nullptr;
};

// The silent device: mixes at the clock's pace and throws the blocks away.
struct ALCdevice_null : ALCdevice_struct {
    ALCdevice_null();
    ~ALCdevice_null() override;
    void StartPlayback() override;
    // One round of the mixing thread: mixes every whole update the clock says is due; false when none was.
    bool Cycle();
    int64_t start = -1;
    // The thread and the game's sound tick, when the clock changes while it plays.
    Mutex* cycling = nullptr;
};

// On the virtual clock (or a test's), mixes what the silent device owes up to now, on the calling thread.
void alcMixDueOnGameClock();

// A device without a thread for tests and benchmarks: the caller renders blocks by hand.
struct ALCdevice_offline : ALCdevice_struct {
    ALCdevice_offline();
    // Mixes `frames` frames of 16-bit stereo into `out` and advances the sources.
    void Render(int16_t* out, uint32_t frames);
};

// The current context (null when none); the mixer and the devices read it.
ALCcontext_struct* CurrentContext();
// Sets the error slot that alGetError reports first (the output device's failures).
void SetDeviceErrorSlot(uint32_t error);
// Opens a thread-less device set up like the real ones (speakers included).
ALCdevice_offline* alcOpenOfflineDevice();

// The mixer.
void ALu_SetupSpeakers(ALCdevice_struct* device);
float ALu_LutToAngle(int32_t position);
void ALu_ComputeSourceGains(const ALsource* source, const ALCcontext_struct* context,
                            const ALCdevice_struct* device, float gain, float out[9]);
float ALu_StereoChannelGain(int32_t outputChannels, int32_t sourceChannel, int32_t outputChannel);
void ALu_MixData(ALCdevice_struct* device, void* out, uint32_t frames);
void ALu_AdvanceSources(ALCdevice_struct* device, uint32_t frames);
// The time of the last mixed block (microseconds); the audio tick sets it once before the first.
int64_t ALu_LastMixTime();
void ALu_SetLastMixTime(int64_t time);
// The tick time that alSourcePlay stamps on a source.
void ALu_SetTickTime(int64_t time);
int64_t ALu_TickTime();
// Frees the mixer's blocks (program end).
void ALu_Free();

} // namespace QQOpenAL
