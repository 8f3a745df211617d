// The skeleton built-ins: the calling instance's skeleton animation, skin, attachments, bones and bounds,
// and the drawing and list built-ins of skeleton sprites.
#include "Function/Function_Graphics.h"

#include "Animation/SkeletonAnimation_Class.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Object/Instance.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Data_Structures.h"

#include <string>
#include <vector>

namespace {

// A non-null return proves self was non-null too, so callers that have tested the skeleton go on
// to write self->imageIndex with no second check. An instance can also yield null here, which is
// why each caller tests the result before using it.
CSkeletonInstance* SkeletonOf(CInstance* self) {
    return self ? self->GetSkeleton() : nullptr;
}

// A name argument: its text when it is a string, none otherwise.
const char* NameOrNone(ScriptValue* args, int32_t argc, int32_t index) {
    // The bounds test has to come first: the || stops there for an omitted argument, so
    // args[index] is never read past argc. An argument of another kind, such as the number 3, also
    // gives nullptr, which the drawing built-ins pass on in place of a name.
    if (index >= argc || ValueKind(&args[index]) != VALUE_STRING) return nullptr;
    return GivenString(args, argc, index);
}

// Taking a std::string lets callers choose between a name from the skeleton and a literal "" in
// one expression. The source must not be a null pointer, because std::string cannot be built from
// one.
void ResultText(ScriptValue* result, const std::string& text) {
    ValueMakeString(result, text.c_str());
}

// The skeleton data of a skeleton sprite; null for any other index.
CSkeletonSprite* SkeletonSpriteOf(int32_t index) {
    // The kind is tested before the skeleton member is touched, so a bitmap or vector sprite gives
    // null just like a missing index. The pointer stays owned by the sprite, so callers must not
    // delete it.
    CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->kind == SPRITE_KIND_SKELETON ? sprite->skeleton.get() : nullptr;
}

// ---- animation and skin ----

VEL_BUILTIN(F_SkeletonAnimationSet) {
    // Returns 1 or 0, where the _ext variant returns 1 or -1, so scripts cannot test both in the
    // same way. The image index goes back to 0 so that the new animation starts at its beginning.
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? 1 : 0);
    if (!skeleton) return;
    skeleton->SetTrack0Animation(GivenString(args, argc, 0));
    self->imageIndex = 0;
}

VEL_BUILTIN(F_SkeletonAnimationSetExt) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? 1 : -1);
    if (!skeleton) return;
    const int32_t track = GivenInt32(args, argc, 1);
    skeleton->SetAnimation(GivenString(args, argc, 0), track);
    // Only track 0 rewinds the image index. Setting an animation on track 1, for example, leaves
    // imageIndex as it was, so whatever runs on track 0 is not thrown back to the start.
    if (track == 0) self->imageIndex = 0;
}

VEL_BUILTIN(F_SkeletonAnimationGet) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // One function serves two script names. With exactly one argument that argument is the track;
    // with any other count track 0 is used, so calling it with no arguments asks for the same
    // track that skeleton_animation_set writes.
    const int32_t track = argc == 1 ? GivenInt32(args, argc, 0) : 0;
    ResultText(result, skeleton ? skeleton->GetTrackAnimationName(track) : "");
}

VEL_BUILTIN(F_SkeletonAnimationMix) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? 1 : -1);
    // The result is already 1 at this point: it reports that a skeleton was there, not what SetMix
    // made of the two names.
    if (skeleton)
        skeleton->SetMix(GivenString(args, argc, 0), GivenString(args, argc, 1), GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_SkeletonAnimationGetDuration) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // Without a skeleton the name argument is not even read and the result is 0, a number the
    // script can still calculate with.
    ValueSetReal(result, skeleton ? skeleton->GetAnimationDuration(GivenString(args, argc, 0)) : 0);
}

VEL_BUILTIN(F_SkeletonAnimationGetFrames) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? skeleton->GetAnimationFrames(GivenString(args, argc, 0)) : 0);
}

VEL_BUILTIN(F_SkeletonAnimationClear) {
    // The track number is converted only when there is a skeleton. Nothing is written to result
    // here, so the script gets whatever the caller of the built-in put there beforehand.
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->ClearTrack(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_SkeletonAnimationGetFrame) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // Frame 0 is a real position, so the missing skeleton is shown as -1 instead of 0.
    ValueSetReal(result, skeleton ? skeleton->GetFrame(GivenInt32(args, argc, 0)) : -1);
}

