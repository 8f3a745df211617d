#pragma once
// Pi as the engine's angle code holds it. Angles are single-precision, so the pi they meet is the float
// nearest pi; widened to double it is 3.1415927410125732, not the double nearest pi.

constexpr float kPiFloat = 3.14159265358979323846f;
constexpr double kPiSingle = double(kPiFloat);
constexpr float kDegreesToRadiansFloat = kPiFloat / 180.0f;
constexpr float kRadiansToDegreesFloat = 180.0f / kPiFloat;

// Degrees to radians as every built-in that takes degrees turns them: through the widened pi, then float.
inline float DegreesToRadiansSingle(float degrees) {
    return static_cast<float>(double(degrees) * kPiSingle / 180.0);
}
