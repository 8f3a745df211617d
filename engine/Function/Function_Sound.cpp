// Each wrapper checks the audio switch, reads its arguments, calls one worker of the audio system and
// stores the answer. With "-noaudio" every audio_ function does nothing and leaves its result undefined.
#include "Function/Function_Sound.h"

#include "Code/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Code/ScriptValue.h"
#include "Runner/Console.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"

namespace {

using Args = ScriptValue*;

void SetNumber(ScriptValue* result, double value) {
    ValueRelease(result);
    ValueSetReal(result, value);
}

void SetText(ScriptValue* result, const char* text) {
    ValueRelease(result);
    ValueSetString(result, text);
}

#define VEL_SOUND_BUILTIN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t, Args args)

VEL_SOUND_BUILTIN(F_AudioListenerPosition) {
    if (Audio_Off()) return;
    Audio_SetListenerPosition(0, static_cast<float>(ArgReal(args, 0)), static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)));
}
VEL_SOUND_BUILTIN(F_AudioListenerVelocity) {
    if (Audio_Off()) return;
    Audio_SetListenerVelocity(0, static_cast<float>(ArgReal(args, 0)), static_cast<float>(ArgReal(args, 1)),
                              static_cast<float>(ArgReal(args, 2)));
}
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
    if (!Audio_Off()) SetNumber(result, Audio_IsActive() ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioPlaySound) {
    if (Audio_Off()) return;
    const int32_t sound = ArgInt32(args, 0);
    const double priority = ArgReal(args, 1);
    const int32_t loop = ArgInt32(args, 2);
    SetNumber(result, Audio_PlaySound(sound, priority, loop));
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
    if (!Audio_Off()) SetNumber(result, Audio_IsPlaying(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioIsPaused) {
    if (!Audio_Off()) SetNumber(result, Audio_IsPaused(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioExists) {
    if (!Audio_Off()) SetNumber(result, Audio_Exists(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioMasterGain) {
    if (!Audio_Off()) Audio_SetMasterGain(0, ArgReal(args, 0));
}
VEL_SOUND_BUILTIN(F_AudioGetType) {
    if (!Audio_Off()) SetNumber(result, Audio_GetType(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioChannelNum) {
    if (!Audio_Off()) Audio_SetChannelCount(ArgInt32(args, 0));
}

// The music functions of an older audio system only say so.
void Deprecated(ScriptValue* result, bool audioSwitchApplies, const char* message, bool answersZero) {
    if (audioSwitchApplies && Audio_Off()) return;
    DebugConsole->Output("%s", message);
    if (answersZero) SetNumber(result, 0);
}
VEL_SOUND_BUILTIN(F_AudioPlayMusic) {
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
    Deprecated(result, true, "audio_music_is_playing :: deprecated function\n", true);
}
VEL_SOUND_BUILTIN(F_AudioMusicGain) {
    Deprecated(result, true, "audio_music_gain :: deprecated function\n", false);
}

VEL_SOUND_BUILTIN(F_AudioSoundGain) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    const float gain = ArgFloat(args, 1);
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
    if (!Audio_Off()) SetNumber(result, Audio_GetSoundLength(ArgInt32(args, 0)));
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
    if (!Audio_Off()) SetOrientation(ArgInt32(args, 0), args, 1);
}
VEL_SOUND_BUILTIN(F_AudioSetMasterGain) {
    if (Audio_Off()) return;
    const int32_t listener = ArgInt32(args, 0);
    Audio_SetMasterGain(listener, ArgReal(args, 1));
}
VEL_SOUND_BUILTIN(F_AudioGetMasterGain) {
    if (!Audio_Off()) SetNumber(result, Audio_GetMasterGain(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetGain) {
    if (!Audio_Off()) SetNumber(result, Audio_GetGain(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundGetPitch) {
    if (!Audio_Off()) SetNumber(result, Audio_GetPitch(ArgInt32(args, 0)));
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
    if (!Audio_Off()) SetNumber(result, Audio_GetTrackPos(ArgInt32(args, 0)));
}

VEL_SOUND_BUILTIN(F_AudioGroupLoad) {
    if (!Audio_Off()) SetNumber(result, AudioGroups.Load(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupUnload) {
    if (!Audio_Off()) SetNumber(result, AudioGroups.Unload(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupIsLoaded) {
    if (!Audio_Off()) SetNumber(result, AudioGroups.IsLoaded(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_SOUND_BUILTIN(F_AudioGroupLoadProgress) {
    if (!Audio_Off()) SetNumber(result, AudioGroups.GetProgress(ArgInt32(args, 0)));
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
    if (!Audio_Off()) SetNumber(result, Audio_GetVoiceListenerMask(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioSoundSetListenerMask) {
    if (Audio_Off()) return;
    const int32_t id = ArgInt32(args, 0);
    Audio_SetVoiceListenerMask(id, static_cast<uint32_t>(ArgInt32(args, 1)));
}
VEL_SOUND_BUILTIN(F_AudioGetListenerMask) {
    if (!Audio_Off()) SetNumber(result, Audio_GetListenerMask());
}
VEL_SOUND_BUILTIN(F_AudioSetListenerMask) {
    if (!Audio_Off()) Audio_SetListenerMask(static_cast<uint32_t>(ArgInt32(args, 0)));
}
VEL_SOUND_BUILTIN(F_AudioGetListenerCount) {
    if (!Audio_Off()) SetNumber(result, Audio_GetListenerCount());
}

#undef VEL_SOUND_BUILTIN

struct SoundBuiltin {
    const char* name;
    BuiltinFunctionCode code;
    int32_t arguments;
    uint8_t flag;
};

// The family's order; the rows whose workers the runner does not have yet join at their places later.
const SoundBuiltin kSoundBuiltins[] = {
    {"audio_listener_position", F_AudioListenerPosition, 3, 1},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
    {"audio_system", F_AudioSystem, 0, 1},
    {"audio_play_sound", F_AudioPlaySound, 3, 1},
    {"audio_stop_sound", F_AudioStopSound, 1, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1, 1},
    {"audio_pause_all", F_AudioPauseAll, 0, 1},
    {"audio_resume_all", F_AudioResumeAll, 0, 1},
    {"audio_is_playing", F_AudioIsPlaying, 1, 1},
    {"audio_is_paused", F_AudioIsPaused, 1, 1},
    {"audio_exists", F_AudioExists, 1, 1},
    {"audio_master_gain", F_AudioMasterGain, 1, 1},
    {"audio_get_type", F_AudioGetType, 1, 1},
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
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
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
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
};

} // namespace

void Function_Sound_Init() {
    for (const SoundBuiltin& builtin : kSoundBuiltins)
        BuiltinFunction_Add(builtin.name, builtin.code, builtin.arguments, builtin.flag);
}
