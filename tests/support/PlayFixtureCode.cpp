#include "tests/support/PlayFixture.h"
#include "tests/support/DisplayFixture.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Runner/CompiledGameInfo.h"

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

const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
    {"fixture_draw", nullptr, DrawSquare},
};

// The play fixture's code, then the display fixtures'.
std::vector<CompiledScriptEntry> AllFixtureCode() {
    std::vector<CompiledScriptEntry> all(std::begin(kFixtureCode), std::end(kFixtureCode));
    all.insert(all.end(), kDisplayFixtureCode, kDisplayFixtureCode + kDisplayFixtureCodeCount);
    return all;
}

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    static const std::vector<CompiledScriptEntry> code = AllFixtureCode();
    info->compiledScripts = code.data();
    info->compiledScriptCount = static_cast<int32_t>(code.size());
}
