/*
 * Moves an instance one step at a time towards a goal, and plans whole routes by running those
 * same steps on the real instance. A planner repeats the step function, collects each position in
 * a Route, and stops when a step reports the goal, progress ends or a limit is passed. It then
 * writes the path once, and SavedPlace returns the instance to its start on leaving. Linear steps
 * depend on their arguments alone, while potential steps also read the shared g_PotentialSettings
 * and the instance's current direction.
 */
#include "Run/Run_Command_Planning.h"
#include "Support/Support_Angles.h"

#include "Object/Instance.h"
#include "Path/Path_Class.h"
#include "Run/Run_Command_Query.h"

#include <cmath>
#include <vector>

// One set of values for all instances; a change affects every later potential step and path.
PotentialSettings g_PotentialSettings;

namespace {

// No route that valid use plans comes near this many steps; it ends walks that creep by tiny steps.
constexpr int32_t MaxPlanSteps = 1000000;
// Steps of a potential route that add no length before it gives up.
constexpr int32_t MaxStillSteps = 100;

float Distance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// Into [0, 360).
float NormalAngle(float degrees) {
    // fmod keeps the sign of its input, hence the correction: -30 stays -30 and becomes 330, while
    // 390 becomes 30.
    degrees = std::fmod(degrees, 360.0f);
    return degrees < 0 ? degrees + 360 : degrees;
}

void MoveTowards(CInstance* instance, float x, float y) {
    // The direction is taken from the old position, so it has to be set before the move.
    instance->SetDirection(Command_PointDirection(instance->x, instance->y, x, y));
    instance->SetPosition(x, y);
}

// Where the instance stood and faced before planning; put back whatever the planning did.
class SavedPlace {
  public:
    explicit SavedPlace(CInstance* instance)
        : instance_(instance), x_(instance->x), y_(instance->y), direction_(instance->direction) {}
    ~SavedPlace() {
        instance_->SetPosition(x_, y_);
        instance_->SetDirection(direction_);
    }
    float X() const { return x_; }
    float Y() const { return y_; }
    // A copy would restore the instance a second time, at a moment of its own.
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;

  private:
    CInstance* instance_;
    float x_, y_, direction_;
};

// A straight open route whose length grows as the path's would, point by point; written into the path
// once, so a long route costs no rebuild per step.
class Route {
  public:
    // The starting point goes in at once, so even a route that fails on its first step holds one
    // point.
    explicit Route(const CInstance* instance) { Add(instance->x, instance->y); }
    void Add(float x, float y) {
        // A repeated point adds no length; Command_PotentialPath relies on this to notice standing
        // still.
        if (!points_.empty()) length_ += Distance(points_.back().x, points_.back().y, x, y);
        points_.push_back(PathPoint{x, y, 100});
    }
    float Length() const { return length_; }
    void WriteTo(CPath& path) const {
        path.Clear();
        path.SetKind(0);
        path.SetClosed(false);
        path.AddPoints(points_);
    }

  private:
    std::vector<PathPoint> points_;
    float length_ = 0;
};

} // namespace

void Command_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    g_PotentialSettings.maxRotation = maxRotation < 1 ? 1 : maxRotation;
    // The minimum also keeps the search loop in Command_PotentialStep advancing, which a step of 0
    // would not.
    g_PotentialSettings.rotationStep = rotationStep < 1 ? 1 : rotationStep;
    g_PotentialSettings.ahead = ahead < 1 ? 1 : ahead;
    g_PotentialSettings.onSpot = onSpot;
}

float Command_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    // Points straight above or below give exact angles, and coinciding points give 0.
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const float a = std::atan2(dy, dx) * 180.0f / kPiFloat;
    // With y down atan2 grows clockwise, so the angle is mirrored: dx 1, dy 1 gives 45 and returns
    // 315; dx 1, dy -1 gives -45 and returns 45.
    return a > 0 ? 360 - a : -a;
}

bool Command_LinearStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target,
                        bool all) {
    const float x = instance->x, y = instance->y;
    if (x == xgoal && y == ygoal) return true;
    const float d = Distance(x, y, xgoal, ygoal);
    const bool reached = stepSize >= d;
    // The last step lands exactly on the goal instead of passing it. Otherwise the step is shared
    // out by proportion: from (0,0) to (30,40) the distance is 50, and a step of 10 leads to
    // (6,8).
    const float nextX = reached ? xgoal : x + (xgoal - x) * stepSize / d;
    const float nextY = reached ? ygoal : y + (ygoal - y) * stepSize / d;
    if (!Command_PlaceFreeFor(instance, nextX, nextY, target, all)) return reached;
    MoveTowards(instance, nextX, nextY);
    return reached;
}

