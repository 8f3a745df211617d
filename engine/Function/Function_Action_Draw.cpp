// The actions that drive one particle system of their own, control CD audio, set the cursor, open a
// web page, draw sprites, backgrounds, text and shapes, and set the colour, font and full-screen mode.

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Action.h"
#include "Function/Function_Action_Builtins.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics/Graphics_Window.h"
#include "Object/Instance.h"
#include "Option/Option_Main.h"
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Base/ErrorReport.h"
#include "Sound/CDAudio.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_Global.h"
#include "host/fs/Fs.h"

#include <algorithm>

// Carries out the particle, CD audio, cursor, web page, drawing and display actions. Particle
// actions name types and emitters by slot numbers, which small helpers translate into engine ids,
// making the system and the types on first use; an emitter needs its own create action before a
// burst or stream. Drawing actions pass positions through ActionX and ActionY, which cope with a
// missing self, so they also work without an instance. The system id and both slot arrays are
// globals, so particle settings made by one instance apply to all others.
int32_t Action_ParticleSystem = -1;
// All sixteen entries are written out because omitted ones would start as 0, and the code here
// takes any id from 0 up as a filled slot.
int32_t Action_ParticleTypes[ACTION_PARTICLE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                       -1, -1, -1, -1, -1, -1, -1, -1};
// In this file only action_partemit_create fills these, whereas a type slot is filled by whichever
// type action first needs it.
int32_t Action_ParticleEmitters[ACTION_PARTICLE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                          -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// As a blend colour, white leaves sprites and backgrounds in their own colours.
constexpr uint32_t kWhite = 0xFFFFFF;

// The action system, made when there is none (or a script destroyed it by its id).
int32_t ActionSystem() {
    // The second test catches an id that is still held although its system is gone. Storing the
    // new id lets later actions share the system instead of making one each.
    if (Action_ParticleSystem < 0 || !ParticleSystem_Exists(Action_ParticleSystem))
        Action_ParticleSystem = ParticleSystem_Create(-1, true);
    return Action_ParticleSystem;
}

// A slot index outside the 16 slots names no slot: the action does nothing.
int32_t* Slot(int32_t* slots, int32_t index) {
    // Index 15 is the last one accepted; -1 and 16 both give null, which callers must test before
    // using the pointer.
    return index >= 0 && index < ACTION_PARTICLE_SLOTS ? &slots[index] : nullptr;
}

// The particle type a type action names, made when its slot is empty; -1 for no slot.
int32_t TypeToChange(ScriptValue* args, int32_t argc) {
    // The slot is looked up first, so a bad index makes neither a system nor a type.
    int32_t* slot = Slot(Action_ParticleTypes, GivenInt32(args, argc, 0));
    if (!slot) return -1;
    // Called only so that the system exists; its id is not needed to change a type.
    ActionSystem();
    // Writing through the pointer records the new id, so the next type action with this slot
    // number changes the same type. A destroyed type is replaced by a new one, which has none of
    // the earlier settings.
    if (*slot < 0 || !ParticleType_Exists(*slot)) *slot = ParticleType_Create();
    return *slot;
}

// A type slot's id as it stands (-1 when empty or out of range).
int32_t TypeAsItStands(int32_t index) {
    // Serves places that only refer to a type. Unlike TypeToChange it makes nothing and does not
    // ask whether the id still exists.
    const int32_t* slot = Slot(Action_ParticleTypes, index);
    return slot ? *slot : -1;
}

// Burst and stream need an emitter made by action_partemit_create; they emit particles of the type
// slot as it stands.
void EmitFromSlot(ScriptValue* args, int32_t argc,
                  void (*emit)(int32_t system, int32_t emitter, int32_t type, int32_t number)) {
    const int32_t* slot = Slot(Action_ParticleEmitters, GivenInt32(args, argc, 0));
    // A slot number out of range and an empty slot get the same report. The test comes before
    // ActionSystem, so a refused call does not make a system.
    if (!slot || *slot < 0) return ReportScriptError("The particle emitter must first be created.", false);
    // Argument 1 is a type slot number, not a type id; if that slot is empty, -1 is passed as the
    // type. The emit function is the only difference between burst and stream.
    emit(ActionSystem(), *slot, TypeAsItStands(GivenInt32(args, argc, 1)), GivenInt32(args, argc, 2));
}

// The four corners of a shape action, each an offset from self under the relative flag.
struct Corners {
    float x1, y1, x2, y2;
};
Corners CornersOf(CInstance* self, ScriptValue* args, int32_t argc) {
    // The second point is also an offset from self, not from the first. With self at (100, 50) and
    // the flag on, 0, 0, 32, 16 give (100, 50) and (132, 66).
    return {ActionX(self, GivenFloat(args, argc, 0)), ActionY(self, GivenFloat(args, argc, 1)),
            ActionX(self, GivenFloat(args, argc, 2)), ActionY(self, GivenFloat(args, argc, 3))};
}

uint32_t Colour(ScriptValue* args, int32_t argc, int32_t index) {
    // The conversion wraps negative numbers, so -1 becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(GivenInt32(args, argc, index));
}

} // namespace

