/*
 * Answers script reads and writes of the built-in variables of an instance, and of some
 * engine-wide values that sit in the same part of the table. Plain fields share templates that
 * take a member pointer, while a field whose change needs further work goes through a CInstance
 * method or a setter of its own. Functions that use the instance do not test it for null, so their
 * caller must supply one. Variable_RegisterInstanceVariables adds the entries in the order that
 * fixes their ids and has to run before the global registrar.
 */
#include "Variable/Variable_Instance.h"

#include "Room/CRoom.h"
#include "Base/Runner_Package.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_Physics.h"

// These three are only read here: async_load, event_data and iap_data return them as numbers, and
// scripts cannot write them. They hold -1 until other engine code sets them.
int32_t AsyncLoadMap = -1;
int32_t EventDataMap = -1;
int32_t IapDataMap = -1;

namespace {

using Getter = BuiltinVariableGetter;
using Setter = BuiltinVariableSetter;

// --- position and motion ------------------------------------------------------------------------------

bool GetX(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->x);
}
bool SetX(CInstance* self, int32_t, ScriptValue* value) {
    // SetPosition takes both coordinates, so the one that does not change is passed back as it
    // stands. VarFloat narrows the value to single precision first: 0.1 arrives as about
    // 0.1000000015.
    self->SetPosition(VarFloat(value), self->y);
    return true;
}
bool GetY(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->y);
}
bool SetY(CInstance* self, int32_t, ScriptValue* value) {
    self->SetPosition(self->x, VarFloat(value));
    return true;
}

// A plain single-precision field of the instance: its getter and setter.
template <float CInstance::*Field> bool GetFloat(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->*Field);
}
// Stores the value and does nothing else. A field that other state of the instance depends on
// needs SetThrough or its own setter instead.
template <float CInstance::*Field> bool SetFloat(CInstance* self, int32_t, ScriptValue* value) {
    self->*Field = VarFloat(value);
    return true;
}
// A field written through the instance's own setter.
template <void (CInstance::*Method)(float)> bool SetThrough(CInstance* self, int32_t, ScriptValue* value) {
    (self->*Method)(VarFloat(value));
    return true;
}
template <int32_t CInstance::*Field> bool GetInt(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->*Field);
}
// The value is narrowed to single precision before rounding, so large numbers can lose their last
// digits: 16777217 is stored as 16777216. Halves go to the even neighbour, so 2.5 stores 2.
template <int32_t CInstance::*Field> bool SetFloatRounded(CInstance* self, int32_t, ScriptValue* value) {
    self->*Field = VarFloatRounded(value);
    return true;
}
template <bool CInstance::*Field> bool GetBool(CInstance* self, int32_t, ScriptValue* result) {
    return SetTruth(result, self->*Field);
}
// Negative numbers count as true: -1 makes an instance visible, while 0.5 rounds to 0 and hides
// it.
template <bool CInstance::*Field> bool SetNonzero(CInstance* self, int32_t, ScriptValue* value) {
    self->*Field = VarNonzero(value);
    return true;
}
// Differs from SetNonzero for negative numbers: -1 is false here, because the rounded value must
// be at least 1.
template <bool CInstance::*Field> bool SetFlag(CInstance* self, int32_t, ScriptValue* value) {
    self->*Field = VarFlag(value);
    return true;
}

// An index outside the range addresses alarm 0, in reads and writes alike, so it raises no error.
bool GetAlarm(CInstance* self, int32_t arrayIndex, ScriptValue* result) {
    return SetNumber(result, self->GetAlarm(ElementOrFirst(arrayIndex, INSTANCE_ALARM_COUNT)));
}
bool SetAlarm(CInstance* self, int32_t arrayIndex, ScriptValue* value) {
    self->SetAlarm(ElementOrFirst(arrayIndex, INSTANCE_ALARM_COUNT), VarFloatRounded(value));
    return true;
}

// An equal depth changes nothing, so the frame step re-sorts only instances that moved.
bool SetDepth(CInstance* self, int32_t, ScriptValue* value) {
    // Narrowed before the comparison so that like is compared with like. A double 0.1 would differ
    // from a stored single-precision 0.1 even when nothing had changed.
    const float depth = VarFloat(value);
    if (depth == self->depth) return true;
    self->depth = depth;
    // AddUnique keeps the instance in the list once, however often its depth changes before the
    // list is worked through.
    Run_DepthChangeList.AddUnique(self);
    // Called after the new depth is stored, because the layer code is given only the instance and
    // has to read the depth from it.
    if (PackageIsVersion2) Layer_UpdateInstanceDepth(Run_Room, self);
    return true;
}

