/*
 * Implements script-callable tests for points and rectangles against rectangles, triangles and
 * circles, wraps saving and loading of the game, and registers these with the motion, instance and
 * room functions under their script names. A geometry handler reads its arguments by position
 * through GivenFloat and writes a number to result: 0 or 1 for points, and 0, 1 or 2 for
 * rectangles, where 1 means wholly inside and 2 partly. The tests keep no state between calls.
 * Function_Game_Init feeds the tables to the registry and reads PackageIsVersion2 on the way, so
 * that flag must be settled before it runs.
 */
#include "Function/Function_Game.h"

#include <algorithm>
#include <cmath>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Game_Builtins.h"
#include "Run/Run_SaveGame.h"
#include "Base/Runner_Package.h"

namespace {

struct Rectangle {
    float left, top, right, bottom;
};

// The rectangle of four arguments from `first` on, with its bounds ordered.
Rectangle OrderedRectangle(ScriptValue* args, int32_t argc, int32_t first) {
    const float x1 = GivenFloat(args, argc, first), y1 = GivenFloat(args, argc, first + 1);
    const float x2 = GivenFloat(args, argc, first + 2), y2 = GivenFloat(args, argc, first + 3);
    // Sorting each axis on its own lets a script pass any two opposite corners: 10, 8, 2, 4
    // becomes left 2, top 4, right 10, bottom 8. Contains and Overlap rely on this order.
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Bounds are inclusive, so two equal rectangles contain each other. Both arguments must have left
// <= right and top <= bottom.
bool Contains(const Rectangle& outer, const Rectangle& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Two ordered rectangles meet unless a gap separates them on one axis. The comparisons include
// equality, so x ranges 0 to 5 and 5 to 9 still meet at 5, provided the y ranges meet too.
bool Overlap(const Rectangle& a, const Rectangle& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Leaves out the root so that callers holding a squared radius can compare directly; offsets of 3
// and 4 give 25.
float SquaredDistance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return dx * dx + dy * dy;
}

} // namespace

// Writes the point as the first vertex plus u times the edge to the third vertex and v times the
// edge to the second, then checks that both weights are in range. For the triangle (0,0), (4,0),
// (0,4) and the point (1,1), d11 and d22 are 16, d12 is 0, p1 and p2 are 4, so u and v are both
// 64/256 = 0.25 and the point is inside.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float e1x = x2 - x1, e1y = y2 - y1, e2x = x3 - x1, e2y = y3 - y1;
    const float pX = px - x1, pY = py - y1;
    const float d11 = e1x * e1x + e1y * e1y, d22 = e2x * e2x + e2y * e2y, d12 = e1x * e2x + e1y * e2y;
    const float p1 = pX * e1x + pY * e1y, p2 = pX * e2x + pY * e2y;
    const float denominator = d11 * d22 - d12 * d12;
    // Vertices on one line span no area and would cause a division by zero below. For (0,0),
    // (1,1), (2,2) the value is 2 * 8 - 4 * 4 = 0, and no point counts as inside.
    if (denominator == 0.0f) return false;
    const float k = 1.0f / denominator;
    const float u = (d11 * p2 - p1 * d12) * k;
    const float v = (p1 * d22 - p2 * d12) * k;
    // The two edges that meet at the first vertex count as inside, but the edge opposite it does
    // not, because the sum must stay below 1. In the triangle above, (2,2) gives 0.5 + 0.5 and is
    // rejected.
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// Edges count as inside. The corners are used as given, so x1 > x2 or y1 > y2 always yields 0,
// unlike F_RectangleInRectangle, which sorts them.
VEL_BUILTIN(F_PointInRectangle) {
    const float px = GivenFloat(args, argc, 0), py = GivenFloat(args, argc, 1);
    const float x1 = GivenFloat(args, argc, 2), y1 = GivenFloat(args, argc, 3);
    const float x2 = GivenFloat(args, argc, 4), y2 = GivenFloat(args, argc, 5);
    ValueSetReal(result, x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0);
}

VEL_BUILTIN(F_PointInTriangle) {
    float a[8];
    for (int32_t i = 0; i < 8; ++i)
        a[i] = GivenFloat(args, argc, i);
    ValueSetReal(result, PointInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) ? 1 : 0);
}

VEL_BUILTIN(F_PointInCircle) {
    const float px = GivenFloat(args, argc, 0), py = GivenFloat(args, argc, 1);
    const float cx = GivenFloat(args, argc, 2), cy = GivenFloat(args, argc, 3), r = GivenFloat(args, argc, 4);
    // A point exactly on the circle counts. Comparing with the root rather than the square keeps
    // the sign of r, so a negative radius matches nothing.
    ValueSetReal(result, r >= std::sqrt(SquaredDistance(px, py, cx, cy)) ? 1 : 0);
}

VEL_BUILTIN(F_RectangleInRectangle) {
    const Rectangle source = OrderedRectangle(args, argc, 0);
    const Rectangle destination = OrderedRectangle(args, argc, 4);
    int answer = 0;
    // Containment has to be tested first, because a contained rectangle also overlaps and would
    // otherwise answer 2. A source that encloses a smaller destination fails here and gets 2.
    if (Contains(destination, source))
        answer = 1;
    else if (Overlap(source, destination))
        answer = 2; // touching counts
    ValueSetReal(result, answer);
}

VEL_BUILTIN(F_RectangleInTriangle) {
    const float sx1 = GivenFloat(args, argc, 0), sy1 = GivenFloat(args, argc, 1);
    const float sx2 = GivenFloat(args, argc, 2), sy2 = GivenFloat(args, argc, 3);
    float t[6];
    for (int32_t i = 0; i < 6; ++i)
        t[i] = GivenFloat(args, argc, 4 + i);
    // Pairing both x values with both y values gives the same four points whichever opposite
    // corners the script passed, so no sorting is needed.
    const float corners[4][2] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
    int inside = 0;
    for (const auto& corner : corners)
        inside += PointInTriangle(corner[0], corner[1], t[0], t[1], t[2], t[3], t[4], t[5]) ? 1 : 0;
    // The count of corners inside decides the answer: 4 gives 1, 1 to 3 give 2, and 0 gives 0. A
    // corner lying on the triangle's edge opposite its first vertex is not counted, so it can turn
    // a 1 into a 2.
    ValueSetReal(result, inside == 4 ? 1 : (inside > 0 ? 2 : 0));
}

VEL_BUILTIN(F_RectangleInCircle) {
    const float sx1 = GivenFloat(args, argc, 0), sy1 = GivenFloat(args, argc, 1);
    const float sx2 = GivenFloat(args, argc, 2), sy2 = GivenFloat(args, argc, 3);
    const float cx = GivenFloat(args, argc, 4), cy = GivenFloat(args, argc, 5), r = GivenFloat(args, argc, 6);
    const float radiusSquared = r * r;
    // The rectangle's point nearest the centre; the corners are taken as given, not reordered.
    const float nearestX = std::min(std::max(cx, sx1), sx2), nearestY = std::min(std::max(cy, sy1), sy2);
    // If even the nearest point is beyond the radius, nothing of the rectangle is reached.
    // Equality passes: with centre (0,0), radius 5 and rectangle (3,4) to (6,8), the nearest point
    // (3,4) gives 25 against 25, and the corner (6,4) at 52 then makes the answer 2.
    if (radiusSquared < SquaredDistance(cx, cy, nearestX, nearestY)) return ValueSetReal(result, 0);
    const float corners[4][2] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
    // A circle is convex, so four corners within it put the whole rectangle within it.
    bool allInside = true;
    for (const auto& corner : corners)
        allInside = allInside && SquaredDistance(cx, cy, corner[0], corner[1]) <= radiusSquared;
    ValueSetReal(result, allInside ? 1 : 2);
}

// The argument is passed on as a string, while the buffer variants below pass an integer. None of
// these four handlers writes to result.
VEL_BUILTIN(F_GameSave) {
    SaveGame(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_GameLoad) {
    LoadGame(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_GameSaveBuffer) {
    SaveGameState(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_GameLoadBuffer) {
    LoadGameFromBuffer(GivenInt32(args, argc, 0));
}

namespace {

// The family's order; instance_create joins only packages before version 2.
const BuiltinRow MotionBuiltins[] = {
    {"move_random", F_MoveRandom, 2, 0},
    {"place_free", F_PlaceFree, 2, 0},
    {"place_empty", F_PlaceEmpty, 2, 0},
    {"place_meeting", F_PlaceMeeting, 3, 0},
    {"place_snapped", F_PlaceSnapped, 2, 0},
    {"move_snap", F_MoveSnap, 2, 0},
    {"move_towards_point", F_MoveTowardsPoint, 3, 0},
    {"move_contact", F_MoveContact, 1, 0},
    {"move_contact_solid", F_MoveContactSolid, 2, 0},
    {"move_contact_all", F_MoveContactAll, 2, 0},
    {"move_outside_solid", F_MoveOutsideSolid, 2, 0},
    {"move_outside_all", F_MoveOutsideAll, 2, 0},
    {"move_bounce", F_MoveBounceSolid, 1, 0},
    {"move_bounce_solid", F_MoveBounceSolid, 1, 0},
    {"move_bounce_all", F_MoveBounceAll, 1, 0},
    {"move_wrap", F_MoveWrap, 3, 0},
    {"motion_set", F_MotionSet, 2, 0},
    {"motion_add", F_MotionAdd, 2, 0},
    {"distance_to_point", F_DistanceToPoint, 2, 0},
    {"distance_to_object", F_DistanceToObject, 1, 0},
    {"path_start", F_PathStart, 4, 0},
    {"path_end", F_PathEnd, 0, 0},
    {"mp_linear_step", F_MpLinearStep, 4, 0},
    {"mp_linear_path", F_MpLinearPath, 5, 1},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, 0},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, 1},
    {"mp_potential_settings", F_MpPotentialSettings, 4, 0},
    {"mp_potential_step", F_MpPotentialStep, 4, 0},
    {"mp_potential_path", F_MpPotentialPath, 6, 1},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, 0},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, 1},
    {"mp_grid_create", F_MpGridCreate, 6, 1},
    {"mp_grid_destroy", F_MpGridDestroy, 1, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, 1},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, 1},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, 1},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, 1},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, 1},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, 1},
    {"mp_grid_path", F_MpGridPath, 7, 1},
    {"mp_grid_draw", F_MpGridDraw, 1, 1},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, 1},
};

