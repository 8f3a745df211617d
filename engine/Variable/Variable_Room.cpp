#include "Variable/Variable_Room.h"

#include "Background/Background_Main.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Runner/Vellmark.h"
#include "Runner/Runner_Form.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_Global.h"

namespace {

using Getter = BuiltinVariableGetter;
using Setter = BuiltinVariableSetter;

// --- the room order -----------------------------------------------------------------------------------

// Until rooms are entered by index, the running room has none of its own and reads as room 0, and a
// room change is asked for by its index.
int32_t CurrentRoomIndex() {
    return 0;
}
void GotoRoom(int32_t index) {
    PendingRoomChange = index;
    GameGlobals.transitionKind = 0;
}

bool GetRoom(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? CurrentRoomIndex() : 0);
}
bool SetRoom(CInstance*, int32_t, ScriptValue* value) {
    GotoRoom(VarRounded(value));
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, RoomOrder.empty() ? -1 : RoomOrder.front());
}
bool GetRoomLast(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, RoomOrder.empty() ? -1 : RoomOrder.back());
}

// --- the room's instances -----------------------------------------------------------------------------

bool GetInstanceCount(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? Run_Room->activeInstances.count : 0);
}
bool GetInstanceId(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    int32_t position = 0;
    if (Run_Room && arrayIndex >= 0)
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext, ++position)
            if (position == arrayIndex) return SetNumber(result, at->id);
    return SetNumber(result, TARGET_NOONE);
}

// --- the room's settings ------------------------------------------------------------------------------

// A field of the current room with its reading and its conversion of a written value.
template <typename Field, Field CRoom::*Member> bool GetRoomField(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? static_cast<double>(Run_Room->*Member) : 0.0);
}
template <int32_t CRoom::*Member> bool SetRoomRounded(CInstance*, int32_t, ScriptValue* value) {
    if (!Run_Room) return false;
    Run_Room->*Member = VarRounded(value);
    return true;
}
template <bool CRoom::*Member> bool SetRoomFlag(CInstance*, int32_t, ScriptValue* value) {
    if (!Run_Room) return false;
    Run_Room->*Member = VarFlag(value);
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, Run_Room ? Run_Room->caption.c_str() : "");
}
// A string with text becomes the caption; anything else leaves none.
bool SetRoomCaption(CInstance*, int32_t, ScriptValue* value) {
    if (!Run_Room) return false;
    const char* text = ValueKind(value) == VALUE_STRING ? ValueGetStringText(value) : nullptr;
    Run_Room->caption = text ? text : "";
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, ScriptValue* result) {
    if (PackageIsVersion2) return SetNumber(result, Timer_GetFPS(&GameTimer));
    return SetNumber(result, Run_Room ? Run_Room->speed : 0);
}
// A value from 0.5 up to 1 passes the test and stores 0, which the main loop runs at speed 1.
bool SetRoomSpeed(CInstance*, int32_t, ScriptValue* value) {
    const double speed = VarReal(value);
    if (RoundToInt32(speed) < 1) {
        ReportScriptError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (PackageIsVersion2) {
        Timer_SetFPS(&GameTimer, speed);
        return true;
    }
    if (!Run_Room) return false;
    Run_Room->speed = TruncateToInt32(speed);
    return true;
}

bool GetRoomColour(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? Run_Room->colour : 0u);
}
bool SetRoomColour(CInstance*, int32_t, ScriptValue* value) {
    if (!Run_Room) return false;
    Run_Room->colour = static_cast<uint32_t>(VarRounded(value));
    return true;
}

// --- background slots ---------------------------------------------------------------------------------

// The background the index names (0 to 7, any other index background 0); null without a room.
RoomBackground* Background(int32_t arrayIndex) {
    return Run_Room ? &Run_Room->backgrounds[ElementOrFirst(arrayIndex, ROOM_BACKGROUND_SLOTS)] : nullptr;
}