VEL_BUILTIN(F_SkeletonAnimationSetFrame) {
    // The track is read as a whole number but the frame as a float, so a position between two
    // frames, such as 2.5, reaches SetFrame with its fraction.
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        skeleton->SetFrame(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_SkeletonSkinSet) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? 1 : -1);
    if (skeleton) skeleton->SetSkin(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_SkeletonSkinGet) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ResultText(result, skeleton ? skeleton->GetSkinName() : "");
}

// ---- attachments ----

VEL_BUILTIN(F_SkeletonAttachmentGet) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ResultText(result, skeleton ? skeleton->GetSlotAttachmentName(GivenString(args, argc, 0)) : "");
}

VEL_BUILTIN(F_SkeletonAttachmentSet) {
    // The failure value is stored first so that the early return below needs no code of its own.
    // It is replaced by 1 at the end, after whichever of the three branches ran.
    ValueSetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // The slot name is copied into a string of its own because it is used in up to three calls
    // below, after other arguments have been converted.
    const std::string slot = GivenString(args, argc, 0);
    // The second argument selects the mode: a string names an attachment directly, while anything
    // else is taken as a sprite index. The argc test guards the read of args[1].
    if (argc > 1 && ValueKind(&args[1]) == VALUE_STRING) {
        skeleton->SetAttachment(slot.c_str(), GivenString(args, argc, 1), false);
    } else {
        const int32_t index = GivenInt32(args, argc, 1);
        CSprite* sprite = Sprite_Data(index);
        if (!sprite) {
            // An index that names no sprite passes a null attachment name for the slot. This is a
            // valid request and still ends with the result 1.
            skeleton->SetAttachment(slot.c_str(), nullptr, false);
        } else {
            const std::string name = sprite->name ? sprite->name : "";
            // The attachment takes the sprite's own name and is built only if the slot does not
            // already have one so named. For sprite 5 called "sword" and slot "hand", a failed
            // look-up creates "sword" from frame 0 around the sprite's origin, and the call after
            // it then selects it. The creation must come first, since the selection goes by name.
            if (!skeleton->FindAttachment(slot.c_str(), name.c_str()))
                skeleton->SetAttachmentFromSprite(name.c_str(), index, 0, float(sprite->originX),
                                                  float(sprite->originY), 1.0f, 1.0f, 0.0f);
            skeleton->SetAttachment(slot.c_str(), name.c_str(), false);
        }
    }
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SkeletonAttachmentCreate) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    const int32_t sprite = GivenInt32(args, argc, 1), frame = GivenInt32(args, argc, 2);
    // The order of the && chain matters: the skeleton is tested before it is used, and a missing
    // sprite or a negative frame ends the chain before anything is created. A frame of -1
    // therefore gives -1 without reaching SetAttachmentFromSprite.
    const bool made = skeleton && Sprite_Data(sprite) && frame >= 0 &&
                      skeleton->SetAttachmentFromSprite(GivenString(args, argc, 0), sprite, frame,
                                                        GivenFloat(args, argc, 3), GivenFloat(args, argc, 4),
                                                        GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                                                        GivenFloat(args, argc, 7));
    ValueSetReal(result, made ? 1 : -1);
}

VEL_BUILTIN(F_SkeletonCollisionDrawSet) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? 1 : -1);
    // This only stores a flag on the skeleton instance; nothing is drawn by this call.
    if (skeleton) skeleton->drawCollision = GivenBool(args, argc, 0);
}

// ---- bones ----

template <bool (CSkeletonInstance::*Operation)(const char*, int32_t)> VEL_BUILTIN(F_SkeletonBoneWrite) {
    // The member function is a template argument, so every instantiation is a plain function that
    // fits a table row, and setting data and setting state share this body. The result has three
    // values: -1 without a skeleton, otherwise the true or false that the operation returned.
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) {
        ValueSetReal(result, -1);
        return;
    }
    ResultBool(result, (skeleton->*Operation)(GivenString(args, argc, 0), GivenInt32(args, argc, 1)));
}

template <bool (CSkeletonInstance::*Operation)(const char*, int32_t) const> VEL_BUILTIN(F_SkeletonBoneRead) {
    // The same steps as the writing template. It exists separately because a pointer to a const
    // member function does not convert to a pointer to a non-const one, so a single parameter type
    // could not accept both sorts.
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) {
        ValueSetReal(result, -1);
        return;
    }
    ResultBool(result, (skeleton->*Operation)(GivenString(args, argc, 0), GivenInt32(args, argc, 1)));
}

