/*
 * Carries out what scripts ask of rooms, the game and instances. Room and game changes are not
 * made here: the commands write PendingRoomChange, where a later request replaces an earlier one.
 * The creation commands check the object, let the current room build the instance and then run its
 * pre-create and create events. Destruction runs the closing events and marks the instance without
 * freeing it, so the functions that walk or count instances test whether each is live.
 */
#include "Run/Run_Command.h"

#include <climits>
#include <string>
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Base/GameTags.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Various.h"

int32_t PendingRoomChange = -1;

namespace {

// The quit code is stored after the report and replaces a valid room change asked for earlier in
// the frame.
void RefuseRoomChange(const std::string& text) {
    ReportScriptError(text.c_str(), true);
    PendingRoomChange = -400;
}

// The instance stays allocated, so pointers held by the running events remain usable. The room's
// counter records how many marks have been made on it.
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
    // Tested here because Room_Next does not fail on the last room: with the order 4, 7, 9 it
    // would answer 7 for room 9. When the order is too short it answers -1, which Command_RoomGoto
    // refuses as a missing room.
    if (Run_RoomIndex == Room_Last()) return RefuseRoomChange("Moving to next room after the last room.");
    Command_RoomGoto(Room_Next(Run_RoomIndex));
}

void Command_RoomGotoPrevious() {
    // Room_Previous would likewise answer the last but one room for the first.
    if (Run_RoomIndex == Room_First())
        return RefuseRoomChange("Moving to previous room before the first room.");
    Command_RoomGoto(Room_Previous(Run_RoomIndex));
}

void Command_RoomRestart() {
    Command_RoomGoto(Run_RoomIndex);
}

void Command_GameRestart() {
    PendingRoomChange = -200;
    Debug_AddGameTag(DEBUG_TAG_ROOM, "Game restarted");
}

namespace {

bool ObjectExistsForCreation(int32_t objectIndex) {
    if (Object_Exists(objectIndex)) return true;
    ReportScriptError(("Creating instance for non-existing object: " + std::to_string(objectIndex)).c_str(),
                      false);
    return false;
}

// Callers finish placing and setting up the instance first, so that both handlers see its final
// starting state.
CInstance* RunCreationEvents(CInstance* instance) {
    PerformEventForInstance(instance, instance, EVENT_PRECREATE, 0);
    PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

// The clean-up handler runs before the mark, so it still works on an unmarked instance.
void CleanUpAndMark(CInstance* instance) {
    PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
    MarkForDeletion(instance);
}

} // namespace

CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y) {
    if (!ObjectExistsForCreation(objectIndex) || !Run_Room) return nullptr;
    return RunCreationEvents(Run_Room->CreateInstance(x, y, objectIndex));
}

CInstance* Command_CreateInstanceMoving(int32_t objectIndex, float x, float y, float speed, float direction) {
    if (!ObjectExistsForCreation(objectIndex) || !Run_Room) return nullptr;
    CInstance* instance = Run_Room->CreateInstance(x, y, objectIndex);
    // Set before the events, so the create handler can read the motion or override it.
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    return RunCreationEvents(instance);
}

CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, float depth) {
    if (!ObjectExistsForCreation(objectIndex) || !Run_Room) return nullptr;
    return RunCreationEvents(Run_Room->CreateInstanceWithDepth(x, y, depth, objectIndex));
}

CInstance* Command_CreateInstanceLayerId(int32_t objectIndex, float x, float y, int32_t layerId) {
    if (!ObjectExistsForCreation(objectIndex)) return nullptr;
    CLayer* layer = Layer_FindById(Run_Room, layerId);
    if (!layer) {
        DebugConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return RunCreationEvents(Run_Room->CreateInstanceOnLayer(x, y, layer, objectIndex));
}

CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* name) {
    if (!ObjectExistsForCreation(objectIndex)) return nullptr;
    CLayer* layer = Layer_FindByName(Run_Room, name);
    if (!layer) {
        RuntimeError("instance_create_layer :: specified layer \"%s\" does not exist", name);
        return nullptr;
    }
    return RunCreationEvents(Run_Room->CreateInstanceOnLayer(x, y, layer, objectIndex));
}

CInstance* Command_CopyInstance(CInstance* source, bool performEvents) {
    if (!Run_Room || !source) return nullptr;
    CInstance* copy = Run_Room->CreateInstance(source->x, source->y, source->objectIndex);
    // The new id is saved around CopyFrom, so the copy keeps an id of its own and cannot end up
    // sharing the source's.
    const int32_t id = copy->id;
    copy->CopyFrom(source, true);
    copy->id = id;
    Run_DepthChangeList.AddUnique(copy);
    return performEvents ? RunCreationEvents(copy) : copy;
}

void Command_DestroyInstance(CInstance* instance) {
    if (instance->destroyed) return;
    // Set before the event runs: a destroy handler that destroys its own instance then returns at
    // the test above instead of recursing.
    instance->destroyed = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    CleanUpAndMark(instance);
}

void InstanceDestroyMatching(CInstance* self, CInstance* other, int32_t target, bool withDestroyEvent) {
    InstanceIterator it;
    for (it.Begin(target, self, other, false); CInstance* instance = it.Current(); it.Next()) {
        // Tested at each step, because the events run for one instance may destroy others that the
        // walk has yet to reach.
        if (!Instance_IsLive(instance)) continue;
        if (withDestroyEvent)
            Command_DestroyInstance(instance);
        else
            CleanUpAndMark(instance);
    }
}