template <typename Field, Field RoomBackground::*Member>
bool GetBackgroundField(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    const RoomBackground* background = Background(arrayIndex);
    return SetNumber(result, background ? static_cast<double>(background->*Member) : 0.0);
}
template <bool RoomBackground::*Member>
bool SetBackgroundFlag(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomBackground* background = Background(arrayIndex);
    if (!background) return false;
    background->*Member = VarFlag(value);
    return true;
}
template <float RoomBackground::*Member>
bool SetBackgroundFloat(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomBackground* background = Background(arrayIndex);
    if (!background) return false;
    background->*Member = VarFloat(value);
    return true;
}
bool SetBackgroundIndex(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomBackground* background = Background(arrayIndex);
    if (!background) return false;
    background->index = VarRounded(value);
    return true;
}
bool SetBackgroundBlend(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomBackground* background = Background(arrayIndex);
    if (!background) return false;
    background->blend = static_cast<uint32_t>(VarRounded(value));
    return true;
}
template <int32_t (*Measure)(int32_t)>
bool GetBackgroundMeasure(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    const RoomBackground* background = Background(arrayIndex);
    return SetNumber(result, background ? Measure(background->index) : 0);
}

// --- view slots ---------------------------------------------------------------------------------------

RoomView* View(int32_t arrayIndex) {
    return Run_Room ? &Run_Room->views[ElementOrFirst(arrayIndex, ROOM_VIEW_SLOTS)] : nullptr;
}

template <typename Field, Field RoomView::*Member>
bool GetViewField(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    const RoomView* view = View(arrayIndex);
    return SetNumber(result, view ? static_cast<double>(view->*Member) : 0.0);
}
bool SetViewVisible(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomView* view = View(arrayIndex);
    if (!view) return false;
    view->visible = VarFlag(value);
    return true;
}
// The rectangle and angle change what the view shows, so its bounds are worked out again.
template <float RoomView::*Member> bool SetViewFloat(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomView* view = View(arrayIndex);
    if (!view) return false;
    view->*Member = VarFloat(value);
    ViewBoundsDirty = true;
    return true;
}
template <int32_t RoomView::*Member> bool SetViewPort(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomView* view = View(arrayIndex);
    if (!view) return false;
    view->*Member = VarRounded(value);
    ViewBoundsDirty = true;
    return true;
}
template <int32_t RoomView::*Member> bool SetViewRounded(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    RoomView* view = View(arrayIndex);
    if (!view) return false;
    view->*Member = VarRounded(value);
    return true;
}

bool GetViewCurrent(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, CurrentView);
}

void Add(const char* name, Getter getter, Setter setter = nullptr) {
    Variable_BuiltIn_Add(name, getter, setter);
}

#define ROOM_FIELD(type, member) GetRoomField<type, &CRoom::member>
#define BACKGROUND_FIELD(type, member) GetBackgroundField<type, &RoomBackground::member>
#define VIEW_FIELD(type, member) GetViewField<type, &RoomView::member>

} // namespace

void Variable_AddRoomOrderVariables() {
    Add("room", GetRoom, SetRoom);
    Add("room_first", GetRoomFirst);
    Add("room_last", GetRoomLast);
}

