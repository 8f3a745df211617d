#include "Run/Run_Command.h"

#include <string>
#include "Code/ScriptValue.h"
#include "Code/ValueConversion.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_Room.h"
#include "Runner/Vellmark.h"

int32_t PendingRoomChange = -1;

namespace {

void RefuseRoomChange(const std::string& text) {
    ReportScriptError(text.c_str(), true);
    PendingRoomChange = -400;
}

void MarkForDeletion(CInstance* instance) {
    instance->marked = true;
    if (Run_Room) Run_Room->markedSincePurge++;
}

} // namespace

void Run_EndGame() {
    PendingRoomChange = -100;
}

void Command_RoomGoto(int32_t room) {
    if (!Room_Exists(room)) return RefuseRoomChange("Unexisting room number: " + std::to_string(room));
    PendingRoomChange = room;
}

void Command_RoomGotoNext() {
    if (Run_RoomIndex == Room_Last()) return RefuseRoomChange("Moving to next room after the last room.");
    Command_RoomGoto(Room_Next(Run_RoomIndex));
}

void Command_RoomGotoPrevious() {
    if (Run_RoomIndex == Room_First())
        return RefuseRoomChange("Moving to previous room before the first room.");
    Command_RoomGoto(Room_Previous(Run_RoomIndex));
}

void Command_RoomRestart() {
    Command_RoomGoto(Run_RoomIndex);
}

void Command_GameRestart() {
    PendingRoomChange = -200;
}

CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y) {
    if (!Object_Exists(objectIndex)) {
        ReportScriptError(
            ("Creating instance for non-existing object: " + std::to_string(objectIndex)).c_str(), false);
        return nullptr;
    }
    if (!Run_Room) return nullptr;
    CInstance* instance = Run_Room->CreateInstance(x, y, objectIndex);
    PerformEventForInstance(instance, instance, EVENT_PRECREATE, 0);
    PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

void Command_DestroyInstance(CInstance* instance) {
    if (instance->destroyed) return;
    instance->destroyed = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
    MarkForDeletion(instance);
}

void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, ScriptValue** args) {
    const int32_t target = argc >= 1 ? ValueToInt32(args[0]) : TARGET_SELF;
    const bool withEvent = argc >= 2 ? ValueToBool(args[1]) : true;
    InstanceIterator it;
    for (it.Begin(target, self, other, false); CInstance* instance = it.Current(); it.Next()) {
        if (!Instance_IsLive(instance)) continue;
        if (withEvent) {
            Command_DestroyInstance(instance);
        } else {
            PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
            MarkForDeletion(instance);
        }
    }
}