// --- bounding box -------------------------------------------------------------------------------------

template <int32_t CInstance::*Edge> bool GetBoxEdge(CInstance* self, int32_t, ScriptValue* result) {
    // The box is worked out on demand, when a change has marked it stale. Without this test a read
    // could return edges from before the change.
    if (self->bboxDirty) self->Compute_BoundingBox();
    return SetNumber(result, self->*Edge);
}

// --- sprite and image ---------------------------------------------------------------------------------

bool SetSpriteIndex(CInstance* self, int32_t, ScriptValue* value) {
    // Converts with ValueToInt32, not with the rounding helper that mask_index uses, so the two
    // may treat fractions differently.
    self->SetSpriteIndex(ValueToInt32(value));
    return true;
}

// No field stands behind image_single: the value is derived from speed and frame. An image stopped
// at frame 3 reads 3, and one with any other speed than 0 reads -1.
bool GetImageSingle(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->imageSpeed == 0 ? self->imageIndex : -1.0);
}
// A negative number starts the animation at speed 1 and leaves the frame alone. Any number from 0
// up selects that frame and stops the image there, so writing 3 reads back as 3 and writing -1
// reads back as -1.
bool SetImageSingle(CInstance* self, int32_t, ScriptValue* value) {
    const double frame = VarReal(value);
    if (frame < 0) {
        self->imageSpeed = 1;
        return true;
    }
    self->imageIndex = static_cast<float>(frame);
    self->imageSpeed = 0;
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->GetImageNumber());
}

// A sprite measure times the instance's scale; 0 when the instance has no sprite of the table.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetSpriteMeasure(CInstance* self, int32_t, ScriptValue* result) {
    // The test must come before Sprite_Data, whose result is used at once without a check.
    if (!Sprite_Exists(self->spriteIndex)) return SetNumber(result, 0);
    const float measure = static_cast<float>(Sprite_Data(self->spriteIndex)->*Measure);
    // The sign of the scale is kept: a width of 32 at scale 1.5 gives 48, and at scale -2 it gives
    // -64.
    return SetNumber(result, static_cast<double>(measure) * (self->*Scale));
}

bool GetImageBlend(CInstance* self, int32_t, ScriptValue* result) {
    // Scripts write colours with red in the low byte; the instance keeps blue there.
    return SetNumber(result, Colour_SwapRB(self->imageBlend));
}
bool SetImageBlend(CInstance* self, int32_t, ScriptValue* value) {
    // Going through 64 bits lets the full unsigned range pass: 4294967295 does not fit a signed
    // 32-bit number, but its low 32 bits survive the cast. Swapping twice restores a colour, so
    // getter and setter use the same function; red, 255 to a script, is kept as 0xFF0000.
    self->imageBlend = Colour_SwapRB(static_cast<uint32_t>(TruncateToInt64(VarReal(value))));
    return true;
}

bool SetMaskIndex(CInstance* self, int32_t, ScriptValue* value) {
    // The instance's own method is used instead of a plain store, unlike the other rounded fields
    // such as path_endaction.
    self->SetMaskIndex(VarFloatRounded(value));
    return true;
}

// --- variables of global nature -----------------------------------------------------------------------

template <int32_t* Map> bool GetMap(CInstance*, int32_t, ScriptValue* result) {
    // Reads the global at the time of the call, through the address given as template argument;
    // the instance plays no part.
    return SetNumber(result, *Map);
}

bool GetDisplayAA(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Display_AALevels());
}
bool GetDeltaTime(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, static_cast<double>(Run_DeltaTime));
}
// A constant: it reads 1 on every call.
bool GetWebGLEnabled(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, 1);
}

