// Streams (Ogg files on disk played through the stream players) and the recorder built-ins. This
// runner opens no capture device: the audio layer lists none, so every recorder request is refused.
#include "Base/LoadSave.h"
#include "Base/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/AL.h"
#include "Support/Support_Data_Structures.h"

#include <cstring>

using namespace QQOpenAL;

namespace {

// Keeps streams in numbered slots and answers the recorder calls. A stream's id is
// kAudioStreamBase plus its slot in Audio.streams, so slots are emptied and refilled but never
// shifted while ids are in use. Destroying a stream only stops its voices and marks it; the later
// collect pass frees it once no player channel plays it. Recorder queries index the device list
// left by the last count call.
constexpr int32_t kPathLimit = 2048;
constexpr int32_t kStreamBufferS16 = 4;

// Null for an id outside the stream range, a slot past the end, or a slot already collected. A
// destroyed stream is still returned until then, so callers check the flag themselves.
CAudioSound* StreamSlot(int32_t id) {
    if (!Audio_IsStreamId(id)) return nullptr;
    const size_t slot = size_t(id - kAudioStreamBase);
    return slot < Audio.streams.size() ? Audio.streams[slot].get() : nullptr;
}

// The save area first, then the read location; empty when neither has the file.
std::string StreamPath(const char* fileName) {
    char path[kPathLimit] = "";
    // Both the existence test and the name building must succeed; if either fails here, the read
    // location is tried next.
    if (LoadSave_SaveFileExists(fileName) && LoadSave_GetSaveFileName(path, sizeof path, fileName))
        return path;
    if (LoadSave_BundleFileExists(fileName) && LoadSave_GetBundleFileName(path, sizeof path, fileName))
        return path;
    return {};
}

int32_t EnumerateRecorders() {
    Audio.recorderDevices.clear();
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The names lie end to end, each with its own terminator, and an empty name ends the list:
    // "A\0B\0\0" yields two devices. A null list yields none.
    for (const char* name = names; name && *name; name += std::strlen(name) + 1)
        Audio.recorderDevices.emplace_back(name);
    return static_cast<int32_t>(Audio.recorderDevices.size());
}

} // namespace

bool Audio_IsStreamId(int32_t id) {
    return id >= kAudioStreamBase && id < kAudioVoiceBase;
}

int32_t Audio_CreateStream(const char* fileName) {
    const char* name = fileName ? fileName : "";
    const std::string path = StreamPath(name);
    if (path.empty()) {
        DebugConsole->Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    size_t slot = 0;
    // Takes the lowest free slot: with slots 0 and 2 in use, the new stream gets slot 1 and id
    // kAudioStreamBase + 1. A destroyed but uncollected stream still fills its slot, so its id is
    // not reused yet.
    while (slot < Audio.streams.size() && Audio.streams[slot])
        ++slot;
    if (slot == Audio.streams.size()) Audio.streams.emplace_back();
    auto stream = std::make_unique<CAudioSound>();
    stream->fileName = path;
    stream->resolvedPath = path;
    stream->streamed = stream->compressed = true;
    stream->alBuffer = 0;
    stream->length = 0.0f;
    Audio.streams[slot] = std::move(stream);
    const int32_t id = kAudioStreamBase + static_cast<int32_t>(slot);
    DebugConsole->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (!Audio_IsStreamId(id)) {
        DebugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    CAudioSound* stream = StreamSlot(id);
    if (!stream || stream->destroyed) return -1;
    for (auto& voice : Audio.voices)
        if (voice->soundId == id) Audio_StopVoice(voice.get(), true);
    // The object must outlive this call because player channels hold plain pointers to it. The
    // mark also makes a second destroy return -1.
    stream->destroyed = true;
    return 1;
}

void Audio_CollectStreams() {
    // Resets the slot without erasing it, which keeps the ids of later streams valid.
    for (auto& stream : Audio.streams)
        if (stream && stream->destroyed && !OggAudio.Plays(stream.get())) stream.reset();
}

// Frees every stream without asking the players, so no channel may still be using one.
void Audio_FreeStreams() {
    Audio.streams.clear();
}

// ---- Recorders ----

int32_t Audio_GetRecorderCount() {
    return EnumerateRecorders();
}

int32_t Audio_GetRecorderInfo(int32_t device) {
    const int32_t count = static_cast<int32_t>(Audio.recorderDevices.size());
    if (device < 0 || device > count) {
        DebugConsole->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    // With two devices listed, 0 and 1 pass, 2 gets this message and 3 or more the one above.
    if (device == count) {
        DebugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    // Each entry is a key, a number and a string; a null string means the number is the value.
    return CreateDsMap(5, "name", 0.0, Audio.recorderDevices[size_t(device)].c_str(), "index", double(device),
                       nullptr, "data_format", double(kStreamBufferS16), nullptr, "sample_rate", 16000.0,
                       nullptr, "channels", 0.0, nullptr);
}

int32_t Audio_StartRecording(int32_t device) {
    const int32_t count = static_cast<int32_t>(Audio.recorderDevices.size());
    if (device < 0 || device > count) {
        DebugConsole->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (device == count) {
        DebugConsole->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // A listed device would be opened here; the audio layer lists none and opens none.
    const char* name = Audio.recorderDevices[size_t(device)].c_str();
    // Asks for 16-bit mono at 16000 Hz with room for 32000 samples, which is two seconds.
    if (!alcCaptureOpenDevice(name, 16000, AL_FORMAT_MONO16, 32000)) {
        Audio_CheckALError("alcCaptureOpenDevice");
        DebugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
    }
    return -1;
}

int32_t Audio_StopRecording(int32_t recorder) {
    if (recorder >= 0 && size_t(recorder) < Audio.recorders.size() && Audio.recorders[size_t(recorder)] &&
        Audio.recorders[size_t(recorder)]->recording) {
        // Empties the slot but keeps it, so other recorder numbers stay valid and stopping this
        // one again returns -1.
        Audio.recorders[size_t(recorder)].reset();
        return 0;
    }
    DebugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
    return -1;
}

void Audio_StopRecorders() {
    Audio.recorders.clear();
}