// Reuses a living system, so a second call resets it instead of adding another. Once the slots are
// emptied, emitters must be created again and type actions start with new types.
VEL_BUILTIN(F_ActionPartsystCreate) {
    const int32_t system = ActionSystem();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, GivenFloat(args, argc, 0));
    std::fill(std::begin(Action_ParticleTypes), std::end(Action_ParticleTypes), -1);
    std::fill(std::begin(Action_ParticleEmitters), std::end(Action_ParticleEmitters), -1);
}

// Tests the id itself because ActionSystem would make a system only for it to be destroyed.
// Setting the id back to -1 lets the next particle action make a new one.
VEL_BUILTIN(F_ActionPartsystDestroy) {
    if (Action_ParticleSystem < 0) return;
    ParticleSystem_Destroy(Action_ParticleSystem);
    Action_ParticleSystem = -1;
}

// Removes particles but keeps the system id and both slot arrays. If there is no system, none is
// made.
VEL_BUILTIN(F_ActionPartsystClear) {
    if (Action_ParticleSystem >= 0) ParticleSystem_ParticlesClear(Action_ParticleSystem);
}

// Differs from action_parttype_create in taking two colours and no sprite, and in passing 0 where
// the newer action passes its argument 5 to the size.
VEL_BUILTIN(F_ActionParttypeCreateOld) {
    const int32_t type = TypeToChange(args, argc);
    if (type < 0) return;
    ParticleType_Shape(type, GivenInt32(args, argc, 1));
    ParticleType_Size(type, GivenFloat(args, argc, 2), GivenFloat(args, argc, 3), 0, 0);
    ParticleType_Color2(type, Colour(args, argc, 4), Colour(args, argc, 5));
}

VEL_BUILTIN(F_ActionParttypeCreate) {
    const int32_t type = TypeToChange(args, argc);
    if (type < 0) return;
    ParticleType_Shape(type, GivenInt32(args, argc, 1));
    ParticleType_Sprite(type, GivenInt32(args, argc, 2), true, false, false);
    ParticleType_Size(type, GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                      0);
}

VEL_BUILTIN(F_ActionParttypeColour) {
    const int32_t type = TypeToChange(args, argc);
    if (type < 0) return;
    // Argument 1 chooses how the same two colours are used: any value but 0 selects Color2, and 0
    // selects ColorMix. The alpha pair below applies in both cases.
    if (GivenInt32(args, argc, 1) != 0)
        ParticleType_Color2(type, Colour(args, argc, 2), Colour(args, argc, 3));
    else
        ParticleType_ColorMix(type, Colour(args, argc, 2), Colour(args, argc, 3));
    ParticleType_Alpha2(type, GivenFloat(args, argc, 4), GivenFloat(args, argc, 5));
}

VEL_BUILTIN(F_ActionParttypeLife) {
    const int32_t type = TypeToChange(args, argc);
    if (type >= 0) ParticleType_Life(type, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

VEL_BUILTIN(F_ActionParttypeSpeed) {
    const int32_t type = TypeToChange(args, argc);
    if (type < 0) return;
    // Argument 5 is entered as a slow-down, so its sign is turned to make it a change of speed:
    // 0.1 is passed as -0.1.
    ParticleType_Speed(type, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), -GivenFloat(args, argc, 5),
                       0);
    ParticleType_Direction(type, GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), 0, 0);
}

VEL_BUILTIN(F_ActionParttypeGravity) {
    const int32_t type = TypeToChange(args, argc);
    if (type >= 0) ParticleType_Gravity(type, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2));
}