bool GetLayer(CInstance* self, int32_t, ScriptValue* result) {
    return SetNumber(result, self->layer);
}
// In a version-2 game the instance moves to the layer named; elsewhere only the number is kept.
bool SetLayer(CInstance* self, int32_t, ScriptValue* value) {
    // Truncated and not rounded, so 2.9 names layer 2.
    const int32_t id = TruncateToInt32(VarReal(value));
    CLayer* target = PackageIsVersion2 ? Layer_FindById(Run_Room, id) : nullptr;
    if (!target) {
        // In a version-2 game an id that no layer of the room has changes nothing, and the write
        // still reports success.
        if (PackageIsVersion2) return true;
        // Here the number is just a stored value, so the instance is marked as not belonging to a
        // layer.
        self->onLayer = false;
        self->layer = id;
        return true;
    }
    // Removal comes first, so that the instance is not listed on two layers at once.
    Layer_RemoveInstance(Run_Room, self);
    Layer_AddInstanceToLayer(Run_Room, target, self);
    // A change of layer can change the drawing order, so the instance joins the same list that
    // SetDepth uses.
    Run_DepthChangeList.AddUnique(self);
    return true;
}

// Without a setter the entry gets null and scripts cannot write the variable.
void AddInstanceVariable(const char* name, Getter getter, Setter setter = nullptr) {
    Variable_BuiltIn_Add(name, getter, setter);
}

} // namespace

