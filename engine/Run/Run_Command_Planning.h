#pragma once
// Motion planning: stepping an instance towards a goal around obstacles, straight on (linear) or
// turning away from them (potential), and recording the whole route into a path without moving.
// Obstacles are what Command_PlaceFreeFor(instance, x, y, target, all) meets.

#include <cstdint>

class CInstance;
class CPath;

struct PotentialSettings {
    float maxRotation = 30;  // largest change of direction in one step, degrees
    float rotationStep = 10; // between the directions tried
    float ahead = 3;         // steps ahead a direction must be free
    bool onSpot = true;      // with no direction free, turn on the spot by maxRotation
};
extern PotentialSettings g_PotentialSettings;
// Each of the three angles is raised to 1 when below it.
void Command_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);

// Degrees counter-clockwise with y down, in single precision.
float Command_PointDirection(float x1, float y1, float x2, float y2);
// True when the goal is reached (or the step would end on it but it is blocked).
bool Command_LinearStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target,
                        bool all);
bool Command_PotentialStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target,
                           bool all);
// Turns to the direction and steps when it is within the turn limit and free for ahead steps.
bool Command_TryDirection(CInstance* instance, float direction, float stepSize, int32_t target, bool all);
// The route into the path (straight, open); the instance ends where it started. False when the goal
// cannot be reached; the path then holds the route up to where it stuck.
bool Command_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize,
                        int32_t target, bool all);
// As the linear path, giving up once the route is longer than factor times the straight distance.
bool Command_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize,
                           float factor, int32_t target, bool all);
