#pragma once
// Entering called code and leaving it: the caller's state kept in a frame and given back. Inline, as the
// fast loop's calls and returns take them without the checked path.
#include "Code/CCode.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Stack.h"
#include "Base/Profiler.h"
#include "Javascript/JS_Exception.h"
#include "Object/QQObjectBase.h"
#include "Script/Script_Main.h"

// The bytecode record of script `index` when it is prepared, else null (the checked path then calls it).
[[gnu::always_inline]] inline CCode* VM_PreparedScript(int32_t index) {
    CScript* script = Script_Data(index);
    CCode* record = script ? script->bytecode : nullptr;
    return record && record->code && record->code->prepared > 0 ? record : nullptr;
}

inline void VM_EnterCode(VMExecContext* context, CCode* record) {
    context->record = record;
    context->code = record->code;
    context->pc = 0;
}

// The running code's size, where its loop stops (0 before any code).
inline int32_t VM_CodeEnd(const VMExecContext* context) {
    return context->code ? context->code->size : 0;
}

// The running code's name, as errors give it.
inline const char* VM_RunningName(const VMExecContext* context) {
    const CCode* record = context->record;
    if (!record) return "";
    return record->name && *record->name ? record->name : (record->codeName ? record->codeName : "");
}

// What a call keeps of its caller beyond the context: where the caller goes on, and the stack's state at
// the call. The checked path takes it from the context; the fast loop, which holds it in registers
// between instructions, gives it directly.
struct VMCallSite {
    int32_t pc;         // the caller's next instruction
    int32_t top;        // items on the stack, the arguments the top argc
    int32_t argBase;    // the caller's argument 0 (item index)
    int32_t argCount;   // and its argument count
    int32_t stackFloor; // the caller's floor
    QQObjectBase* locals;
    const struct VMDecoded* resume; // the caller's decoded entry at pc, when the fast loop made the call
};
inline VMCallSite VM_CallSiteOf(const VMExecContext* context) {
    return {context->pc,
            int32_t(context->stack.size()),
            context->argBase,
            context->argCount,
            context->stackFloor,
            context->locals,
            nullptr};
}

// Enters the record's code with the argc values on top as its arguments: the caller's state goes into a
// new frame. The stack must have VM_CALL_HEADROOM bytes free. The callee's pc (at its start), arguments and
// floor (above its arguments) and the frame's bytes are the caller's to set: the fast loop holds them in
// registers.
[[gnu::always_inline]] inline void VM_PushCallFrame(VMExecContext* context, CCode* record, int32_t argc,
                                                    const VMCallSite& caller) {
    // Written in its place: a copy's wide reads of a frame just written field by field wait for the
    // writes to reach the cache.
    VMFrame& frame = context->frames.Push();
    frame.pc = caller.pc;
    frame.argBase = caller.argBase;
    frame.argCount = caller.argCount;
    frame.self = context->self;
    frame.other = context->other;
    frame.record = context->record;
    frame.code = context->code;
    frame.locals = caller.locals;
    frame.localsGiven = context->localsGiven;
    frame.itemBase = caller.top - argc;
    frame.stackFloor = caller.stackFloor;
    frame.profileDepth = Profile_OpenMarker(PROFILE_CODE, record->index);
    frame.resume = caller.resume;
    context->record = record;
    context->code = record->code;
    context->locals = nullptr; // made at the first use of a local
    context->localsGiven = 0;
    ++context->depth;
}

// Gives the caller's code, locals and depth back from the innermost frame and drops the frame, which stays
// readable until the next call; the items above its arguments' base must be gone already. Enough for called
// code that made no locals, kept self and other and set no exception handler; VM_LeaveFrame for any other.
// The caller's pc, arguments and floor and the frame's bytes are the caller's to set from it.
[[gnu::always_inline]] inline const VMFrame& VM_LeaveUntouchedFrame(VMExecContext* context) {
    const VMFrame& frame = context->frames.back();
    Profile_CloseMarker(frame.profileDepth);
    context->locals = frame.locals;
    context->localsGiven = frame.localsGiven;
    context->record = frame.record;
    context->code = frame.code;
    --context->depth;
    context->frames.pop_back();
    return frame;
}

// Gives the caller's state back from the innermost frame, as VM_LeaveUntouchedFrame, after what the called
// code may have changed: its locals are freed, self and other and its exception handlers go.
[[gnu::always_inline]] inline const VMFrame& VM_LeaveFrame(VMExecContext* context) {
    const VMFrame& frame = context->frames.back();
    if (!context->localsGiven && context->locals) QQObject_Free(context->locals);
    context->self = frame.self;
    context->other = frame.other;
    JS_DropFrameHandlers(context, context->depth);
    return VM_LeaveUntouchedFrame(context);
}
