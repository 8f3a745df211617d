/*
 * Gives scripts the variables of the current room, its instances, its background slots and its
 * view slots. Plain fields share the templates GetField and SetField: RecordOf picks the room or
 * slot, a member pointer picks the field, and Converted turns the script value into the field's
 * type. Variables with side effects or special rules, such as the caption, the speed and the view
 * rectangle, have functions of their own. The state is reached through Run_Room, which can be
 * null, so the record is looked up afresh at each access.
 */
#include "Variable/Variable_Room.h"

#include "Background/Background_Main.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Base/ErrorReport.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_Global.h"

namespace {

using Getter = BuiltinVariableGetter;
using Setter = BuiltinVariableSetter;

// --- the room order -----------------------------------------------------------------------------------

bool GetRoom(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? Run_RoomIndex : 0);
}
// The write only passes the rounded index to Command_RoomGoto and reports success whatever comes
// of it; Run_RoomIndex is not changed here.
bool SetRoom(CInstance*, int32_t, ScriptValue* value) {
    Command_RoomGoto(VarRounded(value));
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Room_First());
}
bool GetRoomLast(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Room_Last());
}

// --- the room's instances -----------------------------------------------------------------------------

bool GetInstanceCount(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, Run_Room ? Run_Room->activeInstances.count : 0);
}
// Walks the list from its head at each read, so instance_id[2] takes two steps, and a script loop
// over the whole list costs quadratic time. The position follows the list's present order and can
// name another instance once the list changes. A negative index or one past the end gives noone.
bool GetInstanceId(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    int32_t position = 0;
    if (Run_Room && arrayIndex >= 0)
        for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext, ++position)
            if (position == arrayIndex) return SetNumber(result, at->id);
    return SetNumber(result, TARGET_NOONE);
}

// --- the room's settings and its slots -------------------------------------------------------------

// The record a variable reads: the current room, or the background or view slot the index names (0 to
// 7, any other index slot 0); null without a room.
template <typename Record> Record* RecordOf(int32_t arrayIndex);
// The index is ignored, so a room variable written with an index still reaches the one room field.
template <> CRoom* RecordOf<CRoom>(int32_t) {
    return Run_Room;
}
template <> RoomBackground* RecordOf<RoomBackground>(int32_t arrayIndex) {
    return Run_Room ? &Run_Room->backgrounds[ElementOrFirst(arrayIndex, ROOM_BACKGROUND_SLOTS)] : nullptr;
}
template <> RoomView* RecordOf<RoomView>(int32_t arrayIndex) {
    return Run_Room ? &Run_Room->views[ElementOrFirst(arrayIndex, ROOM_VIEW_SLOTS)] : nullptr;
}

// A written value as a field of its type takes it: flags from 1 upwards, integers rounded, floats in
// single precision.
template <typename Field> Field Converted(ScriptValue* value);
template <> bool Converted<bool>(ScriptValue* value) {
    return VarFlag(value);
}
template <> int32_t Converted<int32_t>(ScriptValue* value) {
    return VarRounded(value);
}
// The value is rounded as a signed number and then reinterpreted, so writing -1 stores 4294967295,
// which is also what a later read gives.
template <> uint32_t Converted<uint32_t>(ScriptValue* value) {
    return static_cast<uint32_t>(VarRounded(value));
}
template <> float Converted<float>(ScriptValue* value) {
    return VarFloat(value);
}

