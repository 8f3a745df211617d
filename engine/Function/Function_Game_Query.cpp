// The game family's collision, position, place, nearest and furthest built-ins.

#include <cmath>
#include "Value/ScriptValue.h"
#include "Function/Function_Game_Builtins.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Run/Run_Command.h"
#include "Run/Run_Command_Query.h"
#include "Support/Support_Data_Structures.h"

namespace {

// TARGET_NOONE is the answer of every single-instance query here that finds nothing.
void SetInstanceAnswer(ScriptValue* result, const CInstance* instance) {
    ValueSetReal(result, instance ? instance->id : TARGET_NOONE);
}

struct Point {
    float x, y;
};

// Reads two neighbouring arguments, with first as the index of x.
Point PointAt(ScriptValue* args, int32_t argc, int32_t first) {
    return {GivenFloat(args, argc, first), GivenFloat(args, argc, first + 1)};
}

// A _list form runs its query only when the list exists, and appends the ids after the list's entries,
// nearest the reference point first when ordered; the answer is how many it appended.
template <typename Run>
void AnswerList(ScriptValue* result, ScriptValue* args, int32_t argc, int32_t listArg, Point reference,
                Run run) {
    CDS_List* list = DS_GetList(GivenInt32(args, argc, listArg));
    // Without a list the query isn't run and the result is left as it was, so no count is
    // answered.
    if (!list) return;
    InstanceHits hits;
    // All hits are gathered before any is written, since the ordering needs the whole set.
    run(&hits);
    // The ordering flag is always the argument right after the list, so listArg fixes both places.
    if (GivenBool(args, argc, listArg + 1)) Hits_OrderByDistance(hits, reference.x, reference.y);
    // The list receives ids, not instances. A list of 2 entries with 3 hits ends up with 5, and
    // the answer is 3.
    for (const CInstance* instance : hits) {
        ScriptValue id;
        ValueSetReal(&id, instance->id);
        list->Add(&id);
    }
    ValueSetReal(result, static_cast<double>(hits.size()));
}

// The common form of the rectangle, ellipse, line and circle arguments, which lets one call path
// serve them all. For a line the two corners are its ends.
struct ShapeArgs {
    float x1, y1, x2, y2;
    int32_t target;
    bool precise, notMe;
};

// x1, y1, x2, y2, object, prec, notme.
ShapeArgs FourCornerArgs(ScriptValue* args, int32_t argc) {
    return {GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
            GivenFloat(args, argc, 3), GivenInt32(args, argc, 4), GivenBool(args, argc, 5),
            GivenBool(args, argc, 6)};
}

// x, y, r, object, prec, notme: the circle's square.
ShapeArgs CircleArgs(ScriptValue* args, int32_t argc) {
    // A circle of radius 10 at (50, 40) becomes the corners (40, 30) and (60, 50), so the ellipse
    // command can serve circles too. One argument fewer than the corner forms puts the object at 3
    // instead of 4.
    const float x = GivenFloat(args, argc, 0), y = GivenFloat(args, argc, 1), r = GivenFloat(args, argc, 2);
    return {x - r,
            y - r,
            x + r,
            y + r,
            GivenInt32(args, argc, 3),
            GivenBool(args, argc, 4),
            GivenBool(args, argc, 5)};
}

// The reference point for ordering rectangle and ellipse hits: corners (10, 20) and (30, 60) give
// (20, 40).
Point Centre(const ShapeArgs& a) {
    return {(a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2};
}

using ShapeCommand = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool,
                                    InstanceHits*);

// With null hits the returned instance is the answer; with a hits list the callers ignore the
// return value and use what was gathered.
CInstance* RunShape(ShapeCommand command, CInstance* self, const ShapeArgs& a, InstanceHits* hits) {
    return command(self, a.x1, a.y1, a.x2, a.y2, a.target, a.precise, a.notMe, hits);
}

void ShapeList(ScriptValue* result, ScriptValue* args, int32_t argc, int32_t listArg, ShapeCommand command,
               CInstance* self, const ShapeArgs& a, Point reference) {
    // The lambda captures by reference, which holds because AnswerList calls it before returning
    // and does not keep it.
    AnswerList(result, args, argc, listArg, reference,
               [&](InstanceHits* hits) { RunShape(command, self, a, hits); });
}

} // namespace

