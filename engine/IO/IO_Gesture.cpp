#include "IO/IO_Gesture.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Runner/Runner_Form.h"

GestureSettings Gesture;

namespace {

constexpr double kMicroseconds = 1000000.0;

template <int64_t GestureSettings::*Setting> VEL_BUILTIN(F_SetTime) {
    Gesture.*Setting = int64_t(ArgReal(args, 0) * kMicroseconds);
}
template <int64_t GestureSettings::*Setting> VEL_BUILTIN(F_GetTime) {
    ValueSetReal(result, double(Gesture.*Setting) / kMicroseconds);
}
template <float GestureSettings::*Setting> VEL_BUILTIN(F_SetFloat) {
    Gesture.*Setting = ArgFloat(args, 0);
}
template <float GestureSettings::*Setting> VEL_BUILTIN(F_GetFloat) {
    ValueSetReal(result, double(Gesture.*Setting));
}
VEL_BUILTIN(F_SetTapCount) {
    Gesture.tapCount = ArgBool(args, 0);
}
VEL_BUILTIN(F_GetTapCount) {
    ValueSetReal(result, Gesture.tapCount ? 1 : 0);
}

using S = GestureSettings;
const BuiltinRow GestureBuiltins[] = {
    {"gesture_drag_time", F_SetTime<&S::dragTime>, 1, 0},
    {"gesture_drag_distance", F_SetFloat<&S::dragDistance>, 1, 0},
    {"gesture_flick_speed", F_SetFloat<&S::flickSpeed>, 1, 0},
    {"gesture_double_tap_time", F_SetTime<&S::doubleTapTime>, 1, 0},
    {"gesture_double_tap_distance", F_SetFloat<&S::doubleTapDistance>, 1, 0},
    {"gesture_pinch_distance", F_SetFloat<&S::pinchDistance>, 1, 0},
    {"gesture_pinch_angle_towards", F_SetFloat<&S::pinchAngleTowards>, 1, 0},
    {"gesture_pinch_angle_away", F_SetFloat<&S::pinchAngleAway>, 1, 0},
    {"gesture_rotate_time", F_SetTime<&S::rotateTime>, 1, 0},
    {"gesture_rotate_angle", F_SetFloat<&S::rotateAngle>, 1, 0},
    {"gesture_tap_count", F_SetTapCount, 1, 0},
    {"gesture_get_drag_time", F_GetTime<&S::dragTime>, 0, 0},
    {"gesture_get_drag_distance", F_GetFloat<&S::dragDistance>, 0, 0},
    {"gesture_get_flick_speed", F_GetFloat<&S::flickSpeed>, 0, 0},
    {"gesture_get_double_tap_time", F_GetTime<&S::doubleTapTime>, 0, 0},
    {"gesture_get_double_tap_distance", F_GetFloat<&S::doubleTapDistance>, 0, 0},
    {"gesture_get_pinch_distance", F_GetFloat<&S::pinchDistance>, 0, 0},
    {"gesture_get_pinch_angle_towards", F_GetFloat<&S::pinchAngleTowards>, 0, 0},
    {"gesture_get_pinch_angle_away", F_GetFloat<&S::pinchAngleAway>, 0, 0},
    {"gesture_get_rotate_time", F_GetTime<&S::rotateTime>, 0, 0},
    {"gesture_get_rotate_angle", F_GetFloat<&S::rotateAngle>, 0, 0},
    {"gesture_get_tap_count", F_GetTapCount, 0, 0},
};

} // namespace

void Gesture_InitFunctions() {
    BuiltinRows_Add(GestureBuiltins);
}

void Gestures_Step() {
    if (!PackageIsVersion2) return;
}

void Gestures_Shutdown() {}