// The member pointer is a template argument, so each variable gets a function of its own with the
// plain getter signature and no field lookup by name at run time. Flags read as 1 or 0.
template <typename Record, typename Field, Field Record::*Member>
bool GetField(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    const Record* record = RecordOf<Record>(arrayIndex);
    return SetNumber(result, record ? static_cast<double>(record->*Member) : 0.0);
}
template <typename Record, typename Field, Field Record::*Member>
bool SetField(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    Record* record = RecordOf<Record>(arrayIndex);
    // Without a room the write is refused silently, before the value is converted.
    if (!record) return false;
    record->*Member = Converted<Field>(value);
    return true;
}
// The rectangle, port and angle of a view change what it shows, so its bounds are worked out again.
template <typename Field, Field RoomView::*Member>
bool SetViewShape(CInstance* self, int32_t arrayIndex, ScriptValue* value) {
    if (!SetField<RoomView, Field, Member>(self, arrayIndex, value)) return false;
    // Raised only after the field was stored. The flag names no view, and it is raised even when
    // the new value equals the old one.
    ViewBoundsDirty = true;
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, ScriptValue* result) {
    return ValueSetString(result, Run_Room ? Run_Room->caption.c_str() : "");
}
// A string with text becomes the caption; anything else leaves none.
bool SetRoomCaption(CInstance*, int32_t, ScriptValue* value) {
    if (!Run_Room) return false;
    // Numbers are not turned into text. The text pointer may be null for other kinds, and a null
    // pointer must not be assigned to the caption, hence the fallback to an empty string.
    const char* text = ValueKind(value) == VALUE_STRING ? ValueGetStringText(value) : nullptr;
    Run_Room->caption = text ? text : "";
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, ScriptValue* result) {
    // In version 2 packages the speed belongs to the game timer and not to the room, so it can be
    // read and written without a current room; otherwise each room keeps its own.
    if (PackageIsVersion2) return SetNumber(result, Timer_GetFPS(&GameTimer));
    return SetNumber(result, Run_Room ? Run_Room->speed : 0);
}
// A value from 0.5 up to 1 passes the test and stores 0, which the main loop runs at speed 1.
bool SetRoomSpeed(CInstance*, int32_t, ScriptValue* value) {
    const double speed = VarReal(value);
    // The test stands before the version branch, so both ways of storing the speed refuse the same
    // values and leave the old speed in place.
    if (RoundToInt32(speed) < 1) {
        ReportScriptError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (PackageIsVersion2) {
        Timer_SetFPS(&GameTimer, speed);
        return true;
    }
    if (!Run_Room) return false;
    // Stored as a whole number with the fraction cut off: 29.7 becomes 29 here, while the timer
    // branch above passes on the full 29.7.
    Run_Room->speed = TruncateToInt32(speed);
    return true;
}

// The size is that of the background the slot's index names, asked for at each read, so writing
// background_index changes what background_width and background_height give. The slot's xscale and
// yscale are not applied.
template <int32_t (*Measure)(int32_t)>
bool GetBackgroundMeasure(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    const RoomBackground* background = RecordOf<RoomBackground>(arrayIndex);
    return SetNumber(result, background ? Measure(background->index) : 0);
}

// The view number comes from a global and not from a room field, so no room is tested here.
bool GetViewCurrent(CInstance*, int32_t, ScriptValue* result) {
    return SetNumber(result, CurrentView);
}

// Leaving out the setter registers the variable as read-only.
void AddRoomVariable(const char* name, Getter getter, Setter setter = nullptr) {
    Variable_BuiltIn_Add(name, getter, setter);
}

// A field's getter and setter.
#define ROOM_FIELD(type, member) GetField<CRoom, type, &CRoom::member>, SetField<CRoom, type, &CRoom::member>
// Each of these macros expands to two arguments, a getter and a setter, and so fills both
// parameters of AddRoomVariable. The type given must be exactly the member's declared type, or the
// member pointer does not match the template and the code fails to compile.
#define BACKGROUND_FIELD(type, member)                                                                       \
    GetField<RoomBackground, type, &RoomBackground::member>,                                                 \
        SetField<RoomBackground, type, &RoomBackground::member>
#define VIEW_FIELD(type, member)                                                                             \
    GetField<RoomView, type, &RoomView::member>, SetField<RoomView, type, &RoomView::member>
// Reads like VIEW_FIELD, but its setter also marks the view bounds as out of date. A field that
// the bounds depend on must be listed with this macro.
#define VIEW_SHAPE(type, member)                                                                             \
    GetField<RoomView, type, &RoomView::member>, SetViewShape<type, &RoomView::member>

} // namespace

void Variable_AddRoomOrderVariables() {
    AddRoomVariable("room", GetRoom, SetRoom);
    AddRoomVariable("room_first", GetRoomFirst);
    AddRoomVariable("room_last", GetRoomLast);
}

