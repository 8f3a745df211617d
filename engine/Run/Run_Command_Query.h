#pragma once
// Where instances are: the queries behind the collision, position, place and motion built-ins. With a
// hit list a query appends every hit in hit order and answers null; without one it answers the first
// hit. Marked and deactivated instances are never found. Self, other, noone and an index that names no
// object find nothing (place_meeting and position_meeting resolve self and other first).

#include <cstdint>
#include <vector>

class CInstance;

using InstanceHits = std::vector<CInstance*>;

// Self and other as their instances' ids (noone when absent); any other target as it is.
int32_t Command_ResolveSelfOrOther(int32_t target, CInstance* self, CInstance* other);

constexpr int32_t QUERY_PLAN_NOTHING = -1;
constexpr int32_t QUERY_PLAN_INDEX = 1;
constexpr int32_t QUERY_PLAN_LISTS = 2;
// Lists for an instance id or without the index; the index for all, and for an object with at least as
// many instances as the level of the index's root; nothing for an index that names no object.
int32_t Command_QueryPlan(int32_t target);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  InstanceHits* hits);
// The corners in any order.
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, InstanceHits* hits);
// The ellipse inscribed in the rectangle.
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, InstanceHits* hits);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, InstanceHits* hits);
// Precise, the caller included.
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits);
// What the caller would meet standing at (x, y), never itself; it stands there only during the test.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, InstanceHits* hits);
// Self and other stand for their ids; noone meets nothing.
bool Command_PlaceMeeting(CInstance* self, CInstance* other, int32_t target, float x, float y);
// No instance at all met at (x, y).
bool Command_PlaceEmpty(CInstance* self, float x, float y);
// No solid instance met at (x, y).
bool Command_PlaceFree(CInstance* self, float x, float y);
// Nothing of the target met by self standing at (x, y); for all (-3), any instance when `all` is set,
// else only solid ones.
bool Command_PlaceFreeFor(CInstance* self, float x, float y, int32_t target, bool all);
// Whether an instance of the target is at the point (lists walked).
bool Command_PositionMeeting(float x, float y, int32_t target);
// The same through the index, at whole-pixel coordinates.
bool Command_PositionMeetingIndexed(int32_t x, int32_t y, int32_t target);
// Every live instance of the room at the point runs its destroy and clean-up events (once) and is marked.
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);
// By the squared distance from the point to the instances' positions; ties keep the earlier instance. An
// instance id finds nothing.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// Nearest the point first.
void Hits_OrderByDistance(InstanceHits& hits, float x, float y);

// Motion one pixel at a time against solid instances, or any with `all`; maxDistance 0 or less allows
// 1000 steps. Contact stops before the first place that is not free; outside stops at the first free one
// and answers whether the instance ends free.
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all);
bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all);
// move_contact: out of a solid when in one, else into contact.
void Command_MoveContactOrOutside(CInstance* instance, float direction);
// Reverses hspeed, vspeed or the direction off what is not free (solid instances, or any with `all`).
void Command_Bounce(CInstance* instance, bool advanced, bool all);
// Each axis with a positive snap to the nearest multiple (halves to even).
void Command_Snap(CInstance* instance, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
// Up to `tries` random places free of solids that keep the box in the room (100 for move_random).
void Command_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int32_t tries = 100);
void Command_MoveWrap(CInstance* instance, bool horizontal, bool vertical, float margin);
// The action form: an instance moving out over an edge comes in at the other, a sprite's size beyond.
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
// From the point to the bounding box; 0 inside it.
double Command_DistanceToPoint(CInstance* instance, double x, double y);
// The least box distance to a live instance of the target other than self; 1000000 when there is none.
float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
