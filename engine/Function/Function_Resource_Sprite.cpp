#include "Function/Function_Resource_Sprite.h"

#include "Background/Background_Main.h"
#include "Function/Function_Builtin.h"
#include "Runner/Vellmark.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

namespace {

VEL_BUILTIN(F_SpriteDelete) {
    const int32_t sprite = GivenInt32(args, argc, 0);
    if (!Sprite_Exists(sprite)) {
        ValueSetReal(result, -1);
        return;
    }
    ValueSetReal(result, Sprite_Delete(sprite) ? 1 : 0);
}

// The first refusal of an assignment between kinds that cannot be copied, in the order they are tested.
const char* AssignRefusal(const CSprite& destination, const CSprite& source) {
    if (destination.kind == SPRITE_KIND_VECTOR)
        return "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite";
    if (source.kind == SPRITE_KIND_VECTOR)
        return "sprite_assign: not supported for vector sprites - source sprite is a vector sprite";
    if (destination.kind == SPRITE_KIND_SKELETON)
        return "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton "
               "sprite";
    if (source.kind == SPRITE_KIND_SKELETON)
        return "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite";
    return nullptr;
}

VEL_BUILTIN(F_SpriteAssign) {
    const int32_t destination = GivenInt32(args, argc, 0), source = GivenInt32(args, argc, 1);
    const CSprite* to = Sprite_Data(destination);
    const CSprite* from = Sprite_Data(source);
    if (!to || !from) {
        ReportScriptError("Cannot assign to or from non-existing sprite", false);
        return;
    }
    if (const char* refusal = AssignRefusal(*to, *from)) {
        ReportScriptError(refusal, false);
        return;
    }
    if (!Sprite_Assign(destination, source)) ReportScriptError("Error assigning a sprite.", false);
}

VEL_BUILTIN(F_BackgroundDelete) {
    const int32_t background = GivenInt32(args, argc, 0);
    if (!Background_Exists(background)) {
        ReportScriptError("Trying to delete non-existing background.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Background_Delete(background) ? 1 : 0);
}

VEL_BUILTIN(F_BackgroundDuplicate) {
    const int32_t background = GivenInt32(args, argc, 0);
    if (!Background_Exists(background)) {
        ReportScriptError("Trying to duplicate non-existing background.", false);
        ValueSetReal(result, -1);
        return;
    }
    ValueSetReal(result, Background_Duplicate(background));
}

VEL_BUILTIN(F_BackgroundAssign) {
    if (!Background_Assign(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1)))
        ReportScriptError("Error assigning a background.", false);
}

const BuiltinRow SpriteCopyBuiltins[] = {
    {"sprite_delete", F_SpriteDelete, 1, 1},
    {"sprite_assign", F_SpriteAssign, 2, 1},
};

const BuiltinRow BackgroundCopyBuiltins[] = {
    {"background_delete", F_BackgroundDelete, 1, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1, 1},
    {"background_assign", F_BackgroundAssign, 2, 1},
};

} // namespace

void Function_Resource_Sprite_AddCopies() {
    BuiltinRows_Add(SpriteCopyBuiltins);
}

void Function_Resource_Background_AddCopies() {
    BuiltinRows_Add(BackgroundCopyBuiltins);
}
