#pragma once
// The runner's own audio layer: an OpenAL-1.1-shaped interface (its names and enumeration values)
// over a software mixer. It accepts only the parameters the audio systems use; everything else is an
// error or ignored, as each entry point says.

#include <cstdint>

namespace QQOpenAL {

struct ALCcontext_struct;
struct ALCdevice_struct;

// ---- Enumerations ----
constexpr int32_t AL_NONE = 0;
constexpr int32_t AL_SOURCE_RELATIVE = 0x202;
constexpr int32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr int32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int32_t AL_PITCH = 0x1003;
constexpr int32_t AL_POSITION = 0x1004;
constexpr int32_t AL_DIRECTION = 0x1005;
constexpr int32_t AL_VELOCITY = 0x1006;
constexpr int32_t AL_LOOPING = 0x1007;
constexpr int32_t AL_BUFFER = 0x1009;
constexpr int32_t AL_GAIN = 0x100A;
constexpr int32_t AL_MIN_GAIN = 0x100D;
constexpr int32_t AL_MAX_GAIN = 0x100E;
constexpr int32_t AL_ORIENTATION = 0x100F;
constexpr int32_t AL_SOURCE_STATE = 0x1010;
constexpr int32_t AL_INITIAL = 0x1011;
constexpr int32_t AL_PLAYING = 0x1012;
constexpr int32_t AL_PAUSED = 0x1013;
constexpr int32_t AL_STOPPED = 0x1014;
constexpr int32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr int32_t AL_MAX_DISTANCE = 0x1023;
constexpr int32_t AL_SEC_OFFSET = 0x1024;
constexpr int32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t AL_BYTE_OFFSET = 0x1026;
constexpr int32_t AL_SOURCE_TYPE = 0x1027;
constexpr int32_t AL_UNDETERMINED = 0x1030;
constexpr int32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr int32_t AL_DISTANCE_MODEL = 0xD000;
constexpr int32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr int32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr int32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
// The layer's own: a non-zero value skips all 3-D computation for the source.
constexpr int32_t AL_SOURCE_NON_SPATIAL = 0xE000;

constexpr int32_t AL_FREQUENCY = 0x2001;
constexpr int32_t AL_BITS = 0x2002;
constexpr int32_t AL_CHANNELS = 0x2003;
constexpr int32_t AL_SIZE = 0x2004;

constexpr int32_t AL_FORMAT_MONO8 = 0x1100;
constexpr int32_t AL_FORMAT_MONO16 = 0x1101;
constexpr int32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr int32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr int32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr int32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr int32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr int32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr int32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr int32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr int32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr int32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr int32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr int32_t AL_FORMAT_71CHN32 = 0x1212;
constexpr int32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr int32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr int32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

constexpr uint32_t AL_NO_ERROR = 0;
constexpr uint32_t AL_INVALID_NAME = 0xA001;
constexpr uint32_t AL_INVALID_ENUM = 0xA002;
constexpr uint32_t AL_INVALID_VALUE = 0xA003;

constexpr int32_t ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t ALC_CAPTURE_SAMPLES = 0x312;

// ---- Context and errors ----
ALCcontext_struct* alcCreateContext(ALCdevice_struct* device, const int32_t* attributes);
bool alcMakeContextCurrent(ALCcontext_struct* context);
ALCcontext_struct* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext_struct* context);
// Frees the context with its sources, buffers (data they own included) and lock.
void alcDestroyContext(ALCcontext_struct* context);
// The device's error slot, else the current context's error; the one reported is cleared.
uint32_t alGetError();
void alDistanceModel(int32_t model);
void alSetPlayMask(uint32_t mask);

// ---- Listener ----
void alListenerf(int32_t parameter, float value);
void alListener3f(int32_t parameter, float x, float y, float z);
void alListenerfv(int32_t parameter, const float* values);

// ---- Sources ----
void alGenSources(int32_t count, uint32_t* names);
void alDeleteSources(int32_t count, const uint32_t* names);
void alSourcePlay(uint32_t name);
void alSourcePause(uint32_t name);
void alSourceStop(uint32_t name);
void alSourcei(uint32_t name, int32_t parameter, int32_t value);
void alSourcef(uint32_t name, int32_t parameter, float value);
void alSource3f(uint32_t name, int32_t parameter, float x, float y, float z);
void alGetSourcei(uint32_t name, int32_t parameter, int32_t* value);
void alGetSourcef(uint32_t name, int32_t parameter, float* value);
void alSourceQueueBuffers(uint32_t name, int32_t count, const uint32_t* buffers);
void alSourceUnqueueBuffers(uint32_t name, int32_t count, uint32_t* buffers);
void alSetSourceMask(uint32_t name, uint32_t mask);

// ---- Buffers ----
int32_t ALu_FormatChannels(int32_t format);
int32_t ALu_FormatBytes(int32_t format);
void alGenBuffers(int32_t count, uint32_t* names);
// Deletes only buffers that no source plays or holds in its queue.
void alDeleteBuffers(int32_t count, const uint32_t* names);
// Keeps the caller's pointer: the bytes must stay valid while the buffer may play.
void alBufferData(uint32_t name, int32_t format, const void* data, int32_t size, int32_t frequency);
void alGetBufferi(uint32_t name, int32_t parameter, int32_t* value);
bool alIsBuffer(uint32_t name);
// The buffer frees its memory-manager data when deleted.
void alSetBufferOwnsData(uint32_t name);
void alSetBufferName(uint32_t name, const char* label);
// A buffer of 8- or 16-bit mono or stereo samples at a positive frequency; 0 (and no buffer) on failure.
uint32_t CreateBufferFromPCM(const void* data, uint32_t size, int32_t channels, int32_t bits,
                             int32_t frequency);
// A buffer pointing into a RIFF WAVE image in memory; 0 when the image is not 8/16-bit PCM or is cut short.
uint32_t WAV_CreateBufferFromMemory(const void* data, uint32_t size);

// ---- Devices ----
ALCdevice_struct* alcOpenDevice(const char* name);
bool alcCloseDevice(ALCdevice_struct* device);
uint32_t alcGetError(ALCdevice_struct* device);
const char* alcGetString(ALCdevice_struct* device, int32_t parameter);
void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format,
                                       int32_t bufferSize);

} // namespace QQOpenAL
