/*
 * Gives scripts their built-ins for asking about room resources, editing them and making new ones.
 * Edits pass through ChangeRoom, which finds the room of argument 0 and applies a small lambda to
 * it, while the slot built-ins first check their slot with IsSlot; ViewOf is the reading
 * counterpart of the two. Built-ins that must answer even for a missing room do their own lookup
 * and return -1. The handlers are listed in several tables, and the registration at the end picks
 * among them by PackageIsVersion2, so that flag has to be settled before it runs.
 */
#include "Background/Background_Main.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Rows.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

#include <algorithm>

// The setters edit the room resources: an edit shows the next time a room is made from its resource.
// A room index that names no room, or a slot outside 0..7, makes them do nothing.

namespace {

// Room_Exists guards the dereference of Room_Data. The change runs before this function returns,
// which is why the callers' lambdas may capture args and argc by reference, and it reads its
// further arguments only when there is a room to change.
template <typename Change> void ChangeRoom(ScriptValue* args, int32_t argc, Change change) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (Room_Exists(index)) change(*Room_Data(index));
}

VEL_BUILTIN(F_RoomExists) {
    ValueSetReal(result, Room_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_RoomName) {
    ValueSetString(result, Room_Name(GivenInt32(args, argc, 0)));
}

// The number is stored as given, with no range check here, and the result is left untouched, as in
// the other setters built on ChangeRoom.
VEL_BUILTIN(F_RoomSetWidth) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.width = GivenInt32(args, argc, 1); });
}

VEL_BUILTIN(F_RoomSetHeight) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.height = GivenInt32(args, argc, 1); });
}

VEL_BUILTIN(F_RoomSetCaption) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.caption = GivenString(args, argc, 1); });
}

VEL_BUILTIN(F_RoomSetPersistent) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.persistent = GivenBool(args, argc, 1); });
}

// Only the text is stored; nothing is compiled or run at this point.
VEL_BUILTIN(F_RoomSetCode) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.creationCodeText = GivenString(args, argc, 1); });
}

// Colour and visibility are set together, so a script that wants to change just one of them must
// pass the present value of the other.
VEL_BUILTIN(F_RoomSetBackgroundColour) {
    ChangeRoom(args, argc, [&](CRoom& room) {
        room.colour = GivenUInt32(args, argc, 1);
        room.showColour = GivenBool(args, argc, 2);
    });
}

// The lower bound matters because callers cast the slot to size_t: -1 would turn into a huge
// index. Backgrounds are checked against the view count too, so a room must hold at least
// ROOM_VIEW_SLOTS of both.
bool IsSlot(int32_t slot) {
    return slot >= 0 && slot < ROOM_VIEW_SLOTS;
}

// Overwrites the settings of one background slot from arguments 2 to 11. The background index is
// stored without asking whether that background exists.
VEL_BUILTIN(F_RoomSetBackground) {
    const int32_t slot = GivenInt32(args, argc, 1);
    if (!IsSlot(slot)) return;
    ChangeRoom(args, argc, [&](CRoom& room) {
        RoomBackground& background = room.backgrounds[size_t(slot)];
        background.visible = GivenBool(args, argc, 2);
        background.foreground = GivenBool(args, argc, 3);
        background.index = GivenInt32(args, argc, 4);
        background.x = GivenFloat(args, argc, 5);
        background.y = GivenFloat(args, argc, 6);
        background.tileHorizontally = GivenBool(args, argc, 7);
        background.tileVertically = GivenBool(args, argc, 8);
        background.hspeed = GivenFloat(args, argc, 9);
        background.vspeed = GivenFloat(args, argc, 10);
        background.alpha = GivenFloat(args, argc, 11);
        // The script cannot pass a scale here, so each call puts it back to 1 and a scale held by
        // the slot before is lost.
        background.xscale = background.yscale = 1.0f;
    });
}

// Fills the slot from arguments 2 to 15. The view rectangle is read as floats and the port,
// borders and speeds as integers. The slot's camera is not among the arguments and keeps its
// value.
VEL_BUILTIN(F_RoomSetView) {
    const int32_t slot = GivenInt32(args, argc, 1);
    if (!IsSlot(slot)) return;
    ChangeRoom(args, argc, [&](CRoom& room) {
        RoomView& view = room.views[size_t(slot)];
        view.visible = GivenBool(args, argc, 2);
        view.xview = GivenFloat(args, argc, 3);
        view.yview = GivenFloat(args, argc, 4);
        view.wview = GivenFloat(args, argc, 5);
        view.hview = GivenFloat(args, argc, 6);
        view.xport = GivenInt32(args, argc, 7);
        view.yport = GivenInt32(args, argc, 8);
        view.wport = GivenInt32(args, argc, 9);
        view.hport = GivenInt32(args, argc, 10);
        view.hborder = GivenInt32(args, argc, 11);
        view.vborder = GivenInt32(args, argc, 12);
        view.hspeed = GivenInt32(args, argc, 13);
        view.vspeed = GivenInt32(args, argc, 14);
        view.objectFollowed = GivenInt32(args, argc, 15);
    });
}

