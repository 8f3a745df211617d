// The actions that create, destroy and change instances, set sprites, play sounds, change rooms, set
// alarms and time lines, wait, show messages, end, restart, save or load the game and replace resources.

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Action.h"
#include "Function/Function_Action_Builtins.h"
#include "Function/Function_Interaction.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_SaveGame.h"
#include "Run/Run_Command_Query.h"
#include "Run/Run_Room.h"
#include "Base/ErrorReport.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Random.h"
#include "Support/Support_Various.h"
#include "host/dialogs/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace {

// Carries out actions by calling the engine's commands or by writing fields of the calling
// instance. Arguments come in through the Given readers, so one left out reads as 0 or as empty
// text, and positions pass through ActionX and ActionY on their way to a command. An action that
// writes instance fields returns early when self is null. The sound actions take one of two paths
// by Options.newAudio. The replace actions first pass one shared check, then hand the settings of
// the current resource to the replacement.
bool ObjectAmongExists(const int32_t* objects, int32_t count) {
    return std::any_of(objects, objects + count, [](int32_t object) { return Object_Exists(object); });
}

// A resource file is looked for where file_exists looks: the game's folder, then the save area.
bool ResourceFileExists(const char* file) {
    return LoadSave_BundleFileExists(file) || LoadSave_SaveFileExists(file);
}

// The checks every replace action makes before it replaces; false after reporting.
bool MayReplace(bool resourceExists, const char* file) {
    // The resource is tested before the file, so when both are wrong only the resource is
    // reported.
    if (!resourceExists) {
        ReportScriptError("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!ResourceFileExists(file)) {
        ReportScriptError("File does not exist.", false);
        return false;
    }
    return true;
}

} // namespace

VEL_BUILTIN(F_ActionKillObject) {
    if (self) Command_DestroyInstance(self);
}

VEL_BUILTIN(F_ActionCreateObject) {
    Command_CreateInstance(GivenInt32(args, argc, 0), ActionX(self, GivenFloat(args, argc, 1)),
                           ActionY(self, GivenFloat(args, argc, 2)));
}

VEL_BUILTIN(F_ActionCreateObjectMotion) {
    // Only the position goes through ActionX and ActionY; the last two arguments are passed on as
    // given.
    Command_CreateInstanceMoving(GivenInt32(args, argc, 0), ActionX(self, GivenFloat(args, argc, 1)),
                                 ActionY(self, GivenFloat(args, argc, 2)), GivenFloat(args, argc, 3),
                                 GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_ActionCreateObjectRandom) {
    constexpr int32_t kChoices = 4;
    int32_t objects[kChoices];
    for (int32_t i = 0; i < kChoices; ++i)
        objects[i] = GivenInt32(args, argc, i);
    // Without this test the loop below would never end when none of the four objects exists. An
    // argument left out reads as 0, so it counts as a choice whenever object 0 exists.
    if (!ObjectAmongExists(objects, kChoices)) return;
    int32_t chosen;
    // Draws again until an existing object comes up, which gives each slot that holds one the same
    // chance. With 5, 5, 7 and a missing object, 5 is chosen two times in three and 7 once in
    // three.
    do
        chosen = objects[Random_Int(kChoices)];
    while (!Object_Exists(chosen));
    Command_CreateInstance(chosen, ActionX(self, GivenFloat(args, argc, 4)),
                           ActionY(self, GivenFloat(args, argc, 5)));
}

VEL_BUILTIN(F_ActionChangeObject) {
    if (self) Command_InstanceChange(self, GivenInt32(args, argc, 0), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_ActionKillPosition) {
    Command_PositionDestroy(ActionX(self, GivenFloat(args, argc, 0)),
                            ActionY(self, GivenFloat(args, argc, 1)));
}

VEL_BUILTIN(F_ActionSetSprite) {
    if (!self) return;
    Command_SetSprite(self, GivenInt32(args, argc, 0));
    const float scale = GivenFloat(args, argc, 1);
    // A scale of 0 or less means the current scale stays. A scale left out reads as 0 and so has
    // the same effect.
    if (scale <= 0) return;
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
}

VEL_BUILTIN(F_ActionSpriteSet) {
    if (!self) return;
    Command_SetSprite(self, GivenInt32(args, argc, 0));
    const int32_t subImage = GivenInt32(args, argc, 1);
    // A negative sub-image keeps the current one, so an action can change the sprite without
    // restarting its animation. The speed below has no such value: it is written each time, and
    // becomes 0 when left out.
    if (subImage >= 0) self->imageIndex = static_cast<float>(subImage);
    self->imageSpeed = GivenFloat(args, argc, 2);
}

VEL_BUILTIN(F_ActionSpriteTransform) {
    if (!self) return;
    self->SetImageXScale(GivenFloat(args, argc, 0));
    self->SetImageYScale(GivenFloat(args, argc, 1));
    self->SetImageAngle(GivenFloat(args, argc, 2));
    const int32_t mirror = GivenInt32(args, argc, 3);
    // Mirroring negates the scale set just above, so it has to come after it. 1 flips x, 2 flips y
    // and 3 flips both: scales 2 and 3 with mirror 3 end as -2 and -3. Other values leave the
    // scales as given.
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-self->imageXScale);
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-self->imageYScale);
}