bool Command_TryDirection(CInstance* instance, float direction, float stepSize, int32_t target, bool all) {
    direction = NormalAngle(direction);
    float turn = std::fabs(NormalAngle(instance->direction) - direction);
    // Takes the shorter way round: facing 350 and trying 10 differs by 340, which is a turn of 20.
    if (turn > 180) turn = 360 - turn;
    if (turn > g_PotentialSettings.maxRotation) return false;
    const float radians = direction * kPiFloat / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    // Two places are tested, the far one and the landing place, and nothing between them: with
    // ahead 3 and a step of 4 these lie 12 and 4 away.
    const float ahead = g_PotentialSettings.ahead * stepSize;
    if (!Command_PlaceFreeFor(instance, instance->x + c * ahead, instance->y - s * ahead, target, all))
        return false;
    const float x = instance->x + c * stepSize, y = instance->y - s * stepSize;
    if (!Command_PlaceFreeFor(instance, x, y, target, all)) return false;
    // Reached only when both places are free, so a refused direction leaves the instance untouched
    // for the next try.
    instance->SetDirection(direction);
    instance->SetPosition(x, y);
    return true;
}

bool Command_PotentialStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target,
                           bool all) {
    if (instance->x == xgoal && instance->y == ygoal) return true;
    // Within one step of the goal the turn limit and the look ahead are skipped.
    if (stepSize >= Distance(instance->x, instance->y, xgoal, ygoal)) {
        if (Command_PlaceFreeFor(instance, xgoal, ygoal, target, all)) MoveTowards(instance, xgoal, ygoal);
        return true;
    }
    const float goal = Command_PointDirection(instance->x, instance->y, xgoal, ygoal);
    // Directions fan out from the goal's, so the free one nearest to it wins, the clockwise side
    // first: with a rotationStep of 10 the offsets run 0, -10, +10, -20 and so on to +170.
    for (float k = 0; k < 180; k += g_PotentialSettings.rotationStep) {
        if (Command_TryDirection(instance, goal - k, stepSize, target, all)) return false;
        if (Command_TryDirection(instance, goal + k, stepSize, target, all)) return false;
    }
    // Turning lets later calls try directions now beyond the limit: facing 0 with a limit of 30, a
    // heading of 90 is allowed after two turns.
    if (g_PotentialSettings.onSpot)
        instance->SetDirection(instance->direction + g_PotentialSettings.maxRotation);
    return false;
}

bool Command_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize,
                        int32_t target, bool all) {
    // Written as a negation so that a step that is not a number is refused too; the path is then
    // left as it was.
    if (!path || !(stepSize > 0)) return false;
    const SavedPlace saved(instance);
    Route route(instance);
    bool reached = Command_LinearStep(instance, xgoal, ygoal, stepSize, target, all);
    float lastX = saved.X(), lastY = saved.Y();
    for (int32_t steps = 0; !reached; ++steps) {
        // A linear step that neither moves nor reaches the goal would repeat itself forever, so
        // one is enough to call the route stuck.
        const bool moved = instance->x != lastX || instance->y != lastY;
        if (!moved || steps >= MaxPlanSteps) break;
        lastX = instance->x;
        lastY = instance->y;
        route.Add(lastX, lastY);
        reached = Command_LinearStep(instance, xgoal, ygoal, stepSize, target, all);
    }
    // From (0,0) to (25,0) with a step of 10 the route holds x 0, 10, 20 and then 25 from here.
    // The goal is added even when the last step found it blocked.
    if (reached) route.Add(xgoal, ygoal);
    route.WriteTo(*path);
    return reached;
}

bool Command_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize,
                           float factor, int32_t target, bool all) {
    if (!path || !(factor >= 1) || !(stepSize > 0)) return false;
    // Measured before the first step moves the instance.
    const float limit = factor * Distance(instance->x, instance->y, xgoal, ygoal);
    const SavedPlace saved(instance);
    Route route(instance);
    bool reached = Command_PotentialStep(instance, xgoal, ygoal, stepSize, target, all);
    int32_t still = 0;
    for (int32_t steps = 0; !reached && steps < MaxPlanSteps; ++steps) {
        const float before = route.Length();
        route.Add(instance->x, instance->y);
        if (route.Length() > limit) break;
        // Standing still isn't failure here, since the instance may be turning on the spot towards
        // a free direction; only an unbroken run of such steps ends the search. Each one still
        // adds its repeated point to the route.
        still = route.Length() == before ? still + 1 : 0;
        if (still > MaxStillSteps) break;
        reached = Command_PotentialStep(instance, xgoal, ygoal, stepSize, target, all);
    }
    if (reached) route.Add(xgoal, ygoal);
    route.WriteTo(*path);
    return reached;
}
