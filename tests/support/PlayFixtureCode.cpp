#include "tests/support/PlayFixture.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Runner/CompiledGameInfo.h"

namespace {

void StepRight(CInstance* self, CInstance*) {
    self->x += 4;
    self->bboxDirty = true;
}

void PrintX(CInstance* self, CInstance*) {
    ScriptValue x;
    ValueSetReal(&x, self->x);
    ShowDebugMessage(&x);
}

const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
};

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    info->compiledScripts = kFixtureCode;
    info->compiledScriptCount = static_cast<int32_t>(std::size(kFixtureCode));
}
