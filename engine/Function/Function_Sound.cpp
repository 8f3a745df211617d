// Each wrapper checks the audio switch, reads its arguments, calls one worker of the audio system and
// stores the answer. With "-noaudio" every audio_ function does nothing and leaves its result undefined.
#include "Function/Function_Sound.h"

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Option/Option_Main.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/CDAudio.h"
#include "Sound/Mci.h"
#include "Sound/Sound_Main.h"
#include "Sound/SoundHardware.h"

namespace {

using Args = ScriptValue*;

// Releases what result held before the string is stored, since overwriting it directly would lose
// the old content without giving it back. The wrappers that answer with text go through here.
void SetText(ScriptValue* result, const char* text) {
    ValueRelease(result);
    ValueSetString(result, text);
}

// Gives the wrappers one signature that fits BuiltinFunctionCode. The two instances and the
// argument count are left unnamed, so a body cannot check how many arguments came; it relies on
// the count in its kSoundBuiltins row. A wrapper that reads a further argument needs that row
// changed too.
#define VEL_SOUND_BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t, Args args)

VEL_SOUND_BUILTIN(F_AudioListenerPosition) {
    if (Audio_Off()) return;
    // This older form has no listener argument and acts on listener 0, so the coordinates start at
    // argument 0. In F_AudioListenerSetPosition they start at argument 1.
    Audio_SetListenerPosition(0, static_cast<float>(ArgReal(args, 0)), static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)));
}
VEL_SOUND_BUILTIN(F_AudioListenerVelocity) {
    if (Audio_Off()) return;
    Audio_SetListenerVelocity(0, static_cast<float>(ArgReal(args, 0)), static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)));
}
// Reads six consecutive numbers starting at argument first and passes them on in the same order.
// audio_listener_orientation starts at 0 for the fixed listener 0; audio_listener_set_orientation
// starts at 1, because its argument 0 is the listener.
void SetOrientation(int32_t listener, Args args, int32_t first) {
    float v[6];
    for (int32_t i = 0; i < 6; ++i)
        v[i] = static_cast<float>(ArgReal(args, first + i));
    Audio_SetListenerOrientation(listener, v[0], v[1], v[2], v[3], v[4], v[5]);
}
VEL_SOUND_BUILTIN(F_AudioListenerOrientation) {
    if (!Audio_Off()) SetOrientation(0, args, 0);
}
VEL_SOUND_BUILTIN(F_AudioSystem) {
    // A stored 0 means that the audio system is not active. With the audio switch off nothing is
    // stored, so a script can tell the two cases apart.
    if (!Audio_Off()) ValueAssignReal(result, Audio_IsActive() ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioPlaySound) {
    if (Audio_Off()) return;
    // The locals fix the reading order from first to last. C++ leaves open in which order the
    // arguments of one call are evaluated, so reading them all inside the call would not guarantee
    // it. Other wrappers here use locals in the same way.
    const int32_t sound = ArgInt32(args, 0);
    const double priority = ArgReal(args, 1);
    const int32_t loop = ArgInt32(args, 2);
    ValueAssignReal(result, Audio_PlaySound(sound, priority, loop));
}
VEL_SOUND_BUILTIN(F_AudioStopSound) {
    if (!Audio_Off()) Audio_StopSound(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioPauseSound) {
    if (!Audio_Off()) Audio_PauseSound(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioResumeSound) {
    if (!Audio_Off()) Audio_ResumeSound(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioPauseAll) {
    if (!Audio_Off()) Audio_PauseAll();
}
VEL_SOUND_BUILTIN(F_AudioResumeAll) {
    if (!Audio_Off()) Audio_ResumeAll();
}
VEL_SOUND_BUILTIN(F_AudioIsPlaying) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_IsPlaying(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioIsPaused) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_IsPaused(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioExists) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_Exists(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioMasterGain) {
    // Sets the gain of listener 0; F_AudioSetMasterGain is the form that lets the script choose
    // the listener.
    if (!Audio_Off()) Audio_SetMasterGain(0, ArgReal(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioGetType) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetType(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioChannelNum) {
    if (!Audio_Off()) Audio_SetChannelCount(ArgInt32(args, 0));
}

// The music functions of an older audio system only say so.
void Deprecated(ScriptValue* result, bool audioSwitchApplies, const char* message, bool answersZero) {
    // The test comes before the output, so with audio switched off the notice is not printed
    // either, unless the caller passes false for audioSwitchApplies.
    if (audioSwitchApplies && Audio_Off()) return;
    // The message goes through "%s" and is not used as the format itself, so a percent sign in it
    // would be printed as it stands.
    DebugConsole->Output("%s", message);
    if (answersZero) ValueAssignReal(result, 0);
}
VEL_SOUND_BUILTIN(F_AudioPlayMusic) {
    // The only one of the music functions to pass false for the switch: its notice is printed even
    // when audio is off.
    Deprecated(result, false, "audio_play_music :: deprecated function\n", false);
}
VEL_SOUND_BUILTIN(F_AudioStopMusic) {
    Deprecated(result, true, "audio_stop_music :: deprecated function\n", false);
}
VEL_SOUND_BUILTIN(F_AudioPauseMusic) {
    Deprecated(result, true, "audio_pause_music :: deprecated function\n", false);
}
VEL_SOUND_BUILTIN(F_AudioResumeMusic) {
    Deprecated(result, true, "audio_resume_music :: deprecated function\n", false);
}
VEL_SOUND_BUILTIN(F_AudioMusicIsPlaying) {
    // Answers 0, so a script that asks whether music is playing gets a plain no. The other music
    // functions leave their result alone.
    Deprecated(result, true, "audio_music_is_playing :: deprecated function\n", true);
}
VEL_SOUND_BUILTIN(F_AudioMusicGain) {
    Deprecated(result, true, "audio_music_gain :: deprecated function\n", false);
}

VEL_SOUND_BUILTIN(F_AudioSoundGain) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    const float gain = ArgFloat(args, 1);
    // The first two arguments are already in locals, so reading the third inside the call still
    // keeps the script's order.
    Audio_SetGain(id, gain, ArgInt32(args, 2));
}
VEL_SOUND_BUILTIN(F_AudioSoundPitch) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    Audio_SetPitch(id, ArgFloat(args, 1));
}
VEL_SOUND_BUILTIN(F_AudioStopAll) {
    if (!Audio_Off()) Audio_StopAll(false);
}
VEL_SOUND_BUILTIN(F_AudioSoundLength) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetSoundLength(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioListenerSetPosition) {
    if (Audio_Off()) return;
    const int32_t listener = ArgInt32(args, 0);
    Audio_SetListenerPosition(listener, static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)), static_cast<float>(ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioListenerSetVelocity) {
    if (Audio_Off()) return;
    const int32_t listener = ArgInt32(args, 0);
    Audio_SetListenerVelocity(listener, static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)), static_cast<float>(ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioListenerSetOrientation) {
    // Argument 0 is the listener, so the six orientation numbers are arguments 1 to 6.
    if (!Audio_Off()) SetOrientation(ArgInt32(args, 0), args, 1);
}
VEL_SOUND_BUILTIN(F_AudioSetMasterGain) {
    if (Audio_Off()) return;
    const int32_t listener = ArgInt32(args, 0);
    Audio_SetMasterGain(listener, ArgReal(args, 1));
}
VEL_SOUND_BUILTIN(F_AudioGetMasterGain) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetMasterGain(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetGain) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetGain(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetPitch) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetPitch(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGetName) {
    if (!Audio_Off()) SetText(result, Audio_GetName(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundSetTrackPosition) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    Audio_SetTrackPos(id, ArgFloat(args, 1));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetTrackPosition) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetTrackPos(ArgInt32(args, 0)));
}

VEL_SOUND_BUILTIN(F_AudioGroupLoad) {
    // Load answers a bool, which becomes 1 or 0 for the script. Unload and IsLoaded are treated
    // the same way, while the progress is passed on as the number it is.
    if (!Audio_Off()) ValueAssignReal(result, AudioGroups.Load(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupUnload) {
    if (!Audio_Off()) ValueAssignReal(result, AudioGroups.Unload(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupIsLoaded) {
    if (!Audio_Off()) ValueAssignReal(result, AudioGroups.IsLoaded(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupLoadProgress) {
    if (!Audio_Off()) ValueAssignReal(result, AudioGroups.GetProgress(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGroupName) {
    if (!Audio_Off()) SetText(result, AudioGroups.GetName(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGroupStopAll) {
    if (!Audio_Off()) AudioGroup_StopAll(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioGroupSetGain) {
    if (Audio_Off()) return;
    const int32_t group = ArgInt32(args, 0);
    const float gain = ArgFloat(args, 1);
    AudioGroup_SetGain(group, gain, ArgInt32(args, 2));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetListenerMask) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetVoiceListenerMask(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundSetListenerMask) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    // The mask is read as a signed integer and then reinterpreted as unsigned, which keeps the bit
    // pattern: -1 becomes 0xFFFFFFFF, a mask with all 32 bits set.
    Audio_SetVoiceListenerMask(id, static_cast<uint32_t>(ArgInt32(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioGetListenerMask) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetListenerMask());
}
VEL_SOUND_BUILTIN(F_AudioSetListenerMask) {
    if (!Audio_Off()) Audio_SetListenerMask(static_cast<uint32_t>(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGetListenerCount) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetListenerCount());
}

// ---- The legacy sound functions ----

// The legacy functions act only for packages that keep the old sound system.
bool LegacyOff() {
    // Either condition is enough: a package with newAudio set gets no legacy sound even while
    // audio is on. Callers return at once when this is true, so the result of a sound_ function
    // then stays untouched.
    return Options.newAudio || Audio_Off();
}

// The sound of the index, or the script error and null.
CSound* LegacySound(int32_t index) {
    // The report is not fatal, so the script goes on and the caller has to test for null before it
    // uses the sound.
    CSound* sound = Sound_Data(index);
    if (!sound) ReportScriptError("Sound does not exist.", false);
    return sound;
}

// The common body of sound_play and sound_loop, which differ only in the loop flag. It finds the
// sound, gets its handle, starts it and then sets its volume; a missing sound ends the call after
// the report.
void PlayLegacy(Args args, bool loop) {
    if (LegacyOff()) return;
    CSound* sound = LegacySound(ArgInt32(args, 0));
    if (!sound) return;
    // One handle serves both calls below, so the volume is set on the same sound that was started.
    const int32_t handle = sound->GetHandle();
    Sound_Play(sound->fileName.c_str(), handle, loop);
    // Applies the volume kept in the sound, so a level set earlier with sound_volume also holds
    // for a new play. The last argument is the duration that F_SoundFade fills with milliseconds;
    // 1 makes the change practically immediate.
    Sound_SetVolume(handle, sound->volume, 1);
}
VEL_SOUND_BUILTIN(F_SoundPlay) {
    PlayLegacy(args, false);
}
VEL_SOUND_BUILTIN(F_SoundLoop) {
    PlayLegacy(args, true);
}
VEL_SOUND_BUILTIN(F_SoundStop) {
    // The index is read before the switch is tested, so the argument is converted even when the
    // legacy functions are off. PlayLegacy does it the other way round.
    const int32_t index = ArgInt32(args, 0);
    if (LegacyOff()) return;
    if (CSound* sound = LegacySound(index)) Sound_Stop(sound->fileName.c_str(), sound->GetHandle());
}
VEL_SOUND_BUILTIN(F_SoundStopAll) {
    if (!LegacyOff()) Sound_StopAll();
}
VEL_SOUND_BUILTIN(F_SoundIsPlaying) {
    if (LegacyOff()) return;
    // The 0 goes in first and is replaced only when the sound exists and is playing. Sound_Data is
    // asked directly instead of LegacySound, so an unknown index simply answers 0 and raises no
    // script error.
    ValueAssignReal(result, 0);
    if (CSound* sound = Sound_Data(ArgInt32(args, 0)))
        if (Sound_IsPlaying(sound->fileName.c_str(), sound->GetHandle())) ValueAssignReal(result, 1);
}
VEL_SOUND_BUILTIN(F_SoundVolume) {
    if (LegacyOff()) return;
    CSound* sound = LegacySound(ArgInt32(args, 0));
    // Read before the null test, so the second argument is converted even when the sound does not
    // exist.
    const double volume = ArgReal(args, 1);
    if (!sound) return;
    // The volume is kept in the sound as well as sent to the player, because PlayLegacy sets it
    // again at each start. Without this line the next play would return to the previous level.
    sound->volume = volume;
    Sound_SetVolume(sound->GetHandle(), volume, 1);
}
VEL_SOUND_BUILTIN(F_SoundFade) {
    if (LegacyOff()) return;
    CSound* sound = LegacySound(ArgInt32(args, 0));
    const double volume = ArgReal(args, 1);
    const int32_t milliseconds = ArgInt32(args, 2);
    // A fade does not change sound->volume. A sound kept at 0.8 and faded to 0 over 500
    // milliseconds therefore starts at 0.8 again on its next sound_play.
    if (sound) Sound_SetVolume(sound->GetHandle(), volume, milliseconds);
}
VEL_SOUND_BUILTIN(F_SoundBackgroundTempo) {
    // The tempo has no effect; the argument is only read, which keeps its conversion, and then
    // dropped.
    if (!LegacyOff()) ArgReal(args, 0);
}
VEL_SOUND_BUILTIN(F_SoundGlobalVolume) {
    // Goes to SoundHardware and not to a single sound, so no index is involved and the volumes
    // kept in the sounds stay as they are.
    if (!LegacyOff()) SoundHardware::SetMasterVolume(ArgFloat(args, 0));
}
VEL_SOUND_BUILTIN(F_SoundSetSearchDirectory) {
    // The directory is read as a string and dropped; it does not change where sounds are looked
    // for.
    if (!LegacyOff()) ArgString(args, 0);
}

// The effect, pan and 3-D settings have no effect here: the sound is only loaded (its arguments read).
void LoadOnly(Args args, int32_t argc, bool onlyAudioSwitch) {
    // With onlyAudioSwitch true, newAudio is not considered, so the call goes on in packages that
    // use the new audio system as well.
    if (onlyAudioSwitch ? Audio_Off() : LegacyOff()) return;
    CSound* sound = LegacySound(ArgInt32(args, 0));
    // Argument 0 was the sound index, so the loop starts at 1. The values are converted and
    // dropped, and this happens even when the sound was not found. argc is the number the caller
    // passes, not a count taken from the script, so it must not exceed the count in the table.
    for (int32_t i = 1; i < argc; ++i)
        ArgReal(args, i);
    // The handle itself is not needed; the call is made for the loading that comes with it.
    if (sound) sound->GetHandle();
}
VEL_SOUND_BUILTIN(F_SoundPan) {
    LoadOnly(args, 2, false);
}
VEL_SOUND_BUILTIN(F_SoundEffectSet) {
    // Does the work of LoadOnly by hand because argument 1 is read here as an integer, while
    // LoadOnly reads the arguments after the index as reals.
    if (LegacyOff()) return;
    CSound* sound = LegacySound(ArgInt32(args, 0));
    ArgInt32(args, 1);
    if (sound) sound->GetHandle();
}
// Makes one wrapper for each setting that is only loaded. The count has to match the argument
// count of the same function in kSoundBuiltins: a larger one would read past the arguments, and a
// smaller one would leave some unread.
#define VEL_LOAD_ONLY(name, count, onlyAudio)                                                                \
    VEL_SOUND_BUILTIN(name) {                                                                                \
        LoadOnly(args, count, onlyAudio);                                                                    \
    }
// The effects and the 3-D position pass false and are silent in packages with newAudio. Velocity,
// distance and cone pass true and depend on the audio switch alone, so there they still look up
// the sound and report a missing one.
VEL_LOAD_ONLY(F_SoundEffectChorus, 8, false)
VEL_LOAD_ONLY(F_SoundEffectCompressor, 7, false)
VEL_LOAD_ONLY(F_SoundEffectEcho, 6, false)
VEL_LOAD_ONLY(F_SoundEffectFlanger, 8, false)
VEL_LOAD_ONLY(F_SoundEffectGargle, 3, false)
VEL_LOAD_ONLY(F_SoundEffectEqualizer, 4, false)
VEL_LOAD_ONLY(F_SoundEffectReverb, 5, false)
VEL_LOAD_ONLY(F_Sound3dSetSoundPosition, 4, false)
VEL_LOAD_ONLY(F_Sound3dSetSoundVelocity, 4, true)
VEL_LOAD_ONLY(F_Sound3dSetSoundDistance, 3, true)
VEL_LOAD_ONLY(F_Sound3dSetSoundCone, 7, true)
#undef VEL_LOAD_ONLY

// ---- CD audio and MCI: they run whatever the audio switches say ----

void SetFlag(ScriptValue* result, bool flag) {
    // Turns a bool into the number 1 or 0 that scripts test.
    ValueAssignReal(result, flag ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_CdInit) {
    CDAudio_Init();
}
VEL_SOUND_BUILTIN(F_CdPresent) {
    SetFlag(result, CDAudio_Present());
}
VEL_SOUND_BUILTIN(F_CdNumber) {
    ValueAssignReal(result, CDAudio_TrackCount());
}
VEL_SOUND_BUILTIN(F_CdPlaying) {
    SetFlag(result, CDAudio_IsPlaying());
}
VEL_SOUND_BUILTIN(F_CdPaused) {
    SetFlag(result, CDAudio_IsPaused());
}
VEL_SOUND_BUILTIN(F_CdTrack) {
    ValueAssignReal(result, CDAudio_CurrentTrack());
}
VEL_SOUND_BUILTIN(F_CdLength) {
    ValueAssignReal(result, CDAudio_Length());
}
VEL_SOUND_BUILTIN(F_CdTrackLength) {
    // The track number is passed on as the script gave it; no range is checked here.
    ValueAssignReal(result, CDAudio_TrackLength(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_CdPosition) {
    ValueAssignReal(result, CDAudio_Position());
}
VEL_SOUND_BUILTIN(F_CdTrackPosition) {
    ValueAssignReal(result, CDAudio_TrackPosition());
}
VEL_SOUND_BUILTIN(F_CdPlay) {
    // The first argument goes into a local so that it is read before the second, which is read
    // inside the call.
    const int32_t first = ArgInt32(args, 0);
    CDAudio_Play(first, ArgInt32(args, 1));
}
VEL_SOUND_BUILTIN(F_CdStop) {
    CDAudio_Stop();
}
VEL_SOUND_BUILTIN(F_CdPause) {
    CDAudio_Pause();
}
VEL_SOUND_BUILTIN(F_CdResume) {
    CDAudio_Resume();
}
VEL_SOUND_BUILTIN(F_CdSetPosition) {
    CDAudio_SetPosition(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_CdSetTrackPosition) {
    CDAudio_SetTrackPosition(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_CdOpenDoor) {
    CDAudio_OpenDoor();
}
VEL_SOUND_BUILTIN(F_CdCloseDoor) {
    CDAudio_CloseDoor();
}
VEL_SOUND_BUILTIN(F_MciCommand) {
    // A null string is replaced by an empty one in the call below, so the MCI worker always gets a
    // valid pointer.
    const char* command = ArgString(args, 0);
    // Filled with zeros, so the answer is an empty string if the command writes nothing. The size
    // is passed along with the buffer to limit the answer to these 256 bytes.
    char answer[256] = {};
    MCI_SendString(command ? command : "", answer, sizeof answer);
    SetText(result, answer);
}

// ---- Emitters and positional plays ----

VEL_SOUND_BUILTIN(F_AudioEmitterPosition) {
    if (Audio_Off()) return;
    // Argument 0 is the emitter, so x, y and z are arguments 1 to 3. They are read as doubles and
    // narrowed to float for the audio system.
    const int32_t emitter = ArgInt32(args, 0);
    Audio_SetEmitterPosition(emitter, static_cast<float>(ArgReal(args, 1)),
                             static_cast<float>(ArgReal(args, 2)), static_cast<float>(ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterVelocity) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    Audio_SetEmitterVelocity(emitter, static_cast<float>(ArgReal(args, 1)),
                             static_cast<float>(ArgReal(args, 2)), static_cast<float>(ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterCreate) {
    // The number answered here is what the script passes back as argument 0 of the other
    // audio_emitter_ functions.
    if (!Audio_Off()) ValueAssignReal(result, Audio_CreateEmitter());
}
VEL_SOUND_BUILTIN(F_AudioEmitterFree) {
    if (!Audio_Off()) Audio_FreeEmitter(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioPlaySoundOn) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    const int32_t sound = ArgInt32(args, 1);
    // The loop flag comes before the closing number here, whereas audio_play_sound takes its
    // priority before the loop flag. The two argument lists cannot be swapped.
    const int32_t loop = ArgInt32(args, 2);
    ValueAssignReal(result, Audio_PlaySoundOn(emitter, sound, loop, ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioPlaySoundAt) {
    if (Audio_Off()) return;
    const int32_t sound = ArgInt32(args, 0);
    // Six numbers from arguments 1 to 6, so v[0] is argument 1 and v[5] is argument 6. The loop
    // flag follows at 7 and the last number at 8, which makes the nine arguments of the table row.
    // They stay doubles, unlike the emitter coordinates.
    double v[6];
    for (int32_t i = 0; i < 6; ++i)
        v[i] = ArgReal(args, 1 + i);
    const int32_t loop = ArgInt32(args, 7);
    ValueAssignReal(result,
                    Audio_PlaySoundAt(sound, v[0], v[1], v[2], v[3], v[4], v[5], loop, ArgReal(args, 8)));
}
VEL_SOUND_BUILTIN(F_AudioFalloffSetModel) {
    if (!Audio_Off()) Audio_SetFalloffModel(ArgInt32(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioEmitterExists) {
    if (!Audio_Off()) SetFlag(result, Audio_EmitterExists(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterGain) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    Audio_SetEmitterGain(emitter, static_cast<float>(ArgReal(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterPitch) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    Audio_SetEmitterPitch(emitter, static_cast<float>(ArgReal(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterFalloff) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    // Reference and maximum are read in order as doubles and narrowed only in the call, after
    // which the fourth argument is read last.
    const double reference = ArgReal(args, 1);
    const double maximum = ArgReal(args, 2);
    Audio_SetEmitterFalloff(emitter, static_cast<float>(reference), static_cast<float>(maximum),
                            static_cast<float>(ArgReal(args, 3)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetGain) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetEmitterGain(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetPitch) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetEmitterPitch(ArgInt32(args, 0)));
}
// Serves the six getters for one coordinate. The worker fills a whole vector of three, and axis
// picks the part to answer: 0 for x, 1 for y, 2 for z. The velocity flag chooses between two
// workers, which need the same signature for this choice to compile. audio_emitter_get_vy, for
// example, takes the velocity vector and answers values[1].
void EmitterComponent(ScriptValue* result, Args args, bool velocity, int32_t axis) {
    if (Audio_Off()) return;
    float values[3];
    (velocity ? Audio_GetEmitterVelocity : Audio_GetEmitterPosition)(ArgInt32(args, 0), values);
    ValueAssignReal(result, values[axis]);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetX) {
    EmitterComponent(result, args, false, 0);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetY) {
    EmitterComponent(result, args, false, 1);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetZ) {
    EmitterComponent(result, args, false, 2);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetVx) {
    EmitterComponent(result, args, true, 0);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetVy) {
    EmitterComponent(result, args, true, 1);
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetVz) {
    EmitterComponent(result, args, true, 2);
}
VEL_SOUND_BUILTIN(F_AudioListenerGetData) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetListenerData(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterGetListenerMask) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetEmitterListenerMask(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioEmitterSetListenerMask) {
    if (Audio_Off()) return;
    const int32_t emitter = ArgInt32(args, 0);
    // The same reinterpretation as for the mask of a sound: a negative number from the script
    // keeps its bits, so -1 selects all 32.
    Audio_SetEmitterListenerMask(emitter, static_cast<uint32_t>(ArgInt32(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioGetListenerInfo) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetListenerInfo(ArgInt32(args, 0)));
}

// ---- Buffer sounds, queues, recorders, sync groups, streams ----

VEL_SOUND_BUILTIN(F_AudioCreateBufferSound) {
    if (Audio_Off()) return;
    // Reading into an array in a loop keeps the order of the six integers, with v[i] holding
    // argument i.
    int32_t v[6];
    for (int32_t i = 0; i < 6; ++i)
        v[i] = ArgInt32(args, i);
    ValueAssignReal(result, Audio_CreateBufferSound(v[0], v[1], v[2], v[3], v[4], v[5]));
}
VEL_SOUND_BUILTIN(F_AudioFreeBufferSound) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_FreeBufferSound(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioCreatePlayQueue) {
    if (Audio_Off()) return;
    const int32_t format = ArgInt32(args, 0);
    const int32_t rate = ArgInt32(args, 1);
    ValueAssignReal(result, Audio_CreatePlayQueue(format, rate, ArgInt32(args, 2)));
}
VEL_SOUND_BUILTIN(F_AudioFreePlayQueue) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_FreePlayQueue(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioQueueSound) {
    if (Audio_Off()) return;
    // Four integers, read in order as for the buffer sound; the answer of the worker becomes the
    // result.
    int32_t v[4];
    for (int32_t i = 0; i < 4; ++i)
        v[i] = ArgInt32(args, i);
    ValueAssignReal(result, Audio_QueueSound(v[0], v[1], v[2], v[3]));
}
VEL_SOUND_BUILTIN(F_AudioStartRecording) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_StartRecording(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioStopRecording) {
    ValueAssignReal(result, Audio_StopRecording(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGetRecorderCount) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetRecorderCount());
}
VEL_SOUND_BUILTIN(F_AudioGetRecorderInfo) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetRecorderInfo(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioCreateSyncGroup) {
    // The argument counts as true from 1 upward; 0 and negative numbers count as false.
    if (!Audio_Off()) ValueAssignReal(result, Audio_CreateSyncGroup(ArgInt32(args, 0) >= 1));
}
// The group requests answer 0.
void GroupRequest(ScriptValue* result, Args args, void (*request)(int32_t)) {
    // The shared body for requests whose worker takes one integer and returns nothing. The 0 is
    // stored only after the request has run, and with audio off neither happens, so the result
    // stays undefined. A worker with an answer of its own cannot go through here.
    if (Audio_Off()) return;
    request(ArgInt32(args, 0));
    ValueAssignReal(result, 0);
}
VEL_SOUND_BUILTIN(F_AudioDestroySyncGroup) {
    GroupRequest(result, args, Audio_DestroySyncGroup);
}
VEL_SOUND_BUILTIN(F_AudioPlayInSyncGroup) {
    if (Audio_Off()) return;
    const int32_t group = ArgInt32(args, 0);
    // Stores the answer of the worker and not a fixed 0, which is why this function does not use
    // GroupRequest.
    ValueAssignReal(result, Audio_PlayInSyncGroup(group, ArgInt32(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioStartSyncGroup) {
    GroupRequest(result, args, Audio_StartSyncGroup);
}
VEL_SOUND_BUILTIN(F_AudioPauseSyncGroup) {
    GroupRequest(result, args, Audio_PauseSyncGroup);
}
VEL_SOUND_BUILTIN(F_AudioResumeSyncGroup) {
    GroupRequest(result, args, Audio_ResumeSyncGroup);
}
VEL_SOUND_BUILTIN(F_AudioStopSyncGroup) {
    GroupRequest(result, args, Audio_StopSyncGroup);
}
VEL_SOUND_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_GetSyncGroupTrackPos(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSyncGroupDebug) {
    // Passed through GroupRequest like the start and stop requests, since its worker has the same
    // shape, and so it answers 0 too.
    GroupRequest(result, args, Audio_SetSyncGroupDebug);
}
VEL_SOUND_BUILTIN(F_AudioSyncGroupIsPlaying) {
    // A question and not a request: the answer is 1 or 0 from the worker.
    if (!Audio_Off()) SetFlag(result, Audio_IsSyncGroupPlaying(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioCreateStream) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_CreateStream(ArgString(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioDestroyStream) {
    if (!Audio_Off()) ValueAssignReal(result, Audio_DestroyStream(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioDebug) {
    if (Audio_Off()) return;
    // As with the sync group flag, 1 and above turn the setting on, while 0 and below turn it off.
    Audio_SetDebug(ArgInt32(args, 0) >= 1);
    // The setting has no answer of its own, so the script gets 0 once it has been changed.
    ValueAssignReal(result, 0);
}

#undef VEL_SOUND_BUILTIN

// One row of the registration table. The fields stand in the order in which BuiltinFunction_Add
// takes them, and the rows are filled by position, so moving a field means changing all of them.
struct SoundBuiltin {
    // The name scripts call the function by. The rows use string literals, so the pointer stays
    // valid for the whole run.
    const char* name;
    BuiltinFunctionCode code;
    // How many arguments the function takes. Since the wrappers do not see the real count, this
    // must cover the highest index they read: audio_play_sound_at reads up to index 8 and has 9
    // here.
    int32_t arguments;
    // Handed to BuiltinFunction_Add unchanged; the rows use 0 or 1.
    uint8_t flag;
};

// The family's order: the sound_ functions, the cd_ functions and MCI_command, then the audio_ ones.
const SoundBuiltin kSoundBuiltins[] = {
    {"sound_play", F_SoundPlay, 1, 0},
    {"sound_loop", F_SoundLoop, 1, 0},
    {"sound_stop", F_SoundStop, 1, 0},
    {"sound_stop_all", F_SoundStopAll, 0, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1, 0},
    {"sound_volume", F_SoundVolume, 2, 0},
    {"sound_fade", F_SoundFade, 3, 0},
    {"sound_pan", F_SoundPan, 2, 0},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1, 0},
    {"sound_global_volume", F_SoundGlobalVolume, 1, 0},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1, 0},
    {"sound_effect_set", F_SoundEffectSet, 2, 1},
    {"sound_effect_chorus", F_SoundEffectChorus, 8, 1},
    {"sound_effect_compressor", F_SoundEffectCompressor, 7, 1},
    {"sound_effect_echo", F_SoundEffectEcho, 6, 1},
    {"sound_effect_flanger", F_SoundEffectFlanger, 8, 1},
    {"sound_effect_gargle", F_SoundEffectGargle, 3, 1},
    {"sound_effect_equalizer", F_SoundEffectEqualizer, 4, 1},
    {"sound_effect_reverb", F_SoundEffectReverb, 5, 1},
    {"sound_3d_set_sound_position", F_Sound3dSetSoundPosition, 4, 1},
    {"sound_3d_set_sound_velocity", F_Sound3dSetSoundVelocity, 4, 1},
    {"sound_3d_set_sound_distance", F_Sound3dSetSoundDistance, 3, 1},
    {"sound_3d_set_sound_cone", F_Sound3dSetSoundCone, 7, 1},
    {"cd_init", F_CdInit, 0, 1},
    {"cd_present", F_CdPresent, 0, 1},
    {"cd_number", F_CdNumber, 0, 1},
    {"cd_playing", F_CdPlaying, 0, 1},
    {"cd_paused", F_CdPaused, 0, 1},
    {"cd_track", F_CdTrack, 0, 1},
    {"cd_length", F_CdLength, 0, 1},
    {"cd_track_length", F_CdTrackLength, 1, 1},
    {"cd_position", F_CdPosition, 0, 1},
    {"cd_track_position", F_CdTrackPosition, 0, 1},
    {"cd_play", F_CdPlay, 2, 1},
    {"cd_stop", F_CdStop, 0, 1},
    {"cd_pause", F_CdPause, 0, 1},
    {"cd_resume", F_CdResume, 0, 1},
    {"cd_set_position", F_CdSetPosition, 1, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1, 1},
    {"cd_open_door", F_CdOpenDoor, 0, 1},
    {"cd_close_door", F_CdCloseDoor, 0, 1},
    {"MCI_command", F_MciCommand, 1, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3, 1},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, 1},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1},
    {"audio_system", F_AudioSystem, 0, 1},
    {"audio_emitter_create", F_AudioEmitterCreate, 0, 1},
    {"audio_emitter_free", F_AudioEmitterFree, 1, 1},
    {"audio_play_sound", F_AudioPlaySound, 3, 1},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1},
    {"audio_stop_sound", F_AudioStopSound, 1, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1, 1},
    {"audio_pause_all", F_AudioPauseAll, 0, 1},
    {"audio_resume_all", F_AudioResumeAll, 0, 1},
    {"audio_is_playing", F_AudioIsPlaying, 1, 1},
    {"audio_is_paused", F_AudioIsPaused, 1, 1},
    {"audio_exists", F_AudioExists, 1, 1},
    {"audio_master_gain", F_AudioMasterGain, 1, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, 1},
    {"audio_get_type", F_AudioGetType, 1, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1},
    {"audio_channel_num", F_AudioChannelNum, 1, 1},
    {"audio_play_music", F_AudioPlayMusic, 2, 0},
    {"audio_stop_music", F_AudioStopMusic, 0, 1},
    {"audio_pause_music", F_AudioPauseMusic, 0, 1},
    {"audio_resume_music", F_AudioResumeMusic, 0, 1},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1},
    {"audio_music_gain", F_AudioMusicGain, 2, 1},
    {"audio_sound_gain", F_AudioSoundGain, 3, 1},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 1},
    {"audio_stop_all", F_AudioStopAll, 0, 1},
    {"audio_sound_length", F_AudioSoundLength, 1, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1},
    {"audio_get_name", F_AudioGetName, 1, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1},
    {"audio_group_load", F_AudioGroupLoad, 1, 0},
    {"audio_group_unload", F_AudioGroupUnload, 1, 0},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
    {"audio_group_name", F_AudioGroupName, 1, 0},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0},
    {"audio_queue_sound", F_AudioQueueSound, 4, 0},
    {"audio_start_recording", F_AudioStartRecording, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
    {"audio_create_stream", F_AudioCreateStream, 1, 0},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
    {"audio_debug", F_AudioDebug, 1, 0},
};

} // namespace

// Has to run before scripts can use these names, as the wrappers above are local to this file and
// are reached only through the table.
void Function_Sound_Init() {
    // Registers the rows from top to bottom, so the order of the table is the order of
    // registration. A new function belongs in its own group there, and a row moved in the table is
    // registered at another place.
    for (const SoundBuiltin& builtin : kSoundBuiltins)
        BuiltinFunction_Add(builtin.name, builtin.code, builtin.arguments, builtin.flag);
}