void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, ScriptValue** args) {
    // Without arguments the caller itself is destroyed, with its destroy event; a target alone
    // also keeps the event.
    const int32_t target = argc >= 1 ? ValueToInt32(args[0]) : TARGET_SELF;
    const bool withEvent = argc >= 2 ? ValueToBool(args[1]) : true;
    InstanceDestroyMatching(self, other, target, withEvent);
}

void Command_InstanceChange(CInstance* instance, int32_t objectIndex, bool performEvents) {
    if (!Object_Exists(objectIndex)) {
        ReportScriptError(
            ("Asking to change into non-existing object: " + std::to_string(objectIndex)).c_str(), false);
        return;
    }
    if (!instance || instance->objectIndex == objectIndex) return;
    // An instance already being destroyed does not get these events a second time.
    if (performEvents && !instance->destroyed) {
        PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
        PerformEventForInstance(instance, instance, EVENT_CLEANUP, 0);
    }
    // The order matters: the closing events above run while the instance still has its old object,
    // and the creation events below run with the new one.
    instance->ChangeObject(objectIndex);
    if (performEvents) RunCreationEvents(instance);
}

void InstanceChange(CInstance* instance, int32_t objectIndex, bool performEvents) {
    Command_InstanceChange(instance, objectIndex, performEvents);
}

void Command_SetSprite(CInstance* instance, int32_t spriteIndex) {
    if (!Sprite_Exists(spriteIndex)) {
        ReportScriptError(("Setting instance to non-existing sprite: " + std::to_string(spriteIndex)).c_str(),
                          false);
        return;
    }
    instance->SetSpriteIndex(spriteIndex);
}

// Takes one of three paths: a walk over the room's active list for all, a single lookup for an
// instance id, and the object's family list for an object index. Negative targets other than all
// find no object and count 0.
int32_t Command_CountInstances(int32_t target) {
    int32_t count = 0;
    if (target == TARGET_ALL) {
        if (Run_Room)
            for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
                count += Instance_IsLive(at) ? 1 : 0;
        return count;
    }
    if (target >= INSTANCE_ID_BASE) return Instance_IsLive(InstanceById(target)) ? 1 : 0;
    CObject* object = target >= 0 ? ObjectByIndex(target) : nullptr;
    if (!object) return 0;
    for (SLinkedListNode<CInstance>* node = object->familyInstances.head; node; node = node->next)
        count += Instance_IsLive(node->item) ? 1 : 0;
    // Instances whose object has just changed reach the object's lists at a later update, so they
    // are matched here by their present index. One changed from object 3 to 5 is added for target
    // 5. The match is exact: it is not added here for a parent of 5.
    const InstanceArray& changed = Run_ObjectChangeList;
    for (int32_t i = 0; i < changed.count; ++i)
        count += changed.items[i]->objectIndex == target && Instance_IsLive(changed.items[i]) ? 1 : 0;
    return count;
}

CInstance* Command_FindInstance(CInstance* self, CInstance* other, int32_t target, int32_t n) {
    if (n < 0) return nullptr;
    InstanceIterator it;
    // The && lets n go down for live instances alone, so n = 0 gives the first live one and n = 2
    // skips two live ones, however many dead ones lie between.
    for (it.Begin(target, self, other, false); CInstance* instance = it.Current(); it.Next())
        if (Instance_IsLive(instance) && n-- == 0) return instance;
    return nullptr;
}

void Command_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    PerformEventForInstance(self, other, type, number);
}

void Command_EventPerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                int32_t number) {
    PerformEventChecked(self, other, objectIndex, type, number);
}

void Command_Sleep(int32_t milliseconds) {
    // Widened before multiplying: 3000000 milliseconds are 3000000000 microseconds, more than 32
    // bits can hold signed.
    Timing_Sleep(static_cast<int64_t>(milliseconds) * 1000);
}

int32_t InstanceCreate(float x, float y, int32_t objectIndex) {
    CInstance* instance = Command_CreateInstance(objectIndex, x, y);
    // The id is read after the creation events. An instance that destroyed itself in them is
    // merely marked, so its id is still returned.
    return instance ? instance->id : -1;
}

bool InstanceExists(CInstance* self, CInstance* other, int32_t target) {
    return Command_FindInstance(self, other, target, 0) != nullptr;
}

bool InstanceIsActive(CInstance* self, CInstance* other, int32_t target) {
    // Self and other are answered directly because Command_CountInstances has no caller to resolve
    // them with and would count 0.
    if (target == TARGET_SELF) return Instance_IsLive(self);
    if (target == TARGET_OTHER) return Instance_IsLive(other);
    return Command_CountInstances(target) > 0;
}

void EventUser(CInstance* self, CInstance* other, int32_t n) {
    // Added in 64 bits so that n near INT32_MAX cannot overflow; such a number is dropped. User
    // event 0 becomes number 10.
    const int64_t number = static_cast<int64_t>(n) + 10;
    if (number > INT32_MAX) return;
    PerformEventForInstance(self, other, EVENT_OTHER, static_cast<int32_t>(number));
}

void EventInherited(CInstance* self, CInstance* other) {
    // Starts from the object whose handler is running, not from self's own object. If C descends
    // from B and B from A, a call inside B's handler for an instance of C must reach A; starting
    // from C would run B's handler again without end.
    const CObject* running = ObjectByIndex(Event_Object);
    if (!running || !Object_Exists(running->parentIndex)) return;
    PerformEventChecked(self, other, running->parentIndex, Event_Type, Event_Number);
}

void GameEnd() {
    Run_EndGame();
}
