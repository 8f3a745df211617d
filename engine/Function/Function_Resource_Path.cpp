// The resource family's path built-ins: queries and edits of the paths in the path table. Setters and
// edits of a missing path do nothing.

#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Rows.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Base/ErrorReport.h"

namespace {

// Looks up the path that argument 0 names. The pointer is null when no such path exists, so each
// caller tests it or hands it to Answer, which does.
CPath* PathOf(ScriptValue* args, int32_t argc) {
    return Path_Data(GivenInt32(args, argc, 0));
}

// A number read from the path, or the given neutral value when it is missing.
template <typename Read> void Answer(ScriptValue* result, const CPath* path, double missing, Read read) {
    // The read runs only when the path exists, so the lambdas below may use their reference
    // without a test of their own. The cast to double lets them return integers, floats or 0 and 1
    // alike.
    ValueSetReal(result, path ? double(read(*path)) : missing);
}

VEL_BUILTIN(F_PathExists) {
    ValueSetReal(result, Path_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

// The index goes straight to Path_Name, so what a missing path is called is decided there and not
// here.
VEL_BUILTIN(F_PathName) {
    ValueSetString(result, Path_Name(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_PathGetLength) {
    Answer(result, PathOf(args, argc), -1, [](const CPath& p) { return p.GetLength(); });
}

// Argument 1 is read before the lookup and captured by value, the same pattern as in the other
// queries that take a second argument.
VEL_BUILTIN(F_PathGetTime) {
    const float t = GivenFloat(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [t](const CPath& p) { return p.GetTime() * t; });
}

VEL_BUILTIN(F_PathGetKind) {
    Answer(result, PathOf(args, argc), -1, [](const CPath& p) { return p.GetKind(); });
}

// The neutral value is 0 here, where the other numeric queries use -1, so a missing path reads the
// same as an open one. A script that must tell them apart asks path_exists first.
VEL_BUILTIN(F_PathGetClosed) {
    Answer(result, PathOf(args, argc), 0, [](const CPath& p) { return p.GetClosed() ? 1 : 0; });
}

VEL_BUILTIN(F_PathGetPrecision) {
    Answer(result, PathOf(args, argc), -1, [](const CPath& p) { return p.GetPrecision(); });
}

VEL_BUILTIN(F_PathGetNumber) {
    Answer(result, PathOf(args, argc), -1, [](const CPath& p) { return p.GetNumber(); });
}

// The point number reaches GetPoint as the script gave it. The Y and speed queries below differ
// from this one only in the field they pick.
VEL_BUILTIN(F_PathGetPointX) {
    const int32_t n = GivenInt32(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [n](const CPath& p) { return p.GetPoint(n)->x; });
}

VEL_BUILTIN(F_PathGetPointY) {
    const int32_t n = GivenInt32(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [n](const CPath& p) { return p.GetPoint(n)->y; });
}

VEL_BUILTIN(F_PathGetPointSpeed) {
    const int32_t n = GivenInt32(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [n](const CPath& p) { return p.GetPoint(n)->speed; });
}

// The position t is passed on without clamping, so GetX, and likewise GetY and GetSpeed below,
// decide what a t beyond the path's ends yields.
VEL_BUILTIN(F_PathGetX) {
    const float t = GivenFloat(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [t](const CPath& p) { return p.GetX(t); });
}

VEL_BUILTIN(F_PathGetY) {
    const float t = GivenFloat(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [t](const CPath& p) { return p.GetY(t); });
}

VEL_BUILTIN(F_PathGetSpeed) {
    const float t = GivenFloat(args, argc, 1);
    Answer(result, PathOf(args, argc), -1, [t](const CPath& p) { return p.GetSpeed(t); });
}

// Like the other setters, this one never writes the result: the script gets whatever the caller
// stored there before the call. Argument 1 is read only once the path is known to exist.
VEL_BUILTIN(F_PathSetKind) {
    if (CPath* path = PathOf(args, argc)) path->SetKind(GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_PathSetClosed) {
    if (CPath* path = PathOf(args, argc)) path->SetClosed(GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_PathSetPrecision) {
    if (CPath* path = PathOf(args, argc)) path->SetPrecision(GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_PathAdd) {
    ValueSetReal(result, Path_Add());
}

// The existence test comes first so that a missing path gives a report and 0, and Path_Duplicate
// is reached only with an index that exists.
VEL_BUILTIN(F_PathDuplicate) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!Path_Exists(index)) {
        ReportScriptError("Trying to duplicate non-existing path.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Path_Duplicate(index));
}

// Path_Assign does the checking itself and only says whether it worked, so one message covers
// every reason for failure.
VEL_BUILTIN(F_PathAssign) {
    if (!Path_Assign(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)))
        ReportScriptError("Error assigning a path.", false);
}

// Both paths are looked up before anything changes. The destination is tested first, so when both
// are missing only its message appears. If a script gives the same index twice, Append receives
// the very object it is called on.
VEL_BUILTIN(F_PathAppend) {
    CPath* path = PathOf(args, argc);
    const CPath* source = Path_Data(GivenInt32(args, argc, 1));
    if (!path)
        ReportScriptError("Appending to non-existing path.", false);
    else if (!source)
        ReportScriptError("Appending a non-existing path.", false);
    else
        path->Append(*source);
}

// A result of 0 has two sources: a missing path, which is also reported, and a false return from
// Path_Delete, which is not.
VEL_BUILTIN(F_PathDelete) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!Path_Exists(index)) {
        ReportScriptError("Trying to delete non-existing path.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Path_Delete(index) ? 1 : 0);
}

VEL_BUILTIN(F_PathAddPoint) {
    if (CPath* path = PathOf(args, argc))
        path->AddPoint(GivenFloat(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3));
}

// The point number comes before the three floats here, so they sit at arguments 2 to 4, while
// path_add_point has them at 1 to 3. path_change_point shares this layout.
VEL_BUILTIN(F_PathInsertPoint) {
    if (CPath* path = PathOf(args, argc))
        path->InsertPoint(GivenInt32(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                          GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_PathChangePoint) {
    if (CPath* path = PathOf(args, argc))
        path->ChangePoint(GivenInt32(args, argc, 1), GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                          GivenFloat(args, argc, 4));
}

VEL_BUILTIN(F_PathDeletePoint) {
    if (CPath* path = PathOf(args, argc)) path->DeletePoint(GivenInt32(args, argc, 1));
}

// Clear is called on the path object and the table is left alone, so the index still names a path
// afterwards.
VEL_BUILTIN(F_PathClearPoints) {
    if (CPath* path = PathOf(args, argc)) path->Clear();
}

VEL_BUILTIN(F_PathReverse) {
    if (CPath* path = PathOf(args, argc)) path->Reverse();
}

VEL_BUILTIN(F_PathMirror) {
    if (CPath* path = PathOf(args, argc)) path->Mirror();
}

VEL_BUILTIN(F_PathFlip) {
    if (CPath* path = PathOf(args, argc)) path->Flip();
}

VEL_BUILTIN(F_PathRotate) {
    if (CPath* path = PathOf(args, argc)) path->Rotate(GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_PathRescale) {
    if (CPath* path = PathOf(args, argc)) path->Rescale(GivenFloat(args, argc, 1), GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_PathShift) {
    if (CPath* path = PathOf(args, argc)) path->Shift(GivenFloat(args, argc, 1), GivenFloat(args, argc, 2));
}

// The first number in a row is the count of arguments the script passes, and it has to cover the
// highest index the handler reads: path_insert_point reads arguments 0 to 4, so its row says 5.
// path_name and path_get_name are two names for one handler.
const BuiltinRow PathBuiltins[] = {
    {"path_name", F_PathName, 1, 1},
    {"path_exists", F_PathExists, 1, 1},
    {"path_get_name", F_PathName, 1, 1},
    {"path_get_length", F_PathGetLength, 1, 1},
    {"path_get_time", F_PathGetTime, 2, 1},
    {"path_get_kind", F_PathGetKind, 1, 1},
    {"path_get_closed", F_PathGetClosed, 1, 1},
    {"path_get_precision", F_PathGetPrecision, 1, 1},
    {"path_get_number", F_PathGetNumber, 1, 1},
    {"path_get_point_x", F_PathGetPointX, 2, 1},
    {"path_get_point_y", F_PathGetPointY, 2, 1},
    {"path_get_point_speed", F_PathGetPointSpeed, 2, 1},
    {"path_get_x", F_PathGetX, 2, 1},
    {"path_get_y", F_PathGetY, 2, 1},
    {"path_get_speed", F_PathGetSpeed, 2, 1},
    {"path_set_kind", F_PathSetKind, 2, 1},
    {"path_set_closed", F_PathSetClosed, 2, 1},
    {"path_set_precision", F_PathSetPrecision, 2, 1},
    {"path_add", F_PathAdd, 0, 1},
    {"path_duplicate", F_PathDuplicate, 1, 1},
    {"path_assign", F_PathAssign, 2, 1},
    {"path_append", F_PathAppend, 2, 1},
    {"path_delete", F_PathDelete, 1, 1},
    {"path_add_point", F_PathAddPoint, 4, 1},
    {"path_insert_point", F_PathInsertPoint, 5, 1},
    {"path_change_point", F_PathChangePoint, 5, 1},
    {"path_delete_point", F_PathDeletePoint, 2, 1},
    {"path_clear_points", F_PathClearPoints, 1, 1},
    {"path_reverse", F_PathReverse, 1, 1},
    {"path_mirror", F_PathMirror, 1, 1},
    {"path_flip", F_PathFlip, 1, 1},
    {"path_rotate", F_PathRotate, 2, 1},
    {"path_rescale", F_PathRescale, 3, 1},
    {"path_shift", F_PathShift, 3, 1},
};

} // namespace

// Adds the path rows in table order as one run. Where the run stands among the other resource rows
// depends on when this function is called.
void Function_Resource_AddPathRows() {
    BuiltinRows_Add(PathBuiltins);
}
