#pragma once
// Entering called code and leaving it: the caller's state kept in a frame and given back. Inline, as the
// fast loop's calls and returns take them without the checked path.
#include "Code/CCode.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Stack.h"
#include "Debug/Profiler.h"
#include "Javascript/JS_Exception.h"
#include "Object/QQObjectBase.h"
#include "Script/Script_Main.h"

// The bytecode record of script `index` when it is prepared, else null (the checked path then calls it).
inline CCode* VM_PreparedScript(int32_t index) {
    CScript* script = Script_Data(index);
    CCode* record = script ? script->bytecode : nullptr;
    return record && record->code && record->code->prepared > 0 ? record : nullptr;
}

inline void VM_EnterCode(VMExecContext* context, CCode* record) {
    context->record = record;
    context->code = record->code;
    context->codeBytes = record->code->code;
    context->codeEnd = record->code->size;
    context->pc = 0;
}

// The running code's name, as errors give it.
inline const char* VM_RunningName(const VMExecContext* context) {
    const CCode* record = context->record;
    if (!record) return "";
    return record->name && *record->name ? record->name : (record->codeName ? record->codeName : "");
}

// Enters the record's code with the argc values on top as its arguments: the caller's state goes into a
// new frame. The stack must have VM_CALL_HEADROOM bytes free.
[[gnu::always_inline]] inline void VM_PushCallFrame(VMExecContext* context, CCode* record, int32_t argc) {
    // Written in its place: a copy's wide reads of a frame just written field by field wait for the
    // writes to reach the cache.
    VMFrame& frame = context->frames.Push();
    frame.pc = context->pc;
    frame.callScratch = context->callScratch;
    frame.argBase = context->argBase;
    frame.argCount = context->argCount;
    frame.self = context->self;
    frame.other = context->other;
    frame.record = context->record;
    frame.code = context->code;
    frame.locals = context->locals;
    frame.localsGiven = context->localsGiven;
    frame.itemBase = int32_t(context->stack.size()) - argc;
    frame.argc = argc;
    frame.stackFloor = context->stackFloor;
    frame.profileDepth = Profile_OpenMarker(PROFILE_CODE, record->index);
    frame.resume = nullptr;
    context->stackBytes += VM_FRAME_BYTES;
    context->argBase = int32_t(context->stack.size()) - 1;
    context->argCount = argc;
    VM_ArgumentCount = argc;
    context->stackFloor = int32_t(context->stack.size());
    VM_EnterCode(context, record);
    context->callScratch = 0;
    context->locals = nullptr; // made at the first use of a local
    context->localsGiven = 0;
    ++context->depth;
}

// Gives the caller's state back from the innermost frame and drops the frame; the items above its
// arguments' base must be gone already.
[[gnu::always_inline]] inline void VM_LeaveFrame(VMExecContext* context) {
    const VMFrame& frame = context->frames.back();
    Profile_CloseMarker(frame.profileDepth);
    if (!context->localsGiven && context->locals) QQObject_Free(context->locals);
    context->locals = frame.locals;
    context->localsGiven = frame.localsGiven;
    context->self = frame.self;
    context->other = frame.other;
    context->pc = frame.pc;
    context->callScratch = frame.callScratch;
    context->argBase = frame.argBase;
    context->argCount = frame.argCount;
    VM_ArgumentCount = frame.argCount;
    context->record = frame.record;
    context->code = frame.code;
    context->codeBytes = frame.code->code;
    context->codeEnd = frame.code->size;
    context->stackFloor = frame.stackFloor;
    context->stackBytes -= VM_FRAME_BYTES;
    JS_DropFrameHandlers(context, context->depth);
    --context->depth;
    context->frames.pop_back();
}