// Arguments come as slot then number, while the engine calls take number then type. The secondary
// slots are only looked up, so their types must be set up before this action; an empty slot passes
// -1.
VEL_BUILTIN(F_ActionParttypeSecondary) {
    const int32_t type = TypeToChange(args, argc);
    if (type < 0) return;
    ParticleType_Step(type, GivenInt32(args, argc, 2), TypeAsItStands(GivenInt32(args, argc, 1)));
    ParticleType_Death(type, GivenInt32(args, argc, 4), TypeAsItStands(GivenInt32(args, argc, 3)));
}

VEL_BUILTIN(F_ActionPartemitCreate) {
    int32_t* slot = Slot(Action_ParticleEmitters, GivenInt32(args, argc, 0));
    if (!slot) return;
    const int32_t system = ActionSystem();
    // An occupied slot keeps its emitter, so repeating the action only gives that emitter a new
    // region.
    if (*slot < 0) *slot = ParticleSystem_EmitterCreate(system);
    // The region bounds are arguments 2 to 5, and argument 1 follows them in the call.
    ParticleSystem_EmitterRegion(system, *slot, GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                                 GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                                 GivenInt32(args, argc, 1), 0);
}

VEL_BUILTIN(F_ActionPartemitDestroy) {
    int32_t* slot = Slot(Action_ParticleEmitters, GivenInt32(args, argc, 0));
    // Leaves before ActionSystem is called, so destroying an emitter that was never made does not
    // create a system.
    if (!slot || *slot < 0) return;
    ParticleSystem_EmitterDestroy(ActionSystem(), *slot);
    *slot = -1;
}

VEL_BUILTIN(F_ActionPartemitBurst) {
    EmitFromSlot(args, argc, ParticleSystem_EmitterBurst);
}

VEL_BUILTIN(F_ActionPartemitStream) {
    EmitFromSlot(args, argc, ParticleSystem_EmitterStream);
}

VEL_BUILTIN(F_ActionCdPlay) {
    CDAudio_Play(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_ActionCdStop) {
    CDAudio_Stop();
}

VEL_BUILTIN(F_ActionCdPause) {
    CDAudio_Pause();
}

VEL_BUILTIN(F_ActionCdResume) {
    CDAudio_Resume();
}

VEL_BUILTIN(F_ActionCdPresent) {
    ResultBool(result, CDAudio_Present());
}

VEL_BUILTIN(F_ActionCdPlaying) {
    ResultBool(result, CDAudio_IsPlaying());
}

// The sprite is stored whether or not the cursor is shown. The visibility goes both into the
// options and to the window, so that the two agree at once.
VEL_BUILTIN(F_ActionSetCursor) {
    constexpr int32_t kDefaultCursor = 0, kNoCursor = -1;
    const bool show = GivenInt32(args, argc, 1) > 0;
    GameGlobals.cursorSprite = GivenInt32(args, argc, 0);
    Options.showCursor = show;
    Window_SetCursor(show ? kDefaultCursor : kNoCursor);
}

// Only web and mail addresses reach the desktop's opener, as one argument and never through a shell.
VEL_BUILTIN(F_ActionWebpage) {
    if (!host::OpenUrl(GivenString(args, argc, 0))) ReportScriptError("Failed to open the webpage.", false);
}

VEL_BUILTIN(F_ActionDrawSprite) {
    CSprite* sprite = Sprite_Data(GivenInt32(args, argc, 0));
    if (!sprite) return ReportScriptError("Trying to draw a non-existing sprite.", false);
    int32_t subImage = GivenInt32(args, argc, 3);
    // A negative sub-image means the frame the instance is showing now. Without a self there is no
    // such frame, and 0 is used.
    if (subImage < 0) subImage = self ? Sprite_FrameOfImageIndex(self->imageIndex) : 0;
    SpriteDraw(sprite, subImage, ActionX(self, GivenFloat(args, argc, 1)),
               ActionY(self, GivenFloat(args, argc, 2)), 1, 1, 0, kWhite, 1);
}

VEL_BUILTIN(F_ActionDrawBackground) {
    CBackground* background = Background_Data(GivenInt32(args, argc, 0));
    if (!background) return ReportScriptError("Trying to draw a non-existing background.", false);
    // One argument switches tiling for both axes; it must be above 0, so -1 draws a single copy.
    const bool tiled = GivenInt32(args, argc, 3) > 0;
    background->DrawTiled(ActionX(self, GivenFloat(args, argc, 1)), ActionY(self, GivenFloat(args, argc, 2)),
                          1, 1, tiled, tiled, 0, 0, RoomWidth(), RoomHeight(), kWhite, 1);
}

VEL_BUILTIN(F_ActionDrawText) {
    // The local object keeps the text alive until the draw call has returned, then frees it.
    const ActionText text(args, argc, 0);
    Text_Draw(ActionX(self, GivenFloat(args, argc, 1)), ActionY(self, GivenFloat(args, argc, 2)), text.Get(),
              -1, -1);
}

VEL_BUILTIN(F_ActionDrawTextTransformed) {
    const ActionText text(args, argc, 0);
    // Arguments 3 and 4 scale the text and argument 5 turns it; the two -1 values leave line
    // spacing and wrapping at their defaults.
    Text_DrawTransformed(ActionX(self, GivenFloat(args, argc, 1)), ActionY(self, GivenFloat(args, argc, 2)),
                         text.Get(), -1, -1, GivenFloat(args, argc, 3), GivenFloat(args, argc, 4),
                         GivenFloat(args, argc, 5));
}

VEL_BUILTIN(F_ActionDrawRectangle) {
    const Corners c = CornersOf(self, args, argc);
    // Only values above 0 count as set, so -1 passes 0. The ellipse action reads the same argument
    // with GivenBool instead.
    Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, GivenInt32(args, argc, 4) > 0 ? 1 : 0);
}

