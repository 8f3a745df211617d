#include "tests/support/PlayFixture.h"

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Runner/CompiledGameInfo.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Draw.h"
#include "Graphics/Graphics_Surface.h"

#include <cstdarg>
#include <cstdio>

namespace {

void StepRight(CInstance* self, CInstance*) {
    self->x += 4;
    self->bboxDirty = true;
}

// The engine's white texel stretched over the square, on a window cleared to black each frame.
void DrawSquare(CInstance* self, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    const auto size = static_cast<float>(kPlayFixtureSquareSize);
    Texture_DrawExt(Display_WhiteTexture(), 0, 0, self->x, self->y, size, size, 0, kPlayFixtureSquareColour,
                    1.0f);
}

void PrintX(CInstance* self, CInstance*) {
    ScriptValue x;
    ValueSetReal(&x, self->x);
    ShowDebugMessage(&x);
}

// A built-in called by name, as the game's compiled code calls it by id.
vel::Value Call(const char* name, std::initializer_list<vel::Value> given = {}, CInstance* self = nullptr) {
    std::vector<vel::Value> args(given);
    std::vector<ScriptValue*> pointers;
    for (vel::Value& argument : args)
        pointers.push_back(&argument);
    vel::Value result;
    int32_t id = -1;
    if (BuiltinFunction_Find(name, &id))
        CallBuiltinByIndex(self, nullptr, &result, int32_t(args.size()), id, pointers.data());
    return result;
}

constexpr double kShapeDisk = 1, kShapeSnow = 13, kSpriteDot = 0;
double g_particleSystem = -1;

void SetUpParticles(CInstance*, CInstance*) {
    const vel::Value snow = Call("part_type_create");
    Call("part_type_shape", {snow, kShapeSnow});
    Call("part_type_size", {snow, 0.25, 0.25, 0, 0});
    Call("part_type_direction", {snow, 250, 290, 0, 2});
    Call("part_type_speed", {snow, 1, 1.5, 0, 0});
    Call("part_type_life", {snow, kParticleFixtureStreamLife, kParticleFixtureStreamLife});
    Call("part_type_alpha3", {snow, 1, 1, 0.5});
    const vel::Value system = Call("part_system_create");
    g_particleSystem = system.Real();
    Call("part_system_depth", {system, -7});
    const vel::Value stream = Call("part_emitter_create", {system});
    Call("part_emitter_region", {system, stream, 0, kPlayFixtureWidth, 0, 20, 0, 0});
    Call("part_emitter_stream", {system, stream, snow, kParticleFixtureStream});

    const vel::Value disk = Call("part_type_create");
    Call("part_type_shape", {disk, kShapeDisk});
    Call("part_type_sprite", {disk, kSpriteDot, false, false, true});
    Call("part_type_color_mix", {disk, 16777215, 13672608});
    Call("part_type_direction", {disk, 0, 360, 0, 0});
    Call("part_type_speed", {disk, 0.5, 1.5, 0, 0});
    Call("part_type_life", {disk, kParticleFixtureBurstLife, kParticleFixtureBurstLife});
    const vel::Value burst = Call("part_emitter_create", {system});
    Call("part_emitter_region", {system, burst, 80, 120, 40, 80, 1, 1});
    Call("part_emitter_burst", {system, burst, disk, kParticleFixtureBurst});
}

void PrintParticleCount(CInstance*, CInstance*) {
    vel::Value line("particles ");
    line += Call("string", {Call("part_particles_count", {g_particleSystem})});
    ShowDebugMessage(&line);
}

void ClearBlack(CInstance*, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
}

// Once: the package sprite's frames side by side on a surface, read back as a sprite and saved.
void DrawSheet(CInstance*, CInstance*) {
    static bool done = false;
    if (done) return;
    done = true;
    const int32_t side = kSheetFixtureSide;
    const int32_t surface = Surface_Create(side * kSheetFixtureFrames, side, -1);
    Surface_SetTarget(0, surface);
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    for (int32_t frame = 0; frame < kSheetFixtureFrames; ++frame)
        SpriteDraw(Sprite_Data(0), frame, float(frame * side), 0, 1, 1, 0, 0xFFFFFF, 1);
    Surface_ResetTarget();
    // surface, x, y, w, h, removeback, smooth, xorig, yorig
    const vel::Value sprite = Call("sprite_create_from_surface", {surface, 0, 0, side, side, 0, 0, 0, 0});
    for (int32_t frame = 1; frame < kSheetFixtureFrames; ++frame)
        // sprite, surface, x, y, w, h, removeback, smooth
        Call("sprite_add_from_surface", {sprite, surface, frame * side, 0, side, side, 0, 0});
    Call("sprite_save_strip", {sprite, kSheetFixtureFile});
    Surface_Free(surface, true);
}

double g_path = -1;

void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...) {
    char text[256];
    va_list list;
    va_start(list, format);
    vsnprintf(text, sizeof text, format, list);
    va_end(list);
    vel::Value line(text);
    ShowDebugMessage(&line);
}

void SetUpPath(CInstance* self, CInstance*) {
    g_path = Call("path_add").Real();
    Call("path_set_kind", {g_path, 1});
    for (const auto& [x, y] : kPathFixturePoints)
        Call("path_add_point", {g_path, x, y, 100});
    Call("path_start", {g_path, kPathFixtureSpeed, 1, 1}, self);
    PrintLine("pathlength %.6f", Call("path_get_length", {g_path}).Real());
}

void PrintPathPlace(CInstance* self, CInstance*) {
    const double t = self->pathPosition;
    PrintLine("path %.5f %.5f %.7f %.5f %.5f", self->x, self->y, t, Call("path_get_x", {g_path, t}).Real(),
              Call("path_get_y", {g_path, t}).Real());
}

void DrawPath(CInstance*, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    Call("draw_set_colour", {0xFFFFFF});
    Call("draw_path", {g_path, 0, 0, 1});
}

const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
    {"fixture_draw", nullptr, DrawSquare},
    {"fixture_particles_create", nullptr, SetUpParticles},
    {"fixture_particles_step", nullptr, PrintParticleCount},
    {"fixture_particles_draw", nullptr, ClearBlack},
    {"fixture_sheet", nullptr, DrawSheet},
    {"fixture_path_create", nullptr, SetUpPath},
    {"fixture_path_step", nullptr, PrintPathPlace},
    {"fixture_path_draw", nullptr, DrawPath},
};

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    info->compiledScripts = kFixtureCode;
    info->compiledScriptCount = static_cast<int32_t>(std::size(kFixtureCode));
}
