#include "tests/support/PlayFixture.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Support/Support_Various.h"
#include "Runner/CompiledGameInfo.h"

#include "game_code.h"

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

// The game controller's begin step of the input library, with the pad slot it keeps.
void ProbeBeginStep(CInstance* self, CInstance*) {
    constexpr int32_t gp_face1 = 32769, gp_face2 = 32770, gp_face3 = 32771, gp_start = 32778;
    constexpr int32_t gp_padu = 32781, gp_padd = 32782, gp_padl = 32783, gp_padr = 32784;
    constexpr int32_t gp_axislh = 32785, gp_axislv = 32786;
    const vel::Value d = vel::Self(self, slot::gamepad_device);
    auto run = [self](auto... args) { vel::Run(self, self, args...); };
    run(vel_Script_input_refresh_begin);
    if (!(vel::Global(global::lock_controls) > 0.5)) {
        run(vel_Script_input_handle_gamepad_axis, 0, d, gp_axislv, -0.3);
        run(vel_Script_input_handle_gamepad_button, 0, d, gp_padu);
        run(vel_Script_input_handle_keyboard, 0, 38, 87);
        run(vel_Script_input_handle_gamepad_axis, 1, d, gp_axislv, 0.3);
        run(vel_Script_input_handle_gamepad_button, 1, d, gp_padd);
        run(vel_Script_input_handle_keyboard, 1, 40, 83);
        run(vel_Script_input_handle_gamepad_axis, 2, d, gp_axislh, -0.3);
        run(vel_Script_input_handle_gamepad_button, 2, d, gp_padl);
        run(vel_Script_input_handle_keyboard, 2, 37, 65);
        run(vel_Script_input_handle_gamepad_axis, 3, d, gp_axislh, 0.3);
        run(vel_Script_input_handle_gamepad_button, 3, d, gp_padr);
        run(vel_Script_input_handle_keyboard, 3, 39, 68);
        run(vel_Script_input_handle_gamepad_button, 6, d, gp_face3);
        run(vel_Script_input_handle_keyboard, 6, 90, 74);
        run(vel_Script_input_handle_gamepad_button, 4, d, gp_face1);
        run(vel_Script_input_handle_keyboard, 4, 88, 75);
        run(vel_Script_input_handle_gamepad_button, 5, d, gp_face2);
        run(vel_Script_input_handle_keyboard, 5, 67, 76);
        run(vel_Script_input_handle_gamepad_button, 7, d, gp_start);
        run(vel_Script_input_handle_keyboard, 7, 13);
    }
    run(vel_Script_input_refresh_end);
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
