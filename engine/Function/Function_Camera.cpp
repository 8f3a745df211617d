// The camera and view built-ins. They are registered with the runner's globals, ahead of every family
// of the built-in table.
#include "Function/Function_Camera.h"

#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Camera.h"
#include "Base/ErrorReport.h"
#include "Variable/Variable_BuiltIn.h"

#include <algorithm>
#include <string>

namespace {

// A wrong argument count: "<name>() - wrong number of arguments".
bool CountIsFor(int32_t argc, int32_t wanted, const char* name) {
    // The count must match exactly, so a surplus argument is refused just like a missing one.
    if (argc == wanted) return true;
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // the call but no longer.
    ReportError((std::string(name) + "() - wrong number of arguments").c_str(), false);
    return false;
}

// The camera in argument 0 after the count check; null (nothing reported) for an unknown id.
CCamera* CameraArgument(ScriptValue* args, int32_t argc, int32_t wanted, const char* name) {
    // Callers put -1 in the result before coming here, so a wrong count and an unknown id both
    // leave the script with -1, and only the wrong count is reported. As every caller wants at
    // least one argument, passing this check also means that argument 0 exists for the lookup
    // below.
    if (!CountIsFor(argc, wanted, name)) return nullptr;
    return g_CameraManager.GetCamera(GivenInt32(args, argc, 0));
}

// Widens the floats to doubles because the array helper takes doubles, and replaces the -1 its
// callers set beforehand. The values pass through a local copy, so a script that edits the
// returned array does not change the camera until it hands the array back through a matrix setter.
void SetMatrixArray(ScriptValue* result, const float* matrix) {
    double values[16];
    std::copy(matrix, matrix + 16, values);
    ResultArrayOfReals(result, values, 16);
}

// The 16 values of argument 1's first row; reported (not fatally) and false when it holds no such row.
bool MatrixArgument(ScriptValue* args, int32_t argc, const char* name, float* out) {
    const ScriptValue* value = argc > 1 ? &args[1] : nullptr;
    // The kind is tested before arr is read, because arr holds an array record only in a value of
    // that kind. A missing argument, another kind and an array without rows all end in the same
    // report below.
    const ArrayRecord* array = value && ValueKind(value) == VALUE_ARRAY ? value->arr : nullptr;
    if (!array || array->rowCount < 1 || !array->rows) {
        ReportScriptError((std::string(name) + "() - array invalid (has it been created properly?)").c_str(),
                          false);
        return false;
    }
    // Only row 0 is looked at and further rows are ignored. Its length must be exactly 16, so 15
    // and 17 entries are both refused.
    const ArrayRow& row = array->rows[0];
    if (row.length != 16 || !row.values) {
        ReportScriptError((std::string(name) + "() - must be 16 entries in array").c_str(), false);
        return false;
    }
    // An entry that is not stored as VALUE_REAL becomes 0 without a report; no conversion is
    // tried, unlike MatrixOf in Function_D3D.cpp, which goes through ValueToReal. The output is
    // written only here, after every check, so a false return leaves the caller's buffer
    // untouched.
    for (int32_t i = 0; i < 16; ++i)
        out[i] = ValueKind(&row.values[i]) == VALUE_REAL ? static_cast<float>(row.values[i].real) : 0.0f;
    return true;
}

// The result is set to -1 first, so the early return for surplus arguments already carries the
// failure value; a successful call overwrites it with the new camera's id.
VEL_BUILTIN(F_CameraCreate) {
    ValueSetReal(result, -1);
    if (argc != 0) {
        ReportError("camera_create() - doesn't take any arguments", false);
        return;
    }
    ValueSetReal(result, g_CameraManager.CreateCamera()->GetID());
}

// Takes a minimum of four arguments instead of an exact count, because everything after the view
// rectangle is optional. In order, the arguments are x, y, width, height, angle, target, the two
// speeds and the two borders. The count is checked before the camera is created, so a refused call
// leaves no camera behind.
VEL_BUILTIN(F_CameraCreateView) {
    ValueSetReal(result, -1);
    if (argc < 4) {
        ReportError("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewX = GivenFloat(args, argc, 0);
    camera->viewY = GivenFloat(args, argc, 1);
    camera->viewWidth = GivenFloat(args, argc, 2);
    camera->viewHeight = GivenFloat(args, argc, 3);
    // Angle and borders leave a missing argument to GivenFloat, which is given argc for that
    // purpose. Target and speeds need -1 as their default, so their presence is tested here: a
    // call with six arguments sets the target from argument 5 and leaves both speeds at -1.
    camera->angle = GivenFloat(args, argc, 4);
    camera->target = argc > 5 ? GivenInt32(args, argc, 5) : -1;
    camera->speedX = argc > 6 ? GivenFloat(args, argc, 6) : -1;
    camera->speedY = argc > 7 ? GivenFloat(args, argc, 7) : -1;
    camera->borderX = GivenFloat(args, argc, 8);
    camera->borderY = GivenFloat(args, argc, 9);
    // The projection is built around the centre of the view, not its corner. A view at (100, 50)
    // of size 640 by 480 gives the centre (420, 290). The fields have to be filled in before this
    // call, since the centre is computed from them.
    camera->BuildOrthoFromView(camera->viewX + camera->viewWidth / 2, camera->viewY + camera->viewHeight / 2);
    ValueSetReal(result, camera->GetID());
}

// The result stays -1 whether or not a camera was destroyed, so a script cannot tell the two apart
// by it.
VEL_BUILTIN(F_CameraDestroy) {
    ValueSetReal(result, -1);
    CCamera* camera = CameraArgument(args, argc, 1, "camera_destroy");
    if (!camera) return;
    // The active camera is cleared before the object goes, otherwise the manager would still have
    // a destroyed camera as its active one. The default camera id is not touched here;
    // F_CameraGetDefault copes with a stale id by looking it up.
    if (g_CameraManager.GetActiveCamera() == camera) g_CameraManager.SetActiveCamera(-1);
    g_CameraManager.DestroyCamera(camera->GetID());
}

// Like the setters, this leaves -1 in the result on success as well.
VEL_BUILTIN(F_CameraApply) {
    ValueSetReal(result, -1);
    if (CCamera* camera = CameraArgument(args, argc, 1, "camera_apply")) camera->Apply();
}

VEL_BUILTIN(F_CameraGetActive) {
    // No active camera is a normal state, reported to the script as -1. Arguments are neither
    // counted nor read.
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    ValueSetReal(result, camera ? camera->GetID() : -1);
}

VEL_BUILTIN(F_CameraGetDefault) {
    // The stored id is looked up on each call, so a default camera that has since been destroyed
    // reads as -1 instead of as an id that leads nowhere.
    ValueSetReal(result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

VEL_BUILTIN(F_CameraSetDefault) {
    // An unknown id keeps the previous default. Neither case writes the result, and the argument
    // count is not compared here.
    if (const CCamera* camera = g_CameraManager.GetCamera(GivenInt32(args, argc, 0)))
        g_DefaultCameraId = camera->GetID();
}

VEL_BUILTIN(F_CameraSetViewMat) {
    ValueSetReal(result, -1);
    CCamera* camera = CameraArgument(args, argc, 2, "camera_set_view_mat");
    float matrix[16];
    // The camera is tested first, so a bad id or count stops before the array is examined and at
    // most one error is reported. The matrix buffer starts uninitialised and is used only once
    // MatrixArgument has filled it.
    if (camera && MatrixArgument(args, argc, "camera_set_view_mat", matrix)) camera->SetViewMat(matrix);
}

VEL_BUILTIN(F_CameraSetProjMat) {
    ValueSetReal(result, -1);
    CCamera* camera = CameraArgument(args, argc, 2, "camera_set_proj_mat");
    float matrix[16];
    // The order of the two tests matters here for the same reasons as in F_CameraSetViewMat.
    if (camera && MatrixArgument(args, argc, "camera_set_proj_mat", matrix)) camera->SetProjMat(matrix);
}

// Setters of two float fields (the second may be absent) and whether they ask for a rebuild.
template <float CCamera::*First, float CCamera::*Second, bool Rebuild>
void SetPair(ScriptValue* result, ScriptValue* args, int32_t argc, const char* name) {
    ValueSetReal(result, -1);
    // The camera id plus one or two values. The angle setter passes nullptr as Second and so wants
    // 2 arguments, while the position setter wants 3.
    const int32_t wanted = Second != nullptr ? 3 : 2;
    CCamera* camera = CameraArgument(args, argc, wanted, name);
    if (!camera) return;
    // The values are stored as given, with no range check, so a negative size or speed reaches the
    // camera unchanged.
    camera->*First = GivenFloat(args, argc, 1);
    if (Second != nullptr) camera->*Second = GivenFloat(args, argc, 2);
    // The matrices are not recomputed here; the flag only records that they should be. Position,
    // size and angle ask for this, speed and border do not.
    if (Rebuild) camera->autoRebuild = 1;
}

// Turns one instantiation of SetPair into a function with the built-in signature, which the table
// at the end needs. The name is used for the wrong-count report, so it should equal the name in
// the table row.
#define CAMERA_SET_PAIR(function, name, first, second, rebuild)                                              \
    VEL_BUILTIN(function) {                                                                                  \
        SetPair<first, second, rebuild>(result, args, argc, name);                                           \
    }

CAMERA_SET_PAIR(F_CameraSetViewPos, "camera_set_view_pos", &CCamera::viewX, &CCamera::viewY, true)
CAMERA_SET_PAIR(F_CameraSetViewSize, "camera_set_view_size", &CCamera::viewWidth, &CCamera::viewHeight, true)
CAMERA_SET_PAIR(F_CameraSetViewAngle, "camera_set_view_angle", &CCamera::angle, nullptr, true)
CAMERA_SET_PAIR(F_CameraSetViewSpeed, "camera_set_view_speed", &CCamera::speedX, &CCamera::speedY, false)
CAMERA_SET_PAIR(F_CameraSetViewBorder, "camera_set_view_border", &CCamera::borderX, &CCamera::borderY, false)

template <int32_t CCamera::*Field>
void SetWord(ScriptValue* result, ScriptValue* args, int32_t argc, const char* name) {
    // Stores an integer field such as the target or a script id. The value is not checked for
    // existence, and no rebuild is requested.
    ValueSetReal(result, -1);
    if (CCamera* camera = CameraArgument(args, argc, 2, name)) camera->*Field = GivenInt32(args, argc, 1);
}

// Same scheme as CAMERA_SET_PAIR, for the integer fields.
#define CAMERA_SET_WORD(function, name, field)                                                               \
    VEL_BUILTIN(function) {                                                                                  \
        SetWord<field>(result, args, argc, name);                                                            \
    }

CAMERA_SET_WORD(F_CameraSetViewTarget, "camera_set_view_target", &CCamera::target)
CAMERA_SET_WORD(F_CameraSetBeginScript, "camera_set_begin_script", &CCamera::beginScript)
CAMERA_SET_WORD(F_CameraSetEndScript, "camera_set_end_script", &CCamera::endScript)
CAMERA_SET_WORD(F_CameraSetUpdateScript, "camera_set_update_script", &CCamera::updateScript)

VEL_BUILTIN(F_CameraGetViewMat) {
    ValueSetReal(result, -1);
    // Answers with the matrix currently stored in the camera. Reading it does not trigger a
    // rebuild, so a position set just before is not worked in here.
    if (const CCamera* camera = CameraArgument(args, argc, 1, "camera_get_view_mat"))
        SetMatrixArray(result, camera->viewMat);
}

VEL_BUILTIN(F_CameraGetProjMat) {
    ValueSetReal(result, -1);
    if (const CCamera* camera = CameraArgument(args, argc, 1, "camera_get_proj_mat"))
        SetMatrixArray(result, camera->projMat);
}

// The field type is a separate parameter because the type of Member depends on it. The macro rows
// must therefore name the member's real type, float or int32_t; a mismatch does not compile. Both
// types convert to double without loss.
template <typename Field, Field CCamera::*Member>
void GetField(ScriptValue* result, ScriptValue* args, int32_t argc, const char* name) {
    ValueSetReal(result, -1);
    if (const CCamera* camera = CameraArgument(args, argc, 1, name))
        ValueSetReal(result, static_cast<double>(camera->*Member));
}

#define CAMERA_GET(function, name, type, field)                                                              \
    VEL_BUILTIN(function) {                                                                                  \
        GetField<type, field>(result, args, argc, name);                                                     \
    }

CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", float, &CCamera::viewX)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", float, &CCamera::viewY)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", float, &CCamera::viewWidth)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", float, &CCamera::viewHeight)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", float, &CCamera::speedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", float, &CCamera::speedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", float, &CCamera::borderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", float, &CCamera::borderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", float, &CCamera::angle)
CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", int32_t, &CCamera::target)
CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", int32_t, &CCamera::beginScript)
CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", int32_t, &CCamera::endScript)
CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", int32_t, &CCamera::updateScript)

// The view built-ins read and write the view variables of the current room.
void ViewVariableGet(const char* variable, CInstance* self, ScriptValue* args, int32_t argc,
                     ScriptValue* result) {
    // The variable is found by name on each call instead of keeping its index. A name that is not
    // found leaves the result as it came in.
    const int32_t index = Variable_BuiltIn_Find(variable);
    // Argument 0, the view number, becomes the array index of the variable, so view_get_xport(2)
    // reads view_xport[2]. No range check is made here.
    if (index >= 0) BuiltinVariables[index].getter(self, GivenInt32(args, argc, 0), result);
}

void ViewVariableSet(const char* variable, CInstance* self, ScriptValue* args, int32_t argc) {
    const int32_t index = Variable_BuiltIn_Find(variable);
    // A variable without a setter is skipped silently, as is an unknown name, so neither reaches
    // the call below.
    if (index < 0 || !BuiltinVariables[index].setter) return;
    ScriptValue value;
    // The new value is rebuilt as a real in a local, so the setter sees a number of one kind
    // whatever kind the script passed, and the script's own argument is not handed over.
    ValueSetReal(&value, GivenReal(args, argc, 1));
    BuiltinVariables[index].setter(self, GivenInt32(args, argc, 0), &value);
}

// One variable name serves both functions, which keeps each getter and setter pair on the same
// variable. The setter leaves the result alone.
#define VIEW_ACCESSORS(getter, setter, variable)                                                             \
    VEL_BUILTIN(getter) {                                                                                    \
        ViewVariableGet(variable, self, args, argc, result);                                                 \
    }                                                                                                        \
    VEL_BUILTIN(setter) {                                                                                    \
        ViewVariableSet(variable, self, args, argc);                                                         \
    }

VIEW_ACCESSORS(F_ViewGetVisible, F_ViewSetVisible, "view_visible")
VIEW_ACCESSORS(F_ViewGetXPort, F_ViewSetXPort, "view_xport")
VIEW_ACCESSORS(F_ViewGetYPort, F_ViewSetYPort, "view_yport")
VIEW_ACCESSORS(F_ViewGetWPort, F_ViewSetWPort, "view_wport")
VIEW_ACCESSORS(F_ViewGetHPort, F_ViewSetHPort, "view_hport")
VIEW_ACCESSORS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, "view_surface_id")
VIEW_ACCESSORS(F_ViewGetCamera, F_ViewSetCamera, "view_camera")

const BuiltinRow CameraBuiltins[] = {
    {"camera_create", F_CameraCreate, -1, 0},
    {"camera_create_view", F_CameraCreateView, -1, 0},
    {"camera_destroy", F_CameraDestroy, -1, 0},
    {"camera_apply", F_CameraApply, -1, 0},
    {"camera_get_active", F_CameraGetActive, -1, 0},
    {"camera_get_default", F_CameraGetDefault, -1, 0},
    {"camera_set_default", F_CameraSetDefault, -1, 0},
    {"camera_set_view_mat", F_CameraSetViewMat, -1, 0},
    {"camera_set_proj_mat", F_CameraSetProjMat, -1, 0},
    {"camera_set_view_pos", F_CameraSetViewPos, -1, 0},
    {"camera_set_view_size", F_CameraSetViewSize, -1, 0},
    {"camera_set_view_angle", F_CameraSetViewAngle, -1, 0},
    {"camera_set_view_speed", F_CameraSetViewSpeed, -1, 0},
    {"camera_set_view_border", F_CameraSetViewBorder, -1, 0},
    {"camera_set_view_target", F_CameraSetViewTarget, -1, 0},
    {"camera_set_begin_script", F_CameraSetBeginScript, -1, 0},
    {"camera_set_end_script", F_CameraSetEndScript, -1, 0},
    {"camera_set_update_script", F_CameraSetUpdateScript, -1, 0},
    {"camera_get_view_mat", F_CameraGetViewMat, -1, 0},
    {"camera_get_proj_mat", F_CameraGetProjMat, -1, 0},
    {"camera_get_view_x", F_CameraGetViewX, -1, 0},
    {"camera_get_view_y", F_CameraGetViewY, -1, 0},
    {"camera_get_view_width", F_CameraGetViewWidth, -1, 0},
    {"camera_get_view_height", F_CameraGetViewHeight, -1, 0},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, -1, 0},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, -1, 0},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, -1, 0},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, -1, 0},
    {"camera_get_view_angle", F_CameraGetViewAngle, -1, 0},
    {"camera_get_view_target", F_CameraGetViewTarget, -1, 0},
    {"camera_get_begin_script", F_CameraGetBeginScript, -1, 0},
    {"camera_get_end_script", F_CameraGetEndScript, -1, 0},
    {"camera_get_update_script", F_CameraGetUpdateScript, -1, 0},
    {"view_get_visible", F_ViewGetVisible, 1, 0},
    {"view_get_xport", F_ViewGetXPort, 1, 0},
    {"view_get_yport", F_ViewGetYPort, 1, 0},
    {"view_get_wport", F_ViewGetWPort, 1, 0},
    {"view_get_hport", F_ViewGetHPort, 1, 0},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1, 0},
    {"view_get_camera", F_ViewGetCamera, 1, 0},
    {"view_set_visible", F_ViewSetVisible, 2, 0},
    {"view_set_xport", F_ViewSetXPort, 2, 0},
    {"view_set_yport", F_ViewSetYPort, 2, 0},
    {"view_set_wport", F_ViewSetWPort, 2, 0},
    {"view_set_hport", F_ViewSetHPort, 2, 0},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2, 0},
    {"view_set_camera", F_ViewSetCamera, 2, 0},
};

} // namespace

// The view rows carry 1 for getters and 2 for setters, matching the arguments ViewVariableGet and
// ViewVariableSet read. The camera rows carry -1, and most of their functions compare argc
// themselves; a new camera function should do the same.
void Function_Camera_Init() {
    BuiltinRows_Add(CameraBuiltins);
}