// The order of these calls fixes the ids, so a line added or moved here shifts the ids of later
// entries, the global ones included. Some entries are not about the instance at all, such as
// delta_time, but keep their place in this part of the table.
void Variable_RegisterInstanceVariables() {
    AddInstanceVariable("x", GetX, SetX);
    AddInstanceVariable("y", GetY, SetY);
    AddInstanceVariable("xprevious", GetFloat<&CInstance::xPrevious>, SetFloat<&CInstance::xPrevious>);
    AddInstanceVariable("yprevious", GetFloat<&CInstance::yPrevious>, SetFloat<&CInstance::yPrevious>);
    AddInstanceVariable("xstart", GetFloat<&CInstance::xStart>, SetFloat<&CInstance::xStart>);
    AddInstanceVariable("ystart", GetFloat<&CInstance::yStart>, SetFloat<&CInstance::yStart>);
    // The next four names describe one motion in two forms, as components and as direction with
    // speed. Their writes go through instance methods, which can keep the two forms in step; a
    // plain store would change one form alone.
    AddInstanceVariable("hspeed", GetFloat<&CInstance::hSpeed>, SetThrough<&CInstance::SetHSpeed>);
    AddInstanceVariable("vspeed", GetFloat<&CInstance::vSpeed>, SetThrough<&CInstance::SetVSpeed>);
    AddInstanceVariable("direction", GetFloat<&CInstance::direction>, SetThrough<&CInstance::SetDirection>);
    AddInstanceVariable("speed", GetFloat<&CInstance::speed>, SetThrough<&CInstance::SetSpeed>);
    AddInstanceVariable("friction", GetFloat<&CInstance::friction>, SetFloat<&CInstance::friction>);
    AddInstanceVariable("gravity", GetFloat<&CInstance::gravity>, SetFloat<&CInstance::gravity>);
    AddInstanceVariable("gravity_direction", GetFloat<&CInstance::gravityDirection>,
                        SetFloat<&CInstance::gravityDirection>);
    // Object and id are registered without a setter, so a script cannot change what an instance is
    // or how it is identified.
    AddInstanceVariable("object_index", GetInt<&CInstance::objectIndex>);
    AddInstanceVariable("id", GetInt<&CInstance::id>);
    AddInstanceVariable("alarm", GetAlarm, SetAlarm);
    AddInstanceVariable("solid", GetBool<&CInstance::solid>, SetNonzero<&CInstance::solid>);
    AddInstanceVariable("visible", GetBool<&CInstance::visible>, SetNonzero<&CInstance::visible>);
    AddInstanceVariable("persistent", GetBool<&CInstance::persistent>, SetNonzero<&CInstance::persistent>);
    AddInstanceVariable("depth", GetFloat<&CInstance::depth>, SetDepth);
    AddInstanceVariable("bbox_left", GetBoxEdge<&CInstance::bboxLeft>);
    AddInstanceVariable("bbox_right", GetBoxEdge<&CInstance::bboxRight>);
    AddInstanceVariable("bbox_top", GetBoxEdge<&CInstance::bboxTop>);
    AddInstanceVariable("bbox_bottom", GetBoxEdge<&CInstance::bboxBottom>);
    AddInstanceVariable("sprite_index", GetInt<&CInstance::spriteIndex>, SetSpriteIndex);
    AddInstanceVariable("image_index", GetFloat<&CInstance::imageIndex>, SetFloat<&CInstance::imageIndex>);
    AddInstanceVariable("image_single", GetImageSingle, SetImageSingle);
    AddInstanceVariable("image_number", GetImageNumber);
    // Width and x origin are paired with the horizontal scale, height and y origin with the
    // vertical one. The results are computed at each read, so there is nothing to write and no
    // setter.
    AddInstanceVariable("sprite_width", GetSpriteMeasure<&CSprite::width, &CInstance::imageXScale>);
    AddInstanceVariable("sprite_height", GetSpriteMeasure<&CSprite::height, &CInstance::imageYScale>);
    AddInstanceVariable("sprite_xoffset", GetSpriteMeasure<&CSprite::originX, &CInstance::imageXScale>);
    AddInstanceVariable("sprite_yoffset", GetSpriteMeasure<&CSprite::originY, &CInstance::imageYScale>);
    // Scales and angle are written through instance methods, while image_alpha and image_speed
    // below are plain stores.
    AddInstanceVariable("image_xscale", GetFloat<&CInstance::imageXScale>,
                        SetThrough<&CInstance::SetImageXScale>);
    AddInstanceVariable("image_yscale", GetFloat<&CInstance::imageYScale>,
                        SetThrough<&CInstance::SetImageYScale>);
    AddInstanceVariable("image_angle", GetFloat<&CInstance::imageAngle>,
                        SetThrough<&CInstance::SetImageAngle>);
    AddInstanceVariable("image_alpha", GetFloat<&CInstance::imageAlpha>, SetFloat<&CInstance::imageAlpha>);
    AddInstanceVariable("image_blend", GetImageBlend, SetImageBlend);
    AddInstanceVariable("image_speed", GetFloat<&CInstance::imageSpeed>, SetFloat<&CInstance::imageSpeed>);
    AddInstanceVariable("mask_index", GetInt<&CInstance::maskIndex>, SetMaskIndex);
    AddInstanceVariable("path_index", GetInt<&CInstance::pathIndex>);
    AddInstanceVariable("path_position", GetFloat<&CInstance::pathPosition>,
                        SetThrough<&CInstance::SetPathPosition>);
    AddInstanceVariable("path_positionprevious", GetFloat<&CInstance::pathPositionPrevious>,
                        SetThrough<&CInstance::SetPathPositionPrevious>);
    AddInstanceVariable("path_speed", GetFloat<&CInstance::pathSpeed>, SetThrough<&CInstance::SetPathSpeed>);
    AddInstanceVariable("path_scale", GetFloat<&CInstance::pathScale>, SetFloat<&CInstance::pathScale>);
    AddInstanceVariable("path_orientation", GetFloat<&CInstance::pathOrientation>,
                        SetFloat<&CInstance::pathOrientation>);
    AddInstanceVariable("path_endaction", GetInt<&CInstance::pathEndAction>,
                        SetFloatRounded<&CInstance::pathEndAction>);
    AddInstanceVariable("timeline_index", GetInt<&CInstance::timelineIndex>,
                        SetFloatRounded<&CInstance::timelineIndex>);
    AddInstanceVariable("timeline_position", GetFloat<&CInstance::timelinePosition>,
                        SetFloat<&CInstance::timelinePosition>);
    AddInstanceVariable("timeline_speed", GetFloat<&CInstance::timelineSpeed>,
                        SetFloat<&CInstance::timelineSpeed>);
    // The two timeline flags use SetFlag where solid, visible and persistent use SetNonzero, so -1
    // stops a timeline but would make an instance visible.
    AddInstanceVariable("timeline_running", GetBool<&CInstance::timelineRunning>,
                        SetFlag<&CInstance::timelineRunning>);
    AddInstanceVariable("timeline_loop", GetBool<&CInstance::timelineLoop>,
                        SetFlag<&CInstance::timelineLoop>);
    AddInstanceVariable("async_load", GetMap<&AsyncLoadMap>);
    AddInstanceVariable("event_data", GetMap<&EventDataMap>);
    AddInstanceVariable("iap_data", GetMap<&IapDataMap>);
    // The physics code adds its own entries, and the call has to stay at this place to keep the
    // ids of the entries around it.
    Variable_RegisterPhysicsVariables();
    AddInstanceVariable("display_aa", GetDisplayAA);
    AddInstanceVariable("delta_time", GetDeltaTime);
    AddInstanceVariable("webgl_enabled", GetWebGLEnabled);
    AddInstanceVariable("layer", GetLayer, SetLayer);
}