const BuiltinRow InstanceQueryBuiltins[] = {
    {"collision_point", F_CollisionPoint, 5, 0},
    {"collision_point_list", F_CollisionPointList, 7, 0},
    {"collision_rectangle", F_CollisionRectangle, 7, 0},
    {"collision_rectangle_list", F_CollisionRectangleList, 9, 0},
    {"collision_circle", F_CollisionCircle, 6, 0},
    {"collision_circle_list", F_CollisionCircleList, 8, 0},
    {"collision_ellipse", F_CollisionEllipse, 7, 0},
    {"collision_ellipse_list", F_CollisionEllipseList, 9, 0},
    {"collision_line", F_CollisionLine, 7, 0},
    {"collision_line_list", F_CollisionLineList, 9, 0},
    {"instance_find", F_InstanceFind, 2, 0},
    {"instance_exists", F_InstanceExists, 1, 0},
    {"instance_number", F_InstanceNumber, 1, 0},
    {"instance_position", F_InstancePosition, 3, 0},
    {"instance_position_list", F_InstancePositionList, 4, 0},
    {"instance_nearest", F_InstanceNearest, 3, 0},
    {"instance_furthest", F_InstanceFurthest, 3, 0},
    {"instance_place", F_InstancePlace, 3, 0},
    {"instance_place_list", F_InstancePlaceList, 5, 0},
};

