#pragma once
// Room and game control requested by scripts and by the runner's error paths, and the instance
// creation and destruction that the built-ins share.

#include <cstdint>
#include <vector>

class CInstance;
struct ScriptValue;

// -1 nothing pending, -100 end the game, -200 restart, -400 quit, 0 or more a room index.
extern int32_t PendingRoomChange;

// Asks the frame loop to end the game after the current frame.
void Run_EndGame();
// room_goto and its siblings: the change happens at the end of the frame. A room that does not exist
// is a fatal script error and quits.
void Command_RoomGoto(int32_t room);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_RoomRestart();
// game_restart.
void Command_GameRestart();

// A new instance of the object in the current room after its pre-create and create events; null (with
// a script error) when the object does not exist.
CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y);
// The same with its speed, then its direction, set before its events run.
CInstance* Command_CreateInstanceMoving(int32_t objectIndex, float x, float y, float speed, float direction);
CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, float depth);
// A layer id that names no layer of the room writes a console line and a layer name that names none
// is a fatal run-time error; both answer null.
CInstance* Command_CreateInstanceLayerId(int32_t objectIndex, float x, float y, int32_t layer);
CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* layer);
// A copy of the source's object at its place with its fields and variables; the creation events run
// only when asked.
CInstance* Command_CopyInstance(CInstance* source, bool performEvents);
// The destroy and clean-up events once, then the instance is marked for deletion.
void Command_DestroyInstance(CInstance* instance);
// Destroys every live instance the target names; without the destroy event only clean-up runs.
void InstanceDestroyMatching(CInstance* self, CInstance* other, int32_t target, bool withDestroyEvent);
// The instance takes the object's settings now and its lists at the next list update; with events the
// destroy and clean-up events (once in its life) run before and pre-create and create after.
void Command_InstanceChange(CInstance* instance, int32_t objectIndex, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t spriteIndex);
// Live instances the target names: all, an instance id or an object (with the instances changed out of
// it this step); self, other and anything else count 0.
int32_t Command_CountInstances(int32_t target);
// The n-th live instance the target names in the walk's order; null when n is out of range.
CInstance* Command_FindInstance(CInstance* self, CInstance* other, int32_t target, int32_t n);

// Activation: the flag changes at once, the room's lists at the next list update.
void Command_DeactivateAll(CInstance* caller, bool notMe);
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_ActivateAll();
void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target);
// A rectangle of the room and which side of it the region calls act on; a box touching it is inside.
struct ActivationRegion {
    float left, top, right, bottom;
    bool inside;
};
ActivationRegion ActivationRegion_Make(float left, float top, float width, float height, bool inside);
// With notMe the caller stays active.
void Command_DeactivateRegion(CInstance* caller, const ActivationRegion& region, bool notMe);
void Command_ActivateRegion(const ActivationRegion& region);
// As the region form, but instances named by `always` (ids or objects with their descendants) go
// wherever they are and those named by `keep` stay.
void Command_DeactivateRegionSpecial(CInstance* caller, const ActivationRegion& region, bool notMe,
                                     const std::vector<double>& keep, const std::vector<double>& always);

// Event performing: the named object's handler (or its nearest ancestor's) runs with self and other.
void Command_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void Command_EventPerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                int32_t number);

// Waits the milliseconds (at most three seconds; nothing for a negative count).
void Command_Sleep(int32_t milliseconds);

// Direct entries of compiled code.
int32_t InstanceCreate(float x, float y, int32_t objectIndex);
// instance_destroy([target [, execute destroy event]]).
void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, ScriptValue** args);
bool InstanceExists(CInstance* self, CInstance* other, int32_t target);
// Self (-1) and other (-2) when live; any other target when it counts an instance.
bool InstanceIsActive(CInstance* self, CInstance* other, int32_t target);
void InstanceChange(CInstance* instance, int32_t objectIndex, bool performEvents);
// No solid instance met by self standing at (x, y).
bool PlaceFree(CInstance* self, float x, float y);
// User event n: other event n + 10 of self's object; a number beyond the event numbers finds none.
void EventUser(CInstance* self, CInstance* other, int32_t n);
// The running handler's parent's handler of the same event.
void EventInherited(CInstance* self, CInstance* other);
void GameEnd();

// Extracts every file of a zip archive into a folder of the save area; answers the number of entries
// (0 when it cannot be opened). With nameSlots above 0 the full paths of the first entries are also
// written into the name buffer, slotSize bytes each.
int32_t Command_ZipUnzip(const char* archivePath, const char* folder, int32_t nameSlots, int32_t slotSize,
                         char* nameBuffer);