void Variable_AddRoomVariables() {
    Add("instance_count", GetInstanceCount);
    Add("instance_id", GetInstanceId);
    Add("room_width", ROOM_FIELD(int32_t, width), SetRoomRounded<&CRoom::width>);
    Add("room_height", ROOM_FIELD(int32_t, height), SetRoomRounded<&CRoom::height>);
    Add("room_caption", GetRoomCaption, SetRoomCaption);
    Add("room_speed", GetRoomSpeed, SetRoomSpeed);
    Add("room_persistent", ROOM_FIELD(bool, persistent), SetRoomFlag<&CRoom::persistent>);
    Add("background_color", GetRoomColour, SetRoomColour);
    Add("background_showcolor", ROOM_FIELD(bool, showColour), SetRoomFlag<&CRoom::showColour>);
    Add("background_colour", GetRoomColour, SetRoomColour);
    Add("background_showcolour", ROOM_FIELD(bool, showColour), SetRoomFlag<&CRoom::showColour>);
    Add("background_visible", BACKGROUND_FIELD(bool, visible), SetBackgroundFlag<&RoomBackground::visible>);
    Add("background_foreground", BACKGROUND_FIELD(bool, foreground),
        SetBackgroundFlag<&RoomBackground::foreground>);
    Add("background_index", BACKGROUND_FIELD(int32_t, index), SetBackgroundIndex);
    Add("background_x", BACKGROUND_FIELD(float, x), SetBackgroundFloat<&RoomBackground::x>);
    Add("background_y", BACKGROUND_FIELD(float, y), SetBackgroundFloat<&RoomBackground::y>);
    Add("background_width", GetBackgroundMeasure<Background_Width>);
    Add("background_height", GetBackgroundMeasure<Background_Height>);
    Add("background_htiled", BACKGROUND_FIELD(bool, tileHorizontally),
        SetBackgroundFlag<&RoomBackground::tileHorizontally>);
    Add("background_vtiled", BACKGROUND_FIELD(bool, tileVertically),
        SetBackgroundFlag<&RoomBackground::tileVertically>);
    Add("background_xscale", BACKGROUND_FIELD(float, xscale), SetBackgroundFloat<&RoomBackground::xscale>);
    Add("background_yscale", BACKGROUND_FIELD(float, yscale), SetBackgroundFloat<&RoomBackground::yscale>);
    Add("background_hspeed", BACKGROUND_FIELD(float, hspeed), SetBackgroundFloat<&RoomBackground::hspeed>);
    Add("background_vspeed", BACKGROUND_FIELD(float, vspeed), SetBackgroundFloat<&RoomBackground::vspeed>);
    Add("background_blend", BACKGROUND_FIELD(uint32_t, blend), SetBackgroundBlend);
    Add("background_alpha", BACKGROUND_FIELD(float, alpha), SetBackgroundFloat<&RoomBackground::alpha>);
    Add("view_enabled", ROOM_FIELD(bool, viewsEnabled), SetRoomFlag<&CRoom::viewsEnabled>);
    Add("view_current", GetViewCurrent);
    Add("view_visible", VIEW_FIELD(bool, visible), SetViewVisible);
    Add("view_xview", VIEW_FIELD(float, xview), SetViewFloat<&RoomView::xview>);
    Add("view_yview", VIEW_FIELD(float, yview), SetViewFloat<&RoomView::yview>);
    Add("view_wview", VIEW_FIELD(float, wview), SetViewFloat<&RoomView::wview>);
    Add("view_hview", VIEW_FIELD(float, hview), SetViewFloat<&RoomView::hview>);
    Add("view_xport", VIEW_FIELD(int32_t, xport), SetViewPort<&RoomView::xport>);
    Add("view_yport", VIEW_FIELD(int32_t, yport), SetViewPort<&RoomView::yport>);
    Add("view_wport", VIEW_FIELD(int32_t, wport), SetViewPort<&RoomView::wport>);
    Add("view_hport", VIEW_FIELD(int32_t, hport), SetViewPort<&RoomView::hport>);
    Add("view_angle", VIEW_FIELD(float, angle), SetViewFloat<&RoomView::angle>);
    Add("view_hborder", VIEW_FIELD(int32_t, hborder), SetViewRounded<&RoomView::hborder>);
    Add("view_vborder", VIEW_FIELD(int32_t, vborder), SetViewRounded<&RoomView::vborder>);
    Add("view_hspeed", VIEW_FIELD(int32_t, hspeed), SetViewRounded<&RoomView::hspeed>);
    Add("view_vspeed", VIEW_FIELD(int32_t, vspeed), SetViewRounded<&RoomView::vspeed>);
    Add("view_object", VIEW_FIELD(int32_t, objectFollowed), SetViewRounded<&RoomView::objectFollowed>);
    Add("view_surface_id", VIEW_FIELD(int32_t, surfaceId), SetViewRounded<&RoomView::surfaceId>);
    Add("view_camera", VIEW_FIELD(int32_t, camera), SetViewRounded<&RoomView::camera>);
}