// ---- bounds ----

VEL_BUILTIN(F_SkeletonGetMinMax) {
    // The zeros are the answer when there is no skeleton or GetMinMax returns false. The four
    // floats below have no value until GetMinMax succeeds, so they may be read only inside the if.
    double values[4] = {0, 0, 0, 0};
    float minX, minY, maxX, maxY;
    if (CSkeletonInstance* skeleton = SkeletonOf(self);
        skeleton && skeleton->GetMinMax(minX, minY, maxX, maxY)) {
        values[0] = minX, values[1] = minY, values[2] = maxX, values[3] = maxY;
    }
    // The script gets four entries in either case, in the order minX, minY, maxX, maxY, and can
    // index them without checking the length.
    ResultArrayOfReals(result, values, 4);
}

VEL_BUILTIN(F_SkeletonGetNumBounds) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ValueSetReal(result, skeleton ? skeleton->GetNumBounds() : 0);
}

VEL_BUILTIN(F_SkeletonGetBounds) {
    CSkeletonInstance* skeleton = SkeletonOf(self);
    std::string name;
    int32_t count = 0;
    std::vector<float> points;
    // If this fails, whatever was left in count, name or points is ignored: the lines below test
    // found before using them for the result's count, name and length.
    const bool found = skeleton && skeleton->GetBounds(GivenInt32(args, argc, 0), name, count, points);
    const double numbers[1] = {found ? double(count) : 0.0};
    // Entry 0 is the count, entry 1 is kept free for the name, and the coordinates start at entry
    // 2. With eight floats in points the array has 2 + 8 = 10 entries, and points[0] lands in
    // values[2].
    std::vector<double> values(size_t(2) + points.size());
    values[0] = numbers[0];
    for (size_t i = 0; i < points.size(); ++i)
        values[i + 2] = points[i];
    // This array can only be filled with numbers, so entry 1 goes in as 0 and is replaced by text
    // afterwards. When nothing was found the length is 2, which leaves a count of 0 and an empty
    // name.
    ResultArrayOfReals(result, values.data(), found ? int32_t(values.size()) : 2);
    ScriptValue text;
    ValueSetUndefined(&text);
    ValueMakeString(&text, found ? name.c_str() : "");
    // This must follow ResultArrayOfReals, which makes the array being written to. The temporary
    // value is released only after this call has read it.
    ArraySetValue(result, &text, 1);
    ValueFree(&text);
}

// ---- skeleton sprites ----

VEL_BUILTIN(F_DrawSkeleton) {
    // The result is -1 whether or not something was drawn, so a script cannot use it to detect a
    // missing sprite. The other drawing built-ins of skeleton sprites do the same.
    ValueSetReal(result, -1);
    if (CSkeletonSprite* sprite = SkeletonSpriteOf(GivenInt32(args, argc, 0)))
        sprite->DrawWithAnimation(NameOrNone(args, argc, 1), NameOrNone(args, argc, 2),
                                  GivenInt32(args, argc, 3), GivenFloat(args, argc, 4),
                                  GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                                  GivenFloat(args, argc, 7), GivenFloat(args, argc, 8),
                                  GivenUInt32(args, argc, 9), GivenFloat(args, argc, 10), nullptr);
}

VEL_BUILTIN(F_DrawSkeletonTime) {
    ValueSetReal(result, -1);
    // Differs from F_DrawSkeleton in argument 3, which is read here as a fractional time instead
    // of a whole frame number. The other arguments keep their positions.
    if (CSkeletonSprite* sprite = SkeletonSpriteOf(GivenInt32(args, argc, 0)))
        sprite->DrawAtTime(NameOrNone(args, argc, 1), NameOrNone(args, argc, 2), GivenFloat(args, argc, 3),
                           GivenFloat(args, argc, 4), GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                           GivenFloat(args, argc, 7), GivenFloat(args, argc, 8), GivenUInt32(args, argc, 9),
                           GivenFloat(args, argc, 10));
}

VEL_BUILTIN(F_DrawSkeletonCollision) {
    ValueSetReal(result, -1);
    if (CSkeletonSprite* sprite = SkeletonSpriteOf(GivenInt32(args, argc, 0)))
        sprite->DrawCollision(NameOrNone(args, argc, 1), GivenInt32(args, argc, 2), GivenFloat(args, argc, 3),
                              GivenFloat(args, argc, 4), GivenFloat(args, argc, 5), GivenFloat(args, argc, 6),
                              GivenFloat(args, argc, 7), GivenUInt32(args, argc, 8));
}