VEL_BUILTIN(F_PlaceFree) {
    const Point at = PointAt(args, argc, 0);
    // Without a calling instance the answer is false, here and in F_PlaceEmpty, so false does not
    // always mean that something is in the way.
    ResultBool(result, self && Command_PlaceFree(self, at.x, at.y));
}

VEL_BUILTIN(F_PlaceEmpty) {
    const Point at = PointAt(args, argc, 0);
    ResultBool(result, self && Command_PlaceEmpty(self, at.x, at.y));
}

VEL_BUILTIN(F_PlaceMeeting) {
    const Point at = PointAt(args, argc, 0);
    // Self is not tested first, unlike in the two above: it goes to the command together with
    // other.
    ResultBool(result, Command_PlaceMeeting(self, other, GivenInt32(args, argc, 2), at.x, at.y));
}

VEL_BUILTIN(F_PlaceSnapped) {
    const double hsnap = GivenReal(args, argc, 0), vsnap = GivenReal(args, argc, 1);
    // Measures how far c lies from the nearest multiple of s, on either side. With s = 16, c =
    // 47.9995 is 0.0005 from 48 and counts as on the grid; c = 40 rounds to the multiple 32, is 8
    // away and does not. A step of 0 or less puts no limit on that axis, and testing it first
    // keeps the division from running with 0.
    auto onGrid = [](double c, double s) {
        return s <= 0 || std::fabs(c - std::nearbyint(c / s) * s) < 0.001;
    };
    ResultBool(result, self && onGrid(self->x, hsnap) && onGrid(self->y, vsnap));
}

VEL_BUILTIN(F_CollisionPoint) {
    const Point at = PointAt(args, argc, 0);
    SetInstanceAnswer(result,
                      Command_CollisionPoint(self, at.x, at.y, GivenInt32(args, argc, 2),
                                             GivenBool(args, argc, 3), GivenBool(args, argc, 4), nullptr));
}

VEL_BUILTIN(F_CollisionPointList) {
    const Point at = PointAt(args, argc, 0);
    const int32_t target = GivenInt32(args, argc, 2);
    const bool precise = GivenBool(args, argc, 3), notMe = GivenBool(args, argc, 4);
    // The list is argument 5 and its ordering flag 6, after the five of the plain form; hits are
    // ordered from the tested point itself.
    AnswerList(result, args, argc, 5, at, [&](InstanceHits* hits) {
        Command_CollisionPoint(self, at.x, at.y, target, precise, notMe, hits);
    });
}

VEL_BUILTIN(F_CollisionRectangle) {
    SetInstanceAnswer(result,
                      RunShape(Command_CollisionRectangle, self, FourCornerArgs(args, argc), nullptr));
}

VEL_BUILTIN(F_CollisionRectangleList) {
    const ShapeArgs a = FourCornerArgs(args, argc);
    // Seven arguments describe the shape, so the list is at 7 and the ordering flag at 8, as in
    // the ellipse and line forms.
    ShapeList(result, args, argc, 7, Command_CollisionRectangle, self, a, Centre(a));
}

VEL_BUILTIN(F_CollisionCircle) {
    SetInstanceAnswer(result, RunShape(Command_CollisionEllipse, self, CircleArgs(args, argc), nullptr));
}

VEL_BUILTIN(F_CollisionCircleList) {
    // The circle has six arguments of its own, so its list is at 6. The reference is the centre as
    // the script gave it, with no need to work it out from the square.
    ShapeList(result, args, argc, 6, Command_CollisionEllipse, self, CircleArgs(args, argc),
              PointAt(args, argc, 0));
}

VEL_BUILTIN(F_CollisionEllipse) {
    SetInstanceAnswer(result, RunShape(Command_CollisionEllipse, self, FourCornerArgs(args, argc), nullptr));
}

