/*
 * Writes an instance into a saved game and reads it back. The record has no field names or tags:
 * Save and Load go through the same fields in the same order, so a field added, removed or moved
 * in one must be changed alike in the other. After the fixed fields come the variable slots, led
 * by their count, which Load compares with the slots the instance has now. Load checks the
 * reader's state after the fixed fields and again while it reads the slots.
 */
#include "Object/Instance.h"

#include "Value/Code_ValueStream.h"
#include "Value/ScriptValue.h"
#include "Base/Console.h"

namespace {

// Items 1 to 64 of the record take 4 bytes each.
constexpr int32_t FixedItemBytes = 4;

// A flag takes a whole word, which keeps it the same size as the other fixed items.
void WriteFlag(IBuffer* buffer, bool flag) {
    Buffer_WriteS32(buffer, flag ? 1 : 0);
}

} // namespace

void CInstance::Save(IBuffer* buffer, bool inRunningRoom) {
    // Load takes the four sides as they were written, so a stale box has to be brought up to date
    // before saving.
    if (bboxDirty) Compute_BoundingBox(inRunningRoom);
    Buffer_WriteS32(buffer, id);
    WriteFlag(buffer, deactivated);
    Buffer_WriteS32(buffer, objectIndex);
    Buffer_WriteS32(buffer, spriteIndex);
    for (float value : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha})
        Buffer_WriteF32(buffer, value);
    Buffer_WriteU32(buffer, imageBlend);
    Buffer_WriteS32(buffer, maskIndex);
    Buffer_WriteF32(buffer, depth);
    WriteFlag(buffer, precise);
    for (float value : {x, y, xStart, yStart, xPrevious, yPrevious, direction, speed, friction,
                        gravityDirection, gravity, hSpeed, vSpeed})
        Buffer_WriteF32(buffer, value);
    // The order is left, right, top, bottom, and Load expects the same.
    for (int32_t value : {bboxLeft, bboxRight, bboxTop, bboxBottom})
        Buffer_WriteS32(buffer, value);
    for (bool flag : {visible, solid, persistent})
        WriteFlag(buffer, flag);
    for (int32_t value : alarm)
        Buffer_WriteS32(buffer, value);
    WriteFlag(buffer, marked);
    Buffer_WriteS32(buffer, pathIndex);
    for (float value : {pathPosition, pathPositionPrevious, pathSpeed, pathScale, pathOrientation})
        Buffer_WriteF32(buffer, value);
    Buffer_WriteS32(buffer, pathEndAction);
    Buffer_WriteF32(buffer, pathOriginX);
    Buffer_WriteF32(buffer, pathOriginY);
    Buffer_WriteS32(buffer, timelineIndex);
    for (float value : {timelinePrevious, timelinePosition, timelineSpeed})
        Buffer_WriteF32(buffer, value);
    for (bool flag : {timelineRunning, timelineLoop, wasOutside})
        WriteFlag(buffer, flag);
    Buffer_WriteS32(buffer, layer);
    // An instance without slots writes no count word, and Load makes the same test on its own
    // slotCount before it looks for one.
    if (slotCount == 0) return;
    Buffer_WriteS32(buffer, slotCount);
    for (int32_t slot = 0; slot < slotCount; ++slot)
        ValueSaveToBuffer(SlotCell(slot), buffer);
}

// Fills the fields directly instead of through the motion setters, which would derive speeds and
// directions from half-read values. When it returns false, the fields may already have been partly
// overwritten.
bool CInstance::Load(SavedItemReader& in) {
    id = in.S32();
    deactivated = in.Bool();
    SetObjectIndex(in.S32(), false);
    spriteIndex = in.S32();
    for (float* value : {&imageIndex, &imageSpeed, &imageXScale, &imageYScale, &imageAngle, &imageAlpha})
        *value = in.F32();
    imageBlend = in.U32();
    maskIndex = in.S32();
    depth = in.F32();
    precise = in.Bool();
    for (float* value : {&x, &y, &xStart, &yStart, &xPrevious, &yPrevious, &direction, &speed, &friction,
                         &gravityDirection, &gravity, &hSpeed, &vSpeed})
        *value = in.F32();
    for (int32_t* value : {&bboxLeft, &bboxRight, &bboxTop, &bboxBottom})
        *value = in.S32();
    for (bool* flag : {&visible, &solid, &persistent})
        *flag = in.Bool();
    for (int32_t& value : alarm)
        value = in.S32();
    marked = in.Bool();
    pathIndex = in.S32();
    for (float* value : {&pathPosition, &pathPositionPrevious, &pathSpeed, &pathScale, &pathOrientation})
        *value = in.F32();
    pathEndAction = in.S32();
    pathOriginX = in.F32();
    pathOriginY = in.F32();
    timelineIndex = in.S32();
    for (float* value : {&timelinePrevious, &timelinePosition, &timelineSpeed})
        *value = in.F32();
    for (bool* flag : {&timelineRunning, &timelineLoop, &wasOutside})
        *flag = in.Bool();
    layer = in.S32();
    if (slotCount == 0 || !in.Ok()) return in.Ok();
    // Each value takes at least its kind word.
    int32_t count = 0;
    if (!in.Count(count, FixedItemBytes)) return false;
    // A mismatch only warns. With 5 values saved and 3 slots here, three are loaded and two read
    // past; with 2 saved and 3 slots, the third slot keeps its present value.
    if (count != slotCount)
        DebugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t slot = 0; slot < count && in.Ok(); ++slot) {
        if (slot < slotCount) {
            ScriptValue* cell = SlotCell(slot);
            // The old value is released before the cell is filled, or whatever it holds would be
            // lost.
            ValueFree(cell);
            in.Value(cell);
        } else {
            // Values of slots this game does not have are read past.
            ScriptValue extra;
            // The value has to be read even though it is dropped, or the reader would stop inside
            // this record and the next read would start at the wrong place.
            in.Value(&extra);
            ValueFree(&extra);
        }
    }
    return in.Ok();
}
