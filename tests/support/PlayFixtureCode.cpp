#include "tests/support/PlayFixture.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Support/Support_Various.h"
#include "Runner/CompiledGameInfo.h"

#include "game_code.h"
#include "tests/support/ControllerInputCalls.h"

#include <string>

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

void ProbeCreate(CInstance* self, CInstance*) {
    vel::Global(global::lock_controls) = 0;
    vel::Run(self, self, vel_Script_input_init);
}

// The game controller's begin step of the input library, then action 0's row.
void ProbeBeginStep(CInstance* self, CInstance*) {
    ControllerInputCalls(self);
    vel::Value state = vel::Self(self, slot::input_state);
    std::string line = "input " + std::to_string(int64_t(Timing_Time() / 1000));
    for (int32_t column : {0, 1, 2, 3, 4, 5})
        line += " " + std::to_string(int(state(0, column).Real()));
    ScriptValue text;
    ValueSetString(&text, line.c_str());
    ShowDebugMessage(&text);
    ValueFree(&text);
}

const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
    {"fixture_draw", nullptr, DrawSquare},
    {"fixture_probe_create", nullptr, ProbeCreate},
    {"fixture_probe_begin_step", nullptr, ProbeBeginStep},
};

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    // The game's names and slots, for its scripts; the fixture's own table.
    GameCode_Describe(info);
    info->compiledScripts = kFixtureCode;
    info->compiledScriptCount = static_cast<int32_t>(std::size(kFixtureCode));
}
