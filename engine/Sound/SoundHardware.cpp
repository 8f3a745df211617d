#include "Sound/SoundHardware.h"

#include "Runner/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/QQOpenAL/ALInternal.h"

using namespace QQOpenAL;

namespace {

bool g_initialised = false;
float g_masterVolume = 1.0f;
ALCcontext_struct* g_context = nullptr;

void Sound_OpenDevice() {
    if (g_context) return;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext_struct* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context) {
        if (device) alcCloseDevice(device);
        return;
    }
    alcMakeContextCurrent(context);
    g_context = context;
}

// The device's thread is stopped before the context it mixes goes away.
void Sound_CloseDevice() {
    if (!g_context) return;
    ALCdevice_struct* device = alcGetContextsDevice(g_context);
    alcMakeContextCurrent(nullptr);
    if (device) alcCloseDevice(device);
    alcDestroyContext(g_context);
    g_context = nullptr;
    ALu_Free();
}

} // namespace

void SoundHardware::Init() {
    if (Audio_Off()) return;
    g_initialised = true;
    Sound_OpenDevice();
    if (const uint32_t error = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
}

void SoundHardware::Quit() {
    if (Audio_Off() || !g_initialised) return;
    Audio_Quit();
    Sound_CloseDevice();
    g_initialised = false;
}

void SoundHardware::Tick() {
    if (Audio_Off()) return;
    Audio_CheckALError("SoundHardware::Tick");
}

void SoundHardware::SetMasterVolume(float volume) {
    g_masterVolume = volume;
}

float SoundHardware::MasterVolume() {
    return g_masterVolume;
}
