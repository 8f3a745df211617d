#include "tests/support/PlayFixture.h"

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Graphics/Graphics_Surface.h"
#include "Runner/CompiledGameInfo.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

#include <initializer_list>
#include <vector>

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

// Calls a built-in through the table, as the game does; the result is dropped unless asked for.
double CallByName(const char* name, std::initializer_list<double> numbers, const char* text = nullptr,
                  int32_t textAt = -1) {
    int32_t id = -1;
    if (!BuiltinFunction_Find(name, &id)) return -1;
    std::vector<ScriptValue> values;
    for (double number : numbers) {
        ScriptValue value;
        ValueSetReal(&value, number);
        values.push_back(value);
    }
    if (text) {
        ScriptValue value;
        ValueMakeString(&value, text);
        values.insert(values.begin() + textAt, value);
    }
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& value : values)
        pointers.push_back(&value);
    ScriptValue result;
    ValueSetUndefined(&result);
    CallBuiltinByIndex(nullptr, nullptr, &result, int32_t(pointers.size()), id, pointers.data());
    const double answer = ValueKind(&result) == VALUE_REAL ? result.real : -1;
    ValueFree(&result);
    for (ScriptValue& value : values)
        ValueFree(&value);
    return answer;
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
    const double sprite = CallByName("sprite_create_from_surface",
                                     {double(surface), 0, 0, double(side), double(side), 0, 0, 0, 0});
    for (int32_t frame = 1; frame < kSheetFixtureFrames; ++frame)
        // sprite, surface, x, y, w, h, removeback, smooth
        CallByName("sprite_add_from_surface",
                   {sprite, double(surface), double(frame * side), 0, double(side), double(side), 0, 0});
    CallByName("sprite_save_strip", {sprite}, kSheetFixtureFile, 1);
    Surface_Free(surface, true);
}

const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
    {"fixture_draw", nullptr, DrawSquare},
    {"fixture_sheet", nullptr, DrawSheet},
};

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    info->compiledScripts = kFixtureCode;
    info->compiledScriptCount = static_cast<int32_t>(std::size(kFixtureCode));
}