// Changes only visibility and the port rectangle; the view's position, size, borders, speeds and
// followed object stay. The argument numbers differ from room_set_view: xport is argument 3 here
// and 7 there.
VEL_BUILTIN(F_RoomSetViewport) {
    const int32_t slot = GivenInt32(args, argc, 1);
    if (!IsSlot(slot)) return;
    ChangeRoom(args, argc, [&](CRoom& room) {
        RoomView& view = room.views[size_t(slot)];
        view.visible = GivenBool(args, argc, 2);
        view.xport = GivenInt32(args, argc, 3);
        view.yport = GivenInt32(args, argc, 4);
        view.wport = GivenInt32(args, argc, 5);
        view.hport = GivenInt32(args, argc, 6);
    });
}

// The view slot of arguments 0 and 1; null when the room or the slot is missing.
const RoomView* ViewOf(ScriptValue* args, int32_t argc) {
    // The room is tested before the slot is used, and the pointer returned leads into the room's
    // own array, so it is meant for use within the call and not for keeping.
    const int32_t index = GivenInt32(args, argc, 0), slot = GivenInt32(args, argc, 1);
    const CRoom* room = Room_Exists(index) ? Room_Data(index) : nullptr;
    return room && IsSlot(slot) ? &room->views[size_t(slot)] : nullptr;
}

// The script gets five numbers in any case: visible, x, y, width, height. A missing room or slot
// gives five zeros, so the array can be indexed without a length check, but it looks the same as a
// hidden view with an empty port.
VEL_BUILTIN(F_RoomGetViewport) {
    double values[5] = {0, 0, 0, 0, 0};
    if (const RoomView* view = ViewOf(args, argc)) {
        values[0] = view->visible ? 1 : 0;
        values[1] = view->xport, values[2] = view->yport, values[3] = view->wport, values[4] = view->hport;
    }
    ResultArrayOfReals(result, values, 5);
}

VEL_BUILTIN(F_RoomGetCamera) {
    const RoomView* view = ViewOf(args, argc);
    ValueSetReal(result, view ? view->camera : -1);
}

// The camera number is stored unchecked; only the room and the slot are tested.
VEL_BUILTIN(F_RoomSetCamera) {
    const int32_t slot = GivenInt32(args, argc, 1);
    if (!IsSlot(slot)) return;
    ChangeRoom(args, argc, [&](CRoom& room) { room.views[size_t(slot)].camera = GivenInt32(args, argc, 2); });
}

VEL_BUILTIN(F_RoomSetViewEnabled) {
    ChangeRoom(args, argc, [&](CRoom& room) { room.viewsEnabled = GivenBool(args, argc, 1); });
}

VEL_BUILTIN(F_RoomAdd) {
    ValueSetReal(result, Room_Add());
}

