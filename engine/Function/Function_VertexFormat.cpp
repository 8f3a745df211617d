/*
 * Gives scripts the vertex_format_ functions by wrapping the VertexFormat_ calls of the graphics
 * layer. The functions pass no format object between them: begin and the add functions act through
 * the graphics layer, and the value of VertexFormat_End goes back to the script as a real.
 * Function_VertexFormat_Init puts the whole table in place at once.
 */
#include "Function/Function_VertexFormat.h"

#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Graphics_API/VertexFormat.h"
#include "Base/ErrorReport.h"

namespace {

#define VEL_VERTEX_FORMAT_BUILTIN(name)                                                                      \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

VEL_VERTEX_FORMAT_BUILTIN(F_VertexFormatBegin) {
    (void)args;
    // Stored before the count check, so a refused call and a successful one both leave -1 as the
    // result.
    ValueAssignReal(result, -1);
    if (argc != 0) {
        ReportScriptError("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    VertexFormat_Begin();
}

VEL_VERTEX_FORMAT_BUILTIN(F_VertexFormatDelete) {
    VertexFormat_Delete(GivenInt32(args, argc, 0));
    (void)result;
}

VEL_VERTEX_FORMAT_BUILTIN(F_VertexFormatEnd) {
    (void)args, (void)argc;
    ValueAssignReal(result, VertexFormat_End());
}

// One body serves every add function without arguments; the type, usage and name are fixed when a
// table row instantiates it.
template <uint32_t Type, uint32_t Usage, const char* Name>
void AddElement(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    VertexFormat_Add(Name, Type, Usage);
}

// A string literal cannot be a template argument, so the names are arrays with static storage.
constexpr char kPosition[] = "vertex_format_add_position";
constexpr char kPosition3d[] = "vertex_format_add_position_3d";
constexpr char kColour[] = "vertex_format_add_colour";
constexpr char kNormal[] = "vertex_format_add_normal";
constexpr char kTexcoord[] = "vertex_format_add_textcoord";

VEL_VERTEX_FORMAT_BUILTIN(F_VertexFormatAddCustom) {
    (void)result;
    VertexFormat_AddCustom(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}

// The third value is the argument count: vertex_format_add_custom reads arguments 0 and 1 and has
// 2. The colour and color rows share one instantiation.
const BuiltinRow VertexFormatBuiltins[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0, 1},
    {"vertex_format_delete", F_VertexFormatDelete, 1, 1},
    {"vertex_format_end", F_VertexFormatEnd, 0, 1},
    {"vertex_format_add_position", AddElement<2, 1, kPosition>, 0, 1},
    {"vertex_format_add_position_3d", AddElement<3, 1, kPosition3d>, 0, 1},
    {"vertex_format_add_colour", AddElement<5, 2, kColour>, 0, 1},
    {"vertex_format_add_color", AddElement<5, 2, kColour>, 0, 1},
    {"vertex_format_add_normal", AddElement<3, 3, kNormal>, 0, 1},
    {"vertex_format_add_textcoord", AddElement<2, 4, kTexcoord>, 0, 1},
    {"vertex_format_add_texcoord", AddElement<2, 4, kTexcoord>, 0, 1},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, 1},
};

} // namespace

void Function_VertexFormat_Init() {
    BuiltinRows_Add(VertexFormatBuiltins);
}