VEL_BUILTIN(F_DrawSkeletonInstance) {
    ValueSetReal(result, -1);
    const int32_t id = GivenInt32(args, argc, 0);
    // The skeleton comes from the instance named by argument 0, not from the calling one, so self
    // is not used in this function.
    CInstance* instance = InstanceById(id);
    if (!instance) {
        DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* skeleton = instance->GetSkeleton();
    if (!skeleton) {
        DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n",
                             id);
        return;
    }
    // The drawing needs both halves: the instance's animation state and the data of the sprite it
    // currently shows. If that sprite is not a skeleton sprite, the call ends without a message,
    // unlike the two cases above.
    CSkeletonSprite* sprite = SkeletonSpriteOf(instance->spriteIndex);
    if (!sprite) return;
    sprite->DrawInstance(*skeleton, NameOrNone(args, argc, 1), NameOrNone(args, argc, 2),
                         static_cast<int32_t>(GivenFloat(args, argc, 3)), GivenFloat(args, argc, 4),
                         GivenFloat(args, argc, 5), GivenFloat(args, argc, 6), GivenFloat(args, argc, 7),
                         GivenFloat(args, argc, 8), GivenUInt32(args, argc, 9), GivenFloat(args, argc, 10));
}

// The list built-ins: a sprite that is no skeleton, then a list that does not exist, are reported.
template <void (CSkeletonSprite::*Operation)(int32_t) const>
void SkeletonList(ScriptValue* result, int32_t argc, ScriptValue* args, const char* notSkeleton) {
    // The result stays -1 after a successful call as well; the operation receives only the list's
    // number and has no access to result. The sprite is checked before the list, so when both are
    // wrong only the sprite is reported.
    ValueSetReal(result, -1);
    CSkeletonSprite* sprite = SkeletonSpriteOf(GivenInt32(args, argc, 0));
    if (!sprite) {
        ReportScriptError(notSkeleton, false);
        return;
    }
    const int32_t list = GivenInt32(args, argc, 1);
    if (!DS_GetList(list)) return; // reported by the look-up
    (sprite->*Operation)(list);
}

VEL_BUILTIN(F_SkeletonAnimationList) {
    // The operation is fixed at compile time by the template argument, and only the message is
    // passed at run time. A further list built-in needs just a wrapper like this one and a row in
    // the table.
    SkeletonList<&CSkeletonSprite::AnimationList>(result, argc, args,
                                                  "skeleton_animation_list: Sprite is not a Skeleton");
}

VEL_BUILTIN(F_SkeletonSkinList) {
    SkeletonList<&CSkeletonSprite::SkinList>(result, argc, args,
                                             "skeleton_skin_list: Sprite is not a Skeleton");
}

VEL_BUILTIN(F_SkeletonSlotData) {
    SkeletonList<&CSkeletonSprite::SlotData>(result, argc, args,
                                             "skeleton_slot_map: Sprite is not a Skeleton");
}

// Connects script names to the functions above. The bone rows name a template instantiation each,
// and both skeleton_animation_get rows point to one function that tells them apart by the number
// of arguments.
const BuiltinRow SkeletonBuiltins[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0, 1},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3, 1},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, 1},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, 1},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2, 1},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2, 1},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2, 1},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2, 1},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 1, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneRead<&CSkeletonInstance::BoneDataGet>, 2, 1},
    {"skeleton_bone_data_set", F_SkeletonBoneWrite<&CSkeletonInstance::BoneDataSet>, 2, 1},
    {"skeleton_bone_state_get", F_SkeletonBoneRead<&CSkeletonInstance::BoneStateGet>, 2, 1},
    {"skeleton_bone_state_set", F_SkeletonBoneWrite<&CSkeletonInstance::BoneStateSet>, 2, 1},
    {"draw_skeleton", F_DrawSkeleton, 11, 1},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11, 1},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 4, 1},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9, 1},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2, 1},
    {"skeleton_skin_list", F_SkeletonSkinList, 2, 1},
    {"skeleton_slot_data", F_SkeletonSlotData, 2, 1},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, 1},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, 1},
    {"skeleton_get_minmax", F_SkeletonGetMinMax, 0, 1},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, 1},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1, 1},
};

} // namespace

// The one function here that is visible to other source files, as the rest sits in the unnamed
// namespace. The script names in the table are registered by this call.
void Function_Graphics_AddSkeletons() {
    BuiltinRows_Add(SkeletonBuiltins);
}
