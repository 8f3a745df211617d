// The point, rectangle, ellipse and line queries, the place family that stands the caller at a trial
// position, and nearest and furthest. A query walks the instance lists or searches the spatial index, as
// the plan for its target says.

#include "Run/Run_Command_Query.h"

#include <algorithm>
#include <cfloat>
#include "Value/ValueConversion.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"

namespace {

// Place takes no coordinates: it tests the caller's own collision shape where the caller stands,
// so its queries carry zeros for x1 to y2.
enum class Shape { Point, Rectangle, Ellipse, Line, Place };

// What the index callbacks and the list walks read: the running query and what it has found.
struct QueryContext {
    Shape shape;
    float x1, y1, x2, y2;
    int32_t target;
    CInstance* caller;
    bool precise;
    bool notMe;
    bool solidOnly;
    InstanceHits* hits; // null for a single answer
    CInstance* firstHit;
};

// solidOnly starts false and firstHit null for each query. PlaceMeetsAny sets solidOnly on the
// finished query when only solid instances count.
QueryContext MakeQuery(Shape shape, float x1, float y1, float x2, float y2, int32_t target, CInstance* caller,
                       bool precise, bool notMe, InstanceHits* hits) {
    return QueryContext{shape, x1, y1, x2, y2, target, caller, precise, notMe, false, hits, nullptr};
}

// The index search is given a box but no target, so this test is what narrows its candidates. An
// object index also matches instances whose object descends from it.
bool OfTarget(const CInstance* instance, int32_t target) {
    if (target == TARGET_ALL) return true;
    if (target >= INSTANCE_ID_BASE) return instance->id == target;
    return instance->objectIndex == target || (instance->object && instance->object->IsChildOf(target));
}

bool ShapeMeets(const QueryContext& q, CInstance* candidate) {
    switch (q.shape) {
    case Shape::Point:
        return candidate->CollisionPoint(q.x1, q.y1, q.precise);
    case Shape::Rectangle:
        return candidate->CollisionRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::Ellipse:
        return candidate->CollisionEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::Line:
        return candidate->CollisionSegment(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::Place:
        // This reads the caller as it stands now, so it must already be at the trial position. The
        // test is made with true whatever q.precise holds.
        return Collision_Instance(candidate, q.caller, true);
    }
    return false;
}

// The index callback and the list walks' test in one; false ends the search (a single answer stops at
// its first hit). Liveness is tested before the shape, so no box is recomputed in the middle of a search.
bool Visit(CInstance* candidate, void* context) {
    QueryContext& q = *static_cast<QueryContext*>(context);
    // True means "go on", not "hit": a rejected candidate must not end the search.
    if (!Instance_IsLive(candidate) || !OfTarget(candidate, q.target)) return true;
    if ((q.notMe && candidate == q.caller) || (q.solidOnly && !candidate->solid)) return true;
    if (!ShapeMeets(q, candidate)) return true;
    if (q.hits) {
        // With a hit list the search never stops early and firstHit stays null, which is why such
        // a query answers null even when it found something.
        q.hits->push_back(candidate);
        return true;
    }
    q.firstHit = candidate;
    return false;
}

template <typename Each> void ForEachRoomInstance(Each each) {
    // depthNext is read after the callback returns, so the callback must not take the instance out
    // of the list.
    for (CInstance* at = Run_Room ? Run_Room->activeInstances.head : nullptr; at; at = at->depthNext)
        if (!each(at)) return;
}

// The target's instances in their list's order until `each` answers false.
template <typename Each> void ForEachOfTarget(int32_t target, Each each) {
    if (target >= INSTANCE_ID_BASE) {
        // An id names at most one instance, so the callback's answer has nothing left to stop.
        if (CInstance* instance = InstanceById(target)) each(instance);
        return;
    }
    if (target == TARGET_ALL) return ForEachRoomInstance(each);
    // A negative target other than all gets no lookup and ends in the null test below, so the walk
    // calls nothing.
    CObject* object = target >= 0 ? ObjectByIndex(target) : nullptr;
    if (!object) return;
    for (SLinkedListNode<CInstance>* node = object->familyInstances.head; node; node = node->next)
        if (!each(node->item)) return;
}

CInstance* WalkLists(QueryContext& q) {
    ForEachOfTarget(q.target, [&q](CInstance* instance) { return Visit(instance, &q); });
    return q.firstHit;
}

// Sorting each axis lets the corners come in any order: (30, 5) and (10, 20) give left 10, top 5,
// right 30, bottom 20.
RTreeRect OrderedRect(float x1, float y1, float x2, float y2) {
    return {TruncateToInt32(std::min(x1, x2)), TruncateToInt32(std::min(y1, y2)),
            TruncateToInt32(std::max(x1, x2)), TruncateToInt32(std::max(y1, y2))};
}

CInstance* SearchIndex(QueryContext& q, const RTreeRect& box) {
    // Instances that moved since the last search are still filed under their old boxes, so the
    // pending updates go in first. Without a tree the answer is no hit.
    RTree_UpdateDirtyInstances();
    if (!InstanceTree) return nullptr;
    // For a line the four fields are two end points, so left may be greater than right here.
    if (q.shape == Shape::Line)
        InstanceTree->SearchLine(box.left, box.top, box.right, box.bottom, Visit, &q);
    else
        InstanceTree->Search(box, Visit, &q);
    return q.firstHit;
}

// The box is what the index is searched with (the segment's end points for a line).
CInstance* RunPlanned(QueryContext& q, const RTreeRect& box, int32_t plan) {
    if (plan == QUERY_PLAN_INDEX) return SearchIndex(q, box);
    if (plan == QUERY_PLAN_LISTS) return WalkLists(q);
    // QUERY_PLAN_NOTHING ends here, with the hit list untouched.
    return nullptr;
}

// The refresh comes first so that the rectangle belongs to the position the caller has now, not to
// the one it had before SetPosition.
RTreeRect CallerBox(CInstance* caller) {
    caller->RefreshBoundingBox();
    return RTree_EntryRect(caller);
}

// The caller stands at the trial position while the test runs and goes back after it, through the
// position setter both ways so that its box and index entry follow.
template <typename Test> auto AtTrialPosition(CInstance* caller, float x, float y, Test test) {
    const float oldX = caller->x, oldY = caller->y;
    caller->SetPosition(x, y);
    // Brings the index up to date with the caller at its trial position. The move back below is
    // not followed by an update here; SearchIndex makes one before it searches.
    if (Options.spatialIndex) RTree_UpdateDirtyInstances();
    // The answer is held in a local because the caller has to be moved back before this function
    // returns.
    auto answer = test(CallerBox(caller));
    caller->SetPosition(oldX, oldY);
    return answer;
}

// Without a caller nothing is met, so Command_PlaceEmpty and Command_PlaceFree both answer true
// for a null self. notMe is set because the caller itself stands in the tested place.
bool PlaceMeetsAny(CInstance* self, float x, float y, bool solidOnly) {
    if (!self) return false;
    return AtTrialPosition(self, x, y, [&](const RTreeRect& box) {
        QueryContext q = MakeQuery(Shape::Place, 0, 0, 0, 0, TARGET_ALL, self, true, true, nullptr);
        q.solidOnly = solidOnly;
        return RunPlanned(q, box, Options.spatialIndex ? QUERY_PLAN_INDEX : QUERY_PLAN_LISTS) != nullptr;
    });
}

// Deactivated instances are left alone even before the list update takes them out of the active list.
InstanceHits RoomInstancesAt(float x, float y) {
    InstanceHits hits;
    // The callback always answers true, since all instances at the point are wanted and not just
    // the first.
    ForEachRoomInstance([&](CInstance* instance) {
        if (Instance_IsLive(instance) && instance->CollisionPoint(x, y, true)) hits.push_back(instance);
        return true;
    });
    return hits;
}

} // namespace

int32_t Command_ResolveSelfOrOther(int32_t target, CInstance* self, CInstance* other) {
    if (target == TARGET_SELF) return self ? self->id : TARGET_NOONE;
    if (target == TARGET_OTHER) return other ? other->id : TARGET_NOONE;
    return target;
}

// Weighs a walk over the object's instances against a descent through the tree. With a root at
// level 3, an object with 2 instances is walked and one with 3 goes to the index. Without a tree
// the level counts as 0, no count is below that, and the plan is the index.
int32_t Command_QueryPlan(int32_t target) {
    if (target >= INSTANCE_ID_BASE || !Options.spatialIndex) return QUERY_PLAN_LISTS;
    if (target == TARGET_ALL) return QUERY_PLAN_INDEX;
    const CObject* object = target >= 0 ? ObjectByIndex(target) : nullptr;
    if (!object) return QUERY_PLAN_NOTHING;
    const RTreeNode* root = InstanceTree ? InstanceTree->Root() : nullptr;
    const int32_t rootLevel = root ? std::max(root->level, 0) : 0;
    return object->familyInstances.count < rootLevel ? QUERY_PLAN_LISTS : QUERY_PLAN_INDEX;
}

// Walks the lists whatever Command_QueryPlan would say. The point fills both corners, but the
// shape test reads only the first.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  InstanceHits* hits) {
    QueryContext q = MakeQuery(Shape::Point, x, y, x, y, target, self, precise, notMe, hits);
    return WalkLists(q);
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, InstanceHits* hits) {
    QueryContext q = MakeQuery(Shape::Rectangle, x1, y1, x2, y2, target, self, precise, notMe, hits);
    // Only the index box is ordered and converted to integers; the shape test in Visit gets the
    // corners as they were passed.
    return RunPlanned(q, OrderedRect(x1, y1, x2, y2), Command_QueryPlan(target));
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, InstanceHits* hits) {
    QueryContext q = MakeQuery(Shape::Ellipse, x1, y1, x2, y2, target, self, precise, notMe, hits);
    return WalkLists(q);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, InstanceHits* hits) {
    QueryContext q = MakeQuery(Shape::Line, x1, y1, x2, y2, target, self, precise, notMe, hits);
    // The ends keep their order and pairing. OrderedRect would turn the segment (0, 10)-(10, 0)
    // into (0, 0)-(10, 10), the other diagonal, and the index would search along the wrong line.
    const RTreeRect ends{TruncateToInt32(x1), TruncateToInt32(y1), TruncateToInt32(x2), TruncateToInt32(y2)};
    return RunPlanned(q, ends, Command_QueryPlan(target));
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits) {
    // No caller and notMe false: no instance is left out on account of who asks.
    QueryContext q = MakeQuery(Shape::Point, x, y, x, y, target, nullptr, true, false, hits);
    return WalkLists(q);
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, InstanceHits* hits) {
    if (!self) return nullptr;
    // The plan is settled before the caller is moved, so a target that names no object costs no
    // position change.
    const int32_t plan = Command_QueryPlan(target);
    if (plan == QUERY_PLAN_NOTHING) return nullptr;
    return AtTrialPosition(self, x, y, [&](const RTreeRect& box) {
        QueryContext q = MakeQuery(Shape::Place, 0, 0, 0, 0, target, self, true, true, hits);
        return RunPlanned(q, box, plan);
    });
}