void Variable_AddRoomVariables() {
    AddRoomVariable("instance_count", GetInstanceCount);
    AddRoomVariable("instance_id", GetInstanceId);
    AddRoomVariable("room_width", ROOM_FIELD(int32_t, width));
    AddRoomVariable("room_height", ROOM_FIELD(int32_t, height));
    AddRoomVariable("room_caption", GetRoomCaption, SetRoomCaption);
    AddRoomVariable("room_speed", GetRoomSpeed, SetRoomSpeed);
    AddRoomVariable("room_persistent", ROOM_FIELD(bool, persistent));
    // Both spellings are bound to the same room field, so a write through background_color is seen
    // through background_colour; the showcolor pair works the same way.
    AddRoomVariable("background_color", ROOM_FIELD(uint32_t, colour));
    AddRoomVariable("background_showcolor", ROOM_FIELD(bool, showColour));
    AddRoomVariable("background_colour", ROOM_FIELD(uint32_t, colour));
    AddRoomVariable("background_showcolour", ROOM_FIELD(bool, showColour));
    AddRoomVariable("background_visible", BACKGROUND_FIELD(bool, visible));
    AddRoomVariable("background_foreground", BACKGROUND_FIELD(bool, foreground));
    AddRoomVariable("background_index", BACKGROUND_FIELD(int32_t, index));
    AddRoomVariable("background_x", BACKGROUND_FIELD(float, x));
    AddRoomVariable("background_y", BACKGROUND_FIELD(float, y));
    AddRoomVariable("background_width", GetBackgroundMeasure<Background_Width>);
    AddRoomVariable("background_height", GetBackgroundMeasure<Background_Height>);
    AddRoomVariable("background_htiled", BACKGROUND_FIELD(bool, tileHorizontally));
    AddRoomVariable("background_vtiled", BACKGROUND_FIELD(bool, tileVertically));
    AddRoomVariable("background_xscale", BACKGROUND_FIELD(float, xscale));
    AddRoomVariable("background_yscale", BACKGROUND_FIELD(float, yscale));
    AddRoomVariable("background_hspeed", BACKGROUND_FIELD(float, hspeed));
    AddRoomVariable("background_vspeed", BACKGROUND_FIELD(float, vspeed));
    AddRoomVariable("background_blend", BACKGROUND_FIELD(uint32_t, blend));
    AddRoomVariable("background_alpha", BACKGROUND_FIELD(float, alpha));
    // This is a field of the room and not of a view slot, so one switch covers all the views.
    AddRoomVariable("view_enabled", ROOM_FIELD(bool, viewsEnabled));
    AddRoomVariable("view_current", GetViewCurrent);
    AddRoomVariable("view_visible", VIEW_FIELD(bool, visible));
    AddRoomVariable("view_xview", VIEW_SHAPE(float, xview));
    AddRoomVariable("view_yview", VIEW_SHAPE(float, yview));
    AddRoomVariable("view_wview", VIEW_SHAPE(float, wview));
    AddRoomVariable("view_hview", VIEW_SHAPE(float, hview));
    AddRoomVariable("view_xport", VIEW_SHAPE(int32_t, xport));
    AddRoomVariable("view_yport", VIEW_SHAPE(int32_t, yport));
    AddRoomVariable("view_wport", VIEW_SHAPE(int32_t, wport));
    AddRoomVariable("view_hport", VIEW_SHAPE(int32_t, hport));
    AddRoomVariable("view_angle", VIEW_SHAPE(float, angle));
    // The borders, follow speeds, followed object, surface and camera are only stored; writing
    // them does not mark the bounds.
    AddRoomVariable("view_hborder", VIEW_FIELD(int32_t, hborder));
    AddRoomVariable("view_vborder", VIEW_FIELD(int32_t, vborder));
    AddRoomVariable("view_hspeed", VIEW_FIELD(int32_t, hspeed));
    AddRoomVariable("view_vspeed", VIEW_FIELD(int32_t, vspeed));
    AddRoomVariable("view_object", VIEW_FIELD(int32_t, objectFollowed));
    AddRoomVariable("view_surface_id", VIEW_FIELD(int32_t, surfaceId));
    AddRoomVariable("view_camera", VIEW_FIELD(int32_t, camera));
}