VEL_BUILTIN(F_ActionDrawGradientHor) {
    const Corners c = CornersOf(self, args, argc);
    const uint32_t left = Colour(args, argc, 4), right = Colour(args, argc, 5);
    // The colours go round the corners from the top left: left, right, right, left. Equal colours
    // thus share a vertical side, and the blend runs across.
    Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, left, right, right, left, 0);
}

VEL_BUILTIN(F_ActionDrawGradientVert) {
    const Corners c = CornersOf(self, args, argc);
    const uint32_t top = Colour(args, argc, 4), bottom = Colour(args, argc, 5);
    // In the same corner order the first two colours are the upper corners and the last two the
    // lower, so the blend runs downwards.
    Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, 0);
}

VEL_BUILTIN(F_ActionDrawEllipse) {
    const Corners c = CornersOf(self, args, argc);
    Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, GivenBool(args, argc, 4) ? 1 : 0);
}

VEL_BUILTIN(F_ActionDrawEllipseGradient) {
    const Corners c = CornersOf(self, args, argc);
    Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, Colour(args, argc, 4), Colour(args, argc, 5), 0);
}

VEL_BUILTIN(F_ActionDrawLine) {
    const Corners c = CornersOf(self, args, argc);
    Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

VEL_BUILTIN(F_ActionDrawArrow) {
    const Corners c = CornersOf(self, args, argc);
    Draw_Arrow(c.x1, c.y1, c.x2, c.y2, GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_ActionColour) {
    Draw_SetColour(Colour(args, argc, 0));
}

VEL_BUILTIN(F_ActionFont) {
    Text_SetFont(GivenInt32(args, argc, 0));
    const int32_t alignment = GivenInt32(args, argc, 1);
    // Alignments 1 and 2 pass through; any other number, such as 5 or -1, falls back to 0.
    Text_SetHAlign(alignment == 1 || alignment == 2 ? alignment : 0);
}

VEL_BUILTIN(F_ActionFullscreen) {
    const int32_t mode = GivenInt32(args, argc, 0);
    // Mode 1 selects the window and 2 the full screen. Any other value, 0 included, switches to
    // the opposite of the current state.
    Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !Window_GetFullscreen());
}

VEL_BUILTIN(F_ActionSnapshot) {
    const char* file = GivenString(args, argc, 0);
    // The first character is read directly, so this relies on GivenString giving a text even when
    // the argument is missing. An empty name is reported and nothing is saved.
    if (!file[0]) return ReportScriptError("Trying to save screen to empty image file name.", false);
    Screen_Save(file);
}

VEL_BUILTIN(F_ActionEffect) {
    // Argument 5 moves to the front of the call. Only the position obeys the relative flag; size
    // and colour are used as given.
    Effect_Create(GivenBool(args, argc, 5), GivenInt32(args, argc, 0),
                  ActionX(self, GivenFloat(args, argc, 1)), ActionY(self, GivenFloat(args, argc, 2)),
                  GivenInt32(args, argc, 3), Colour(args, argc, 4));
}