// There is no existence test or report here, unlike path_duplicate: the return value of
// Room_Duplicate is the whole answer.
VEL_BUILTIN(F_RoomDuplicate) {
    ValueSetReal(result, Room_Duplicate(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_RoomAssign) {
    if (!Room_Assign(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)))
        ReportScriptError("Error assigning a room.", false);
}

// Does its own lookup instead of using ChangeRoom, because a missing room has to produce -1 rather
// than leave the result alone.
VEL_BUILTIN(F_RoomInstanceAdd) {
    const int32_t index = GivenInt32(args, argc, 0);
    CRoom* room = Room_Exists(index) ? Room_Data(index) : nullptr;
    if (!room) {
        ValueSetReal(result, -1);
        return;
    }
    // The position is read as floats and converted by TruncateToInt32, whereas argument 3 goes
    // through GivenInt32, so the two may treat fractions differently and should not be swapped for
    // one another.
    ValueSetReal(result, room->AddInstanceDefinition(TruncateToInt32(GivenFloat(args, argc, 1)),
                                                     TruncateToInt32(GivenFloat(args, argc, 2)),
                                                     GivenInt32(args, argc, 3)));
}

// The room is looked up and nothing changes: its instance definitions stay.
VEL_BUILTIN(F_RoomInstanceClear) {
    ChangeRoom(args, argc, [](CRoom& room) { room.ClearInstanceDefinitions(); });
}

// A tile definition from arguments 1 to 8 with the blend; -1 after the report for a missing background,
// -1 without one for a missing room.
void AddTileDefinition(ScriptValue* result, ScriptValue* args, int32_t argc, float xscale, float yscale,
                       uint32_t blend) {
    // Set up front so that both early returns below leave -1; only a tile that is really handed to
    // the room replaces it.
    ValueSetReal(result, -1);
    const int32_t index = GivenInt32(args, argc, 0);
    RoomTileEntry tile;
    tile.background = GivenInt32(args, argc, 1);
    // Tested before the room, so when both are missing the background is still reported.
    if (!Background_Exists(tile.background)) {
        ReportScriptError("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Exists(index) ? Room_Data(index) : nullptr;
    if (!room) return;
    tile.left = GivenInt32(args, argc, 2);
    tile.top = GivenInt32(args, argc, 3);
    tile.width = GivenInt32(args, argc, 4);
    tile.height = GivenInt32(args, argc, 5);
    tile.x = GivenInt32(args, argc, 6);
    tile.y = GivenInt32(args, argc, 7);
    tile.depth = GivenInt32(args, argc, 8);
    tile.xscale = xscale;
    tile.yscale = yscale;
    tile.colour = blend;
    // The room receives the tile only once each field is filled, and its return value becomes the
    // script's result.
    ValueSetReal(result, room->AddTileDefinition(tile));
}

// A plain tile is the extended one with scale 1 and a blend of full alpha over white.
VEL_BUILTIN(F_RoomTileAdd) {
    AddTileDefinition(result, args, argc, 1.0f, 1.0f, 0xFFFFFFFFu);
}

VEL_BUILTIN(F_RoomTileAddExt) {
    const float given = GivenFloat(args, argc, 11);
    // Clamps to 0..1, so 1.7 becomes 1 and -0.2 becomes 0. The cast below needs this, since
    // converting a negative or too large float to an unsigned integer is undefined in C++.
    const float alpha = given >= 0.0f ? std::min(given, 1.0f) : 0.0f; // NaN counts as 0
    // The cast drops the fraction: an alpha of 0.5 gives 127.5 and so 127, which makes the blend
    // 0x7FFFFFFF, with alpha in the top byte and white in the lower three.
    const auto alphaByte = static_cast<uint32_t>(alpha * 255.0f);
    AddTileDefinition(result, args, argc, GivenFloat(args, argc, 9), GivenFloat(args, argc, 10),
                      alphaByte << 24 | 0xFFFFFFu);
}

VEL_BUILTIN(F_RoomTileClear) {
    ChangeRoom(args, argc, [](CRoom& room) { room.ClearTileDefinitions(); });
}

// Both spellings of colour lead to one handler, so a change to it serves both names. These rows
// are registered for all packages.
const BuiltinRow RoomResourceBuiltins[] = {
    {"room_name", F_RoomName, 1, 1},
    {"room_exists", F_RoomExists, 1, 1},
    {"room_get_name", F_RoomName, 1, 1},
    {"room_set_width", F_RoomSetWidth, 2, 1},
    {"room_set_height", F_RoomSetHeight, 2, 1},
    {"room_set_caption", F_RoomSetCaption, 2, 1},
    {"room_set_persistent", F_RoomSetPersistent, 2, 1},
    {"room_set_code", F_RoomSetCode, 2, 1},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3, 1},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3, 1},
    {"room_set_background", F_RoomSetBackground, 12, 1},
};

// Used for packages that are not version 2; the viewport rows below take its place in the others.
const BuiltinRow RoomViewBuiltins[] = {
    {"room_set_view", F_RoomSetView, 16, 1},
};

const BuiltinRow RoomViewportBuiltins[] = {
    {"room_set_viewport", F_RoomSetViewport, 7, 1},
    {"room_get_viewport", F_RoomGetViewport, 2, 1},
};

// Registered for all packages, after whichever view table was chosen.
const BuiltinRow RoomDefinitionBuiltins[] = {
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2, 1},
    {"room_add", F_RoomAdd, 0, 1},
    {"room_duplicate", F_RoomDuplicate, 1, 1},
    {"room_assign", F_RoomAssign, 2, 1},
    {"room_instance_add", F_RoomInstanceAdd, 4, 1},
    {"room_instance_clear", F_RoomInstanceClear, 1, 1},
    {"room_tile_add", F_RoomTileAdd, 9, 1},
    {"room_tile_add_ext", F_RoomTileAddExt, 12, 1},
    {"room_tile_clear", F_RoomTileClear, 1, 1},
};

const BuiltinRow RoomCameraBuiltins[] = {
    {"room_get_camera", F_RoomGetCamera, 2, 1},
    {"room_set_camera", F_RoomSetCamera, 3, 1},
};

} // namespace

// The view or viewport rows go between the general rows and the definition rows, and the camera
// rows come last. Moving a call changes the order in which the built-ins are registered.
void Function_Resource_AddRoomRows() {
    BuiltinRows_Add(RoomResourceBuiltins);
    if (PackageIsVersion2)
        BuiltinRows_Add(RoomViewportBuiltins);
    else
        BuiltinRows_Add(RoomViewBuiltins);
    BuiltinRows_Add(RoomDefinitionBuiltins);
    if (PackageIsVersion2) BuiltinRows_Add(RoomCameraBuiltins);
}
