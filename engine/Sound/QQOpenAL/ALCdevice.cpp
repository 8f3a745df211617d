// Output devices: the device base, the silent clock-paced device, the SDL output device that stands
// where DirectSound stood, the thread-less device of tests, and the ALC entry points.
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Sound/QQOpenAL/ALInternal.h"
#include "Support/Support_Various.h"
#include "host/audio/Audio.h"

namespace QQOpenAL {

namespace {

// Turns the layer's sources into blocks of samples, paced by an output queue, by a clock or by a
// caller's request. Opening a playing device sets up its speakers and then starts a thread, which
// runs the device's cycle function until asked to stop. A cycle mixes into the device's mixBlock
// and advances the sources by the same number of frames, so their state keeps step with the sound.
// A subclass whose cycle uses members of its own must stop the thread in its own destructor,
// before those members go.
struct DeviceThread : CThread {
    ALCdevice_struct* device = nullptr;
    bool (*cycle)(ALCdevice_struct*) = nullptr;
};

// A cycle that did work is followed at once by another, so a backlog drains without pauses, while
// an idle one sleeps. The stop flag is read between cycles, so a stop waits for the current one to
// finish.
uint32_t MixThreadProc(CThread* thread) {
    DeviceThread* owner = static_cast<DeviceThread*>(thread);
    while (!Thread_StopRequested(thread))
        if (!owner->cycle(owner->device)) Thread_Sleep(1);
    return 0;
}

void StartMixThread(ALCdevice_struct* device, bool (*cycle)(ALCdevice_struct*), int priority) {
    DeviceThread* thread = new DeviceThread;
    // Both fields must be set before Thread_Start, since the new thread may read them at once.
    thread->device = device;
    thread->cycle = cycle;
    device->thread = thread;
    Thread_Start(thread, MixThreadProc, 0, priority);
}

// Allocates on first use and keeps that size: with the defaults, 1600 frames of 4 bytes make 6400.
// A later change of updateSize or format does not resize the block.
bool AllocateMixBlock(ALCdevice_struct* device) {
    if (!device->mixBlock)
        device->mixBlock = static_cast<uint8_t*>(
            MemoryManager_Alloc(device->updateSize * device->FrameBytes(), __FILE__, __LINE__, true));
    return device->mixBlock != nullptr;
}

// Mixes every whole update that the clock says is due since `start`, dropping the output.
bool MixDueUpdates(ALCdevice_struct* device, int64_t& start) {
    if (!AllocateMixBlock(device)) return false;
    const int64_t now = Timing_Time();
    // A negative start marks the first call: counting begins now, so earlier time is not owed.
    if (start < 0) start = now;
    // Microseconds become frames, in 64 bits because the product soon outgrows 32. At 48000 Hz,
    // 100000 microseconds make 4800 frames due, which is three updates of 1600.
    int64_t due = (now - start) * int64_t{device->frequency} / 1000000;
    if (due < int64_t{device->updateSize}) return false;
    while (due >= int64_t{device->updateSize}) {
        ALu_MixData(device, device->mixBlock, device->updateSize);
        ALu_AdvanceSources(device, device->updateSize);
        due -= device->updateSize;
        // Moves by the length of the mixed update (33333 microseconds with the defaults) rather
        // than to now, so a part update stays owed to the next call.
        start += int64_t{device->updateSize} * 1000000 / device->frequency;
    }
    return true;
}

// Plays through SDL: keeps fewer than `numUpdates` whole updates queued ahead of what is heard.
struct ALCdevice_sdl : ALCdevice_struct {
    ALCdevice_sdl() { numUpdates = 4; }
    // Has no return value, so a failure goes into the error slot that alcOpenDevice reads through
    // alGetError.
    void OpenPlayback(const char*) override {
        char reason[256] = "";
        if (!output.Open(frequency, ALu_FormatChannels(format), reason, sizeof reason))
            SetDeviceErrorSlot(AL_INVALID_VALUE);
    }
    void StartPlayback() override {
        output.Start();
        StartMixThread(this, CycleOf, 2);
    }
    static bool CycleOf(ALCdevice_struct* device) { return static_cast<ALCdevice_sdl*>(device)->Cycle(); }
    bool Cycle() {
        ALCcontext_struct* context = CurrentContext();
        if (!context || !AllocateMixBlock(this)) return false;
        if (lost || output.Lost()) return CarryOnWithoutOutput();
        const uint32_t updateBytes = updateSize * FrameBytes();
        bool mixed = false;
        // Tops the queue up to numUpdates blocks: 4 * 6400 = 25600 bytes with the defaults, about
        // 133 ms. With 20000 bytes queued, one more block makes 26400 and the loop ends.
        while (output.QueuedBytes() < numUpdates * updateBytes) {
            MixAndAdvance(mixBlock, updateSize);
            if (!output.Queue(mixBlock, updateBytes)) return CarryOnWithoutOutput();
            mixed = true;
        }
        return mixed;
    }
    // A device that went away leaves the sounds running by the clock, so they still end on time.
    bool CarryOnWithoutOutput() {
        // The flag is not reset, so the message appears once and later cycles go straight to the
        // clock.
        if (!lost) DebugConsole->Output("Audio output device lost; carrying on without sound.\n");
        lost = true;
        return MixDueUpdates(this, clockStart);
    }
    // Cycle uses the output, so the thread must end before it closes. The base destructor's stop
    // would come too late, after this class's members are destroyed.
    ~ALCdevice_sdl() override {
        StopPlayback();
        output.Close();
    }
    host::AudioOutput output;
    bool lost = false;
    int64_t clockStart = -1;
};

bool OutputDeviceWanted() {
    return !host::Audio_OutputSwitchedOff() && !CommandLine.headless;
}

ALCdevice_struct* OpenNullDevice() {
    ALCdevice_struct* device = new ALCdevice_null;
    device->OpenPlayback("null");
    // Comes before StartPlayback, because the thread may mix as soon as it runs.
    ALu_SetupSpeakers(device);
    device->ResetPlayback();
    device->StartPlayback();
    return device;
}

} // namespace

ALCdevice_struct::ALCdevice_struct() = default;

ALCdevice_struct::~ALCdevice_struct() {
    StopPlayback();
    MemoryManager_Free(mixBlock);
}

// Does nothing without a thread, so alcCloseDevice and the destructors can each call it. The
// record is deleted after the wait because the running thread still reads it.
void ALCdevice_struct::StopPlayback() {
    if (!thread) return;
    Thread_RequestStop(thread);
    Thread_WaitForEnd(thread);
    delete static_cast<DeviceThread*>(thread);
    thread = nullptr;
}

uint32_t ALCdevice_struct::FrameBytes() const {
    return static_cast<uint32_t>(ALu_FormatChannels(format) * ALu_FormatBytes(format));
}

// One lock spans both steps, so an entry point that takes it cannot change a source between mixing
// and advancing. Without a current context, `out` is left as it was.
void ALCdevice_struct::MixAndAdvance(void* out, uint32_t frames) {
    ALCcontext_struct* context = CurrentContext();
    if (!context) return;
    MutexGuard guard(context->lock);
    ALu_MixData(this, out, frames);
    ALu_AdvanceSources(this, frames);
}

ALCdevice_null::ALCdevice_null() : cycling(Mutex_Init("silent sound device")) {
    numUpdates = 1;
}

ALCdevice_null::~ALCdevice_null() {
    StopPlayback();
    Mutex_Destroy(cycling);
}

// On a clock that moves only with the game, the thread leaves the mixing to the game's sound tick
// (alcMixDueOnGameClock): a busy machine would otherwise let the thread fall behind the clock, and what
// the game hears (a sound still playing or ended) would depend on the machine's load.
void ALCdevice_null::StartPlayback() {
    StartMixThread(
        this,
        [](ALCdevice_struct* d) {
            // While the virtual clock is on this reports no work, so the thread sleeps and looks
            // again; mixing resumes here once that clock is off.
            return !Timing_VirtualClockOn() && static_cast<ALCdevice_null*>(d)->Cycle();
        },
        1);
}

// The mutex guards `start` and the mix block; without it the thread and the game's tick could both
// mix the same due updates.
bool ALCdevice_null::Cycle() {
    MutexGuard guard(cycling);
    return MixDueUpdates(this, start);
}

void alcMixDueOnGameClock() {
    if (!Timing_VirtualClockOn()) return;
    ALCcontext_struct* context = CurrentContext();
    // The cast gives null for the other kinds of device, which are left alone.
    if (auto* device = context ? dynamic_cast<ALCdevice_null*>(alcGetContextsDevice(context)) : nullptr)
        device->Cycle();
}

ALCdevice_offline::ALCdevice_offline() = default;

void ALCdevice_offline::Render(int16_t* out, uint32_t frames) {
    MixAndAdvance(out, frames);
}

ALCdevice_offline* alcOpenOfflineDevice() {
    ALCdevice_offline* device = new ALCdevice_offline;
    ALu_SetupSpeakers(device);
    return device;
}

ALCdevice_struct* alcOpenDevice(const char*) {
    if (!OutputDeviceWanted()) return OpenNullDevice();
    ALCdevice_sdl* device = new ALCdevice_sdl;
    device->OpenPlayback("null");
    if (alGetError() == AL_NO_ERROR) {
        ALu_SetupSpeakers(device);
        device->ResetPlayback();
        device->StartPlayback();
        if (alGetError() == AL_NO_ERROR) return device;
    }
    // Stops the thread if it already runs and closes the output before the silent device takes
    // over.
    delete device;
    ErrorConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    return OpenNullDevice();
}

bool alcCloseDevice(ALCdevice_struct* device) {
    if (!device) return false;
    // The thread ends first, so no cycle runs during ClosePlayback; the destructor's own stop then
    // finds nothing to do.
    device->StopPlayback();
    device->ClosePlayback();
    delete device;
    return true;
}

uint32_t alcGetError(ALCdevice_struct* device) {
    return device ? device->error : AL_NO_ERROR;
}

const char* alcGetString(ALCdevice_struct* device, int32_t parameter) {
    if (parameter == ALC_DEVICE_SPECIFIER) return device ? "QQOpenAL Device" : nullptr;
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (!device) return "";
        DebugConsole->Output(
            "QQOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    DebugConsole->Output("QQOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        DebugConsole->Output("QQOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (out && size >= 1) *out = device ? device->AvailableSamples() : 0;
}

ALCdevice_struct* alcCaptureOpenDevice(const char*, uint32_t, int32_t, int32_t) {
    return nullptr;
}

} // namespace QQOpenAL