bool Command_PlaceMeeting(CInstance* self, CInstance* other, int32_t target, float x, float y) {
    // Self becomes the caller's own id, and Command_InstancePlace leaves the caller out, so asking
    // about self answers false. An absent other becomes noone and answers false as well.
    target = Command_ResolveSelfOrOther(target, self, other);
    if (target == TARGET_NOONE) return false;
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) {
    return !PlaceMeetsAny(self, x, y, false);
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
    return !PlaceMeetsAny(self, x, y, true);
}

// `all` matters only when the target is all. No other instance is passed on, so the target "other"
// resolves to noone and counts as free.
bool Command_PlaceFreeFor(CInstance* self, float x, float y, int32_t target, bool all) {
    if (target != TARGET_ALL) return !Command_PlaceMeeting(self, nullptr, target, x, y);
    return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

bool PlaceFree(CInstance* self, float x, float y) {
    return Command_PlaceFree(self, x, y);
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

// Goes straight to the index without asking for a plan, with a box whose corners are the same
// point. If there is no tree the answer is false.
bool Command_PositionMeetingIndexed(int32_t x, int32_t y, int32_t target) {
    const auto px = static_cast<float>(x), py = static_cast<float>(y);
    QueryContext q = MakeQuery(Shape::Point, px, py, px, py, target, nullptr, true, false, nullptr);
    return SearchIndex(q, RTreeRect{x, y, x, y}) != nullptr;
}

void Command_PositionDestroy(float x, float y) {
    // The hits are collected before the first instance is destroyed, because destroying runs
    // events that may alter the list being walked.
    for (CInstance* instance : RoomInstancesAt(x, y))
        Command_DestroyInstance(instance);
}

void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents) {
    // An unknown object index is handed on once with no instance, rather than once for each
    // instance at the point.
    if (!Object_Exists(objectIndex)) return Command_InstanceChange(nullptr, objectIndex, performEvents);
    for (CInstance* instance : RoomInstancesAt(x, y))
        Command_InstanceChange(instance, objectIndex, performEvents);
}

namespace {

// Keeps the first instance whose squared distance beats the best so far.
template <typename Better> CInstance* Extreme(float x, float y, int32_t target, float start, Better better) {
    if (target >= INSTANCE_ID_BASE) return nullptr;
    CInstance* best = nullptr;
    // The start value has to lose to the first real distance, so it depends on the comparison
    // passed in.
    float bestDistance = start;
    ForEachOfTarget(target, [&](CInstance* instance) {
        if (!Instance_IsLive(instance)) return true;
        const float dx = instance->x - x, dy = instance->y - y;
        // The squared distance orders instances as the distance does, without a root: offsets 3
        // and 4 give 25.
        const float distance = dx * dx + dy * dy;
        if (better(distance, bestDistance)) {
            bestDistance = distance;
            best = instance;
        }
        return true;
    });
    return best;
}

} // namespace

// The comparison is strict, so a squared distance that overflows to infinity does not beat FLT_MAX
// and that instance is not found.
CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
    return Extreme(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

// Squared distances are 0 or more, so -1 lets even an instance exactly on the point be chosen when
// it is the only one.
CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
    return Extreme(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

// Instances at equal distance keep the order in which they were hit. Distances are worked out
// again from the current positions at each comparison, so the pointers in the list must still be
// valid.
void Hits_OrderByDistance(InstanceHits& hits, float x, float y) {
    auto distance = [x, y](const CInstance* instance) {
        const float dx = instance->x - x, dy = instance->y - y;
        return dx * dx + dy * dy;
    };
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const CInstance* a, const CInstance* b) { return distance(a) < distance(b); });
}