VEL_BUILTIN(F_CollisionEllipseList) {
    const ShapeArgs a = FourCornerArgs(args, argc);
    ShapeList(result, args, argc, 7, Command_CollisionEllipse, self, a, Centre(a));
}

VEL_BUILTIN(F_CollisionLine) {
    SetInstanceAnswer(result, RunShape(Command_CollisionLine, self, FourCornerArgs(args, argc), nullptr));
}

VEL_BUILTIN(F_CollisionLineList) {
    const ShapeArgs a = FourCornerArgs(args, argc);
    // Hits on a line are ordered from its first end, not its middle, so the first id in an ordered
    // answer is the one nearest to where the line starts.
    ShapeList(result, args, argc, 7, Command_CollisionLine, self, a, Point{a.x1, a.y1});
}

VEL_BUILTIN(F_InstancePosition) {
    const Point at = PointAt(args, argc, 0);
    SetInstanceAnswer(result, Command_InstancePosition(at.x, at.y, GivenInt32(args, argc, 2), nullptr));
}

// Registered with four arguments: without a fifth the ids are appended unordered.
VEL_BUILTIN(F_InstancePositionList) {
    const Point at = PointAt(args, argc, 0);
    const int32_t target = GivenInt32(args, argc, 2);
    AnswerList(result, args, argc, 3, at,
               [&](InstanceHits* hits) { Command_InstancePosition(at.x, at.y, target, hits); });
}

VEL_BUILTIN(F_InstanceNearest) {
    const Point at = PointAt(args, argc, 0);
    SetInstanceAnswer(result, Command_InstanceNearest(at.x, at.y, GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_InstanceFurthest) {
    const Point at = PointAt(args, argc, 0);
    SetInstanceAnswer(result, Command_InstanceFurthest(at.x, at.y, GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_InstancePlace) {
    const Point at = PointAt(args, argc, 0);
    SetInstanceAnswer(result, Command_InstancePlace(self, at.x, at.y, GivenInt32(args, argc, 2), nullptr));
}

VEL_BUILTIN(F_InstancePlaceList) {
    const Point at = PointAt(args, argc, 0);
    const int32_t target = GivenInt32(args, argc, 2);
    AnswerList(result, args, argc, 3, at,
               [&](InstanceHits* hits) { Command_InstancePlace(self, at.x, at.y, target, hits); });
}

VEL_BUILTIN(F_PositionEmpty) {
    const Point at = PointAt(args, argc, 0);
    // Empty is the opposite of a meeting with TARGET_ALL at the same point.
    ResultBool(result, !Command_PositionMeeting(at.x, at.y, TARGET_ALL));
}

// Through the index the point is read in whole pixels; the answer is a bool.
VEL_BUILTIN(F_PositionMeeting) {
    // Self and other are resolved before the plan is chosen, since the plan depends on the target
    // that comes out.
    const int32_t target = Command_ResolveSelfOrOther(GivenInt32(args, argc, 2), self, other);
    const int32_t plan = Command_QueryPlan(target);
    // Stays false when the plan is neither of the two below, so such a target meets nothing and no
    // query runs.
    bool meets = false;
    if (plan == QUERY_PLAN_INDEX)
        meets = Command_PositionMeetingIndexed(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), target);
    else if (plan == QUERY_PLAN_LISTS)
        meets = Command_PositionMeeting(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), target);
    ValueSetReal(result, meets ? 1 : 0);
    // Only the kind changes; the 1 or 0 stored above stays as the value. It has to follow
    // ValueSetReal, which marks the result as a real.
    result->kind = VALUE_BOOL;
}

VEL_BUILTIN(F_PositionDestroy) {
    const Point at = PointAt(args, argc, 0);
    // Neither self nor other is passed on; the point alone picks what is destroyed.
    Command_PositionDestroy(at.x, at.y);
}

VEL_BUILTIN(F_PositionChange) {
    const Point at = PointAt(args, argc, 0);
    Command_PositionChange(at.x, at.y, GivenInt32(args, argc, 2), GivenBool(args, argc, 3));
}