// The third value in a row is the argument count; instance_destroy carries -1 in place of a fixed
// count.
const BuiltinRow InstanceLifeBuiltins[] = {
    {"instance_create_depth", F_InstanceCreateDepth, 4, 0},
    {"instance_create_layer", F_InstanceCreateLayer, 4, 0},
    {"instance_copy", F_InstanceCopy, 1, 0},
    {"instance_change", F_InstanceChange, 2, 0},
    {"instance_destroy", F_InstanceDestroy, -1, 0},
    {"instance_sprite", F_InstanceSprite, 1, 0},
    {"position_empty", F_PositionEmpty, 2, 0},
    {"position_meeting", F_PositionMeeting, 3, 0},
    {"position_destroy", F_PositionDestroy, 2, 0},
    {"position_change", F_PositionChange, 4, 0},
};

const BuiltinRow ActivationBuiltins[] = {
    {"instance_id_get", F_InstanceIdGet, 1, 0},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
    {"instance_activate_all", F_InstanceActivateAll, 0, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1, 0},
    {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
    {"instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 5, 0},
};

const BuiltinRow GameFlowBuiltins[] = {
    {"room_goto", F_RoomGoto, 1, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
    {"room_goto_next", F_RoomGotoNext, 0, 0},
    {"room_previous", F_RoomPrevious, 1, 0},
    {"room_next", F_RoomNext, 1, 0},
    {"room_restart", F_RoomRestart, 0, 0},
    {"game_end", F_GameEnd, 0, 0},
    {"game_restart", F_GameRestart, 0, 0},
    {"game_load", F_GameLoad, 1, 0},
    {"game_save", F_GameSave, 1, 0},
    {"game_save_buffer", F_GameSaveBuffer, 1, 0},
    {"game_load_buffer", F_GameLoadBuffer, 1, 0},
    {"transition_define", F_TransitionDefine, 2, 1},
    {"transition_exists", F_TransitionExists, 1, 1},
    {"sleep", F_Sleep, 1, 0},
};

// The counts must agree with the highest index each handler reads: rectangle_in_triangle takes
// four rectangle values and six triangle values, hence 10.
const BuiltinRow ContainmentBuiltins[] = {
    {"point_in_rectangle", F_PointInRectangle, 6, 1},
    {"point_in_triangle", F_PointInTriangle, 8, 1},
    {"point_in_circle", F_PointInCircle, 5, 1},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1},
    {"rectangle_in_circle", F_RectangleInCircle, 7, 1},
};

} // namespace

void Function_Game_Init() {
    BuiltinRows_Add(MotionBuiltins);
    BuiltinRows_Add(InstanceQueryBuiltins);
    // The flag is read once, at registration, so changing it later neither adds nor removes the
    // name. instance_create_depth and instance_create_layer are registered in either case.
    if (!PackageIsVersion2) BuiltinFunction_Add("instance_create", F_InstanceCreate, 3, 0);
    BuiltinRows_Add(InstanceLifeBuiltins);
    BuiltinRows_Add(ActivationBuiltins);
    BuiltinRows_Add(GameFlowBuiltins);
    BuiltinRows_Add(ContainmentBuiltins);
}
