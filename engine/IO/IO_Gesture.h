#pragma once
// Gesture recognition: fingers (mouse devices 0 to 9 with their left button) become taps, double taps,
// drags with flicks, pinches and rotations, delivered as gesture events (type 13) with a map in
// event_data. Only packages of major version 2 or later run it.

#include <cstdint>
#include <vector>

// The thresholds scripts read and change; times in microseconds, distances in inches, angles in degrees.
struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};
extern GestureSettings Gesture;

// The 22 setting built-ins (newer packages only).
void Gesture_InitFunctions();
// Once per frame, at the head of the mouse events.
void Gestures_Step();
// The ids of the instances under the window point whose objects have the gesture event (type 13) of
// that subtype; appending adds only ids not yet there.
void Gestures_CollectInstancesAt(int32_t subtype, int32_t windowX, int32_t windowY, std::vector<int32_t>& ids,
                                 bool append);
// What the last step queued, in order: each event's kind (0 tap to 12 rotate end) and its map, which lives
// until the next step.
struct GestureQueued {
    int32_t kind;
    int32_t map;
};
std::vector<GestureQueued> Gestures_Queued();
// Deletes every recogniser and queued event with its map.
void Gestures_Shutdown();
