// Choosing the output device: SDL when it opens, the silent clock-paced device otherwise.
#include "Platform/Thread.h"
#include "Base/CommandLine.h"
#include "Sound/QQOpenAL/ALInternal.h"
#include "host/audio/Audio.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace QQOpenAL;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    // A null value unsets the variable. The name is kept as a bare pointer, so it must outlive
    // this object, as the string literals passed by the tests do.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before the change below, because a later setenv or
        // unsetenv may invalidate the pointer getenv returned.
        saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Newest first, so that a variable set twice ends with its first saved value: the second
        // entry holds only what the test itself had set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->present)
                setenv(it->name, it->value.c_str(), 1);
            else
                unsetenv(it->name);
        }
    }

  private:
    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable that was unset from one that was set to an empty string, since both are
        // saved with an empty value.
        bool present;
    };
    std::vector<Saved> saved_;
};

// Plays a tenth of a second of silence and waits for the device to finish it (bounded by a count of
// short waits, far past what a loaded machine needs).
bool PlaysToTheEnd(ALCdevice_struct* device) {
    // Takes over the device and closes it, so a test that calls this must not close the device
    // again.
    ALCcontext_struct* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    static const int16_t samples[4800] = {};
    uint32_t source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    // 4800 samples at 48000 a second last 0.1 s; sizeof gives their size in bytes, 9600.
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcePlay(source);
    int32_t state = AL_PLAYING;
    // 6000 waits of at least 5 ms allow 30 s or more. If they run out, the state is still
    // AL_PLAYING and the result is false.
    for (int wait = 0; wait < 6000 && state == AL_PLAYING; ++wait) {
        Thread_Sleep(5);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    alcMakeContextCurrent(nullptr);
    alcCloseDevice(device);
    alcDestroyContext(context);
    ALu_Free();
    return state == AL_STOPPED;
}

// Opens the output device as the program does under the given settings.
ALCdevice_struct* OpenWith(ScopedEnvironment& environment, const char* velAudio, const char* sdlDriver) {
    // Both variables are set before the device is opened, and a null one is removed, so settings
    // from the shell that runs the tests cannot change the outcome.
    environment.Set("VEL_AUDIO", velAudio);
    environment.Set("SDL_AUDIODRIVER", sdlDriver);
    return alcOpenDevice(nullptr);
}

TEST(AudioOutput, AnUnknownSdlDriverFallsBackToTheSilentDevice) {
    ConsoleCapture consoles;
    ScopedEnvironment environment;
    ALCdevice_struct* device = OpenWith(environment, nullptr, "no_such_driver");
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(consoles.error.text,
              "Could not initialize audio output device.  Falling back to use dummy output.\n");
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the failure was reported once";
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "QQOpenAL Device");
    EXPECT_TRUE(PlaysToTheEnd(device)) << "sounds still end on the silent device";
}

TEST(AudioOutput, TestRunsTakeTheSilentDeviceWithoutAMessage) {
    ConsoleCapture consoles;
    ScopedEnvironment environment;
    ALCdevice_struct* device = OpenWith(environment, "none", nullptr);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(consoles.error.text, "");
    alcCloseDevice(device);
}

TEST(AudioOutput, HeadlessRunsTakeTheSilentDevice) {
    ConsoleCapture consoles;
    ScopedEnvironment environment;
    // The flag is global, so it is put back right after the opening. The dummy driver does open,
    // as the last test shows, so here the flag alone brings the silent device.
    CommandLine.headless = true;
    ALCdevice_struct* device = OpenWith(environment, nullptr, "dummy");
    CommandLine.headless = false;
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(consoles.error.text, "");
    alcCloseDevice(device);
}

TEST(AudioOutput, TheSdlDeviceQueuesWholeUpdatesAndSoundsEndOnTime) {
    ConsoleCapture consoles;
    ScopedEnvironment environment;
    ALCdevice_struct* device = OpenWith(environment, nullptr, "dummy");
    ASSERT_NE(device, nullptr);
    // SDL's dummy driver needs no sound hardware. If the silent device came back instead, the
    // captured error text tells why.
    EXPECT_EQ(dynamic_cast<ALCdevice_null*>(device), nullptr) << consoles.error.text;
    EXPECT_EQ(device->numUpdates, 4u);
    EXPECT_TRUE(PlaysToTheEnd(device));
}

} // namespace