VEL_BUILTIN(F_ActionSpriteColour) {
    if (!self) return;
    // The colour is read as a signed number and cast, which keeps its 32 bits unchanged.
    self->imageBlend = static_cast<uint32_t>(GivenInt32(args, argc, 0));
    self->imageAlpha = GivenFloat(args, argc, 1);
}

// The legacy sound system's playing arrives with its own issue; until then its actions only check.
VEL_BUILTIN(F_ActionSound) {
    const int32_t sound = GivenInt32(args, argc, 0);
    if (Options.newAudio) {
        // This path skips the lookup and the error below; what happens with an unknown index is up
        // to Audio_PlaySound.
        Audio_PlaySound(sound, 1, GivenBool(args, argc, 1) ? 1 : 0);
        return;
    }
    // Data is fetched only for an index that exists. A missing sound and one without data both end
    // as null and give the same error.
    CSound* legacy = Sound_Exists(sound) ? Sound_Data(sound) : nullptr;
    if (!legacy) {
        ReportScriptError("Trying to play non-existing sound.", false);
        return;
    }
    Sound_Play(legacy->fileName.c_str(), legacy->GetHandle(), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_ActionEndSound) {
    const int32_t sound = GivenInt32(args, argc, 0);
    if (Options.newAudio) {
        Audio_StopSound(sound);
        return;
    }
    CSound* legacy = Sound_Exists(sound) ? Sound_Data(sound) : nullptr;
    if (!legacy) {
        ReportScriptError("Trying to stop non-existing sound.", false);
        return;
    }
    Sound_Stop(legacy->fileName.c_str(), legacy->GetHandle());
}

VEL_BUILTIN(F_ActionIfSound) {
    const int32_t sound = GivenInt32(args, argc, 0);
    if (Options.newAudio) {
        ResultBool(result, Audio_IsPlaying(sound));
        return;
    }
    CSound* legacy = Sound_Exists(sound) ? Sound_Data(sound) : nullptr;
    // A missing sound simply answers 0 here, whereas playing or stopping one reports an error.
    ResultBool(result, legacy && Sound_IsPlaying(legacy->fileName.c_str(), legacy->GetHandle()));
}

VEL_BUILTIN(F_ActionAnotherRoom) {
    Command_RoomGoto(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_ActionCurrentRoom) {
    Command_RoomRestart();
}

VEL_BUILTIN(F_ActionPreviousRoom) {
    Command_RoomGotoPrevious();
}

VEL_BUILTIN(F_ActionNextRoom) {
    Command_RoomGotoNext();
}

VEL_BUILTIN(F_ActionIfPreviousRoom) {
    // Compares room indexes only, so the test neither changes room nor asks for the previous one.
    ResultBool(result, Run_RoomIndex != Room_First());
}

VEL_BUILTIN(F_ActionIfNextRoom) {
    ResultBool(result, Run_RoomIndex != Room_Last());
}

// A counter that is off (below 0) is set even under the relative flag.
VEL_BUILTIN(F_ActionSetAlarm) {
    const int32_t index = GivenInt32(args, argc, 1);
    // The index comes from the game, so it is checked against the alarm count before GetAlarm and
    // SetAlarm use it.
    if (!self || index < 0 || index >= INSTANCE_ALARM_COUNT) return;
    const int32_t value = GivenInt32(args, argc, 0), counter = self->GetAlarm(index);
    // An alarm at -1 given a relative 30 becomes 30, not 29. A counter at 0 is not off, so a
    // relative value is added to it.
    if (!Action_Relative || counter < 0) return self->SetAlarm(index, value);
    // The sum is made in 64 bits and clamped before it is narrowed, so it stops at the limits and
    // does not wrap. A counter of 20 with a relative 10 becomes 30; one at INT32_MAX stays there.
    self->SetAlarm(index, static_cast<int32_t>(
                              std::clamp(int64_t(counter) + value, int64_t(INT32_MIN), int64_t(INT32_MAX))));
}

VEL_BUILTIN(F_ActionSleep) {
    constexpr double kMostMicroseconds = 3000000;
    // The redraw comes before the wait, so the room is drawn as it stands now and a new frame is
    // already open when the wait begins.
    if (GivenBool(args, argc, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // The argument is in milliseconds: 250 gives 250000 microseconds, and 5000 gives 5000000,
    // which the cap cuts to 3000000. Zero, negative and NaN values fail the test below and do not
    // wait.
    const double microseconds = std::nearbyint(GivenReal(args, argc, 0) * 1000);
    // Timing_Sleep caps the wait; the cap comes first so that no count overflows the conversion.
    if (microseconds > 0) Timing_Sleep(static_cast<int64_t>(std::min(microseconds, kMostMicroseconds)));
}

VEL_BUILTIN(F_ActionSetTimeline) {
    if (!self) return;
    self->timelineIndex = GivenInt32(args, argc, 0);
    self->timelinePosition = GivenFloat(args, argc, 1);
    // Choosing a time line also starts it, even if the instance had paused the one before. Speed
    // and looping keep their values.
    self->timelineRunning = true;
}

VEL_BUILTIN(F_ActionSetTimelinePosition) {
    // The current position is passed along with the argument, so ActionAmount can work out the new
    // one from both.
    if (self) self->timelinePosition = ActionAmount(self->timelinePosition, GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_ActionSetTimelineSpeed) {
    if (self) self->timelineSpeed = ActionAmount(self->timelineSpeed, GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_ActionTimelineSet) {
    if (!self) return;
    self->timelineIndex = GivenInt32(args, argc, 0);
    self->timelinePosition = GivenFloat(args, argc, 1);
    // The two choices are coded in opposite ways: 0 runs the time line and any other value holds
    // it, while only 1 makes it loop. With both left out it runs without looping.
    self->timelineRunning = GivenInt32(args, argc, 2) == 0;
    self->timelineLoop = GivenInt32(args, argc, 3) == 1;
}

VEL_BUILTIN(F_ActionTimelineStart) {
    if (self) self->timelineRunning = true;
}

VEL_BUILTIN(F_ActionTimelinePause) {
    if (self) self->timelineRunning = false;
}

VEL_BUILTIN(F_ActionTimelineStop) {
    if (!self) return;
    // Stopping also rewinds to 0; pausing keeps the position, so a later start goes on from there.
    self->timelinePosition = 0;
    self->timelineRunning = false;
}

VEL_BUILTIN(F_ActionMessage) {
    // The text is a named local so that it lives until the dialog has closed.
    const ActionText text(args, argc, 0);
    host::ShowMessage(Window_GetCaption(), text.Get());
    // Cleared after the dialog returns; done earlier, input gathered while it was open would
    // remain.
    IO_Clear();
}

VEL_BUILTIN(F_ActionShowInfo) {
    IO_Clear();
}

// This platform plays no videos and its video back end reports success: only the input is cleared.
VEL_BUILTIN(F_ActionShowVideo) {
    // The video back end shows nothing and reports success, so no "Video file not found" arises.
    Splash.fullscreen = GivenBool(args, argc, 1);
    // The two flags are kept opposite, so exactly one of them is set.
    Splash.main = !Splash.fullscreen;
    IO_Clear();
}

VEL_BUILTIN(F_ActionEndGame) {
    Run_EndGame();
}

VEL_BUILTIN(F_ActionRestartGame) {
    Command_GameRestart();
}

VEL_BUILTIN(F_ActionSaveGame) {
    const ActionText file(args, argc, 0);
    SaveGame(file.Get());
}

VEL_BUILTIN(F_ActionLoadGame) {
    const ActionText file(args, argc, 0);
    LoadGame(file.Get());
}

VEL_BUILTIN(F_ActionReplaceSprite) {
    const int32_t index = GivenInt32(args, argc, 0);
    const char* file = GivenString(args, argc, 1);
    // Has to come before Sprite_Data, whose result is read straight away. After a failed check the
    // sprite is left as it was.
    if (!MayReplace(Sprite_Exists(index), file)) return;
    const CSprite* sprite = Sprite_Data(index);
    // Only the file and the third argument are new; the other settings and the origin are those of
    // the sprite being replaced.
    Sprite_Replace(index, file, GivenInt32(args, argc, 2), sprite->precise, sprite->transparent,
                   sprite->smooth, sprite->preload, sprite->originX, sprite->originY);
}

VEL_BUILTIN(F_ActionReplaceSound) {
    const int32_t index = GivenInt32(args, argc, 0);
    const char* file = GivenString(args, argc, 1);
    if (!MayReplace(Sound_Exists(index), file)) return;
    const CSound* sound = Sound_Data(index);
    // The kind and preload setting carry over from the current sound, so the action has no
    // arguments for them.
    Sound_Replace(index, file, sound->kind, sound->preload);
}

VEL_BUILTIN(F_ActionReplaceBackground) {
    const int32_t index = GivenInt32(args, argc, 0);
    const char* file = GivenString(args, argc, 1);
    if (!MayReplace(Background_Exists(index), file)) return;
    const CBackground* background = Background_Data(index);
    // Transparency, smoothing and preloading are taken from the current background in the same
    // way.
    Background_Replace(index, file, background->transparent, background->smooth, background->preload);
}
