/*
 * Keeps the current exception and the try blocks of running frames, and matches one to the other.
 * JS_Throw stores a value in JS_Exception and calls JS_FindHandler, which walks from
 * VM_CurrentContext outwards, dropping frames without a try block, until it can point a context's
 * pc at a catch or finally block. JS_PushHandler and JS_PopHandler keep the try blocks in Handlers
 * by context and call depth, and JS_DropHandlers removes those of abandoned frames. When the
 * search finds nothing, ReportUncaught passes the exception to RuntimeError and stops the
 * interpreter.
 */
#include "Javascript/JS_Exception.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include "Value/RuntimeError.h"
#include "Code/RuntimeRoutines.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

const char* const JS_ErrorKindNames[JS_ERROR_KIND_COUNT] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};
QQObjectBase* JS_ErrorPrototypes[JS_ERROR_KIND_COUNT] = {};
// Starts as undefined so that the first throw has a valid previous value to release.
JSExceptionState JS_Exception = {ScriptValue{{0}, 0, VALUE_UNDEFINED}};
int32_t JS_FramesWithHandlers = 0;

namespace {

// The try blocks of one call frame: the frame is its context and the context's call depth.
struct FrameHandlers {
    const VMExecContext* context;
    int32_t depth;
    // Owned list, innermost try block first. It becomes null once all are popped, while the entry
    // itself stays until JS_DropHandlers or JS_ResetExceptions removes it.
    JSHandlerRecord* newest;
};
std::vector<FrameHandlers> Handlers;

// The pointer leads into the vector, so it holds only until Handlers next grows or shrinks.
FrameHandlers* HandlersOf(const VMExecContext* context, int32_t depth) {
    for (FrameHandlers& frame : Handlers)
        if (frame.context == context && frame.depth == depth) return &frame;
    return nullptr;
}

void FreeList(JSHandlerRecord* record) {
    while (record) {
        JSHandlerRecord* next = record->next;
        delete record;
        record = next;
    }
}

void DefineText(QQObjectBase* object, const char* name, const char* text, uint32_t attributes) {
    ScriptValue value;
    ValueSetUndefined(&value);
    ValueMakeString(&value, text ? text : "");
    JS_DefineValue(object, name, &value, attributes);
    ValueFree(&value);
}

// The text an uncaught exception is reported with; a value that gives none still names its class.
void ExceptionText(char* text, size_t size) {
    ScriptValue converted;
    ValueSetUndefined(&converted);
    // Saved because the conversion below may run script code that throws and so changes the flag.
    const bool propagating = JS_Exception.unwinding;
    if (JS_ToString(&converted, &JS_Exception.current) == 0 && ValueKind(&converted) == VALUE_STRING) {
        snprintf(text, size, "%s", converted.str && converted.str->text ? converted.str->text : "");
    } else {
        const ScriptValue& value = JS_Exception.current;
        const char* className = ValueKind(&value) == VALUE_OBJECT && value.obj && value.obj->className
                                    ? value.obj->className
                                    : "Object";
        // An object of class "Error" whose conversion fails is shown as "[object Error]".
        snprintf(text, size, "[object %s]", className);
    }
    if (ValueKind(&converted) != VALUE_UNSET) ValueFree(&converted);
    // A conversion that threw on its own leaves the first exception the one reported.
    JS_Exception.unwinding = propagating;
}

// The "callstack" text an error object recorded when it was made, else "NO CALLSTACK".
void CallstackText(char* text, size_t size) {
    const ScriptValue& value = JS_Exception.current;
    // Written first, so that each way out below leaves a usable text.
    snprintf(text, size, "NO CALLSTACK");
    if (ValueKind(&value) != VALUE_OBJECT || !value.obj) return;
    const int32_t id = JS_PropertyId(value.obj, "callstack", false);
    const ScriptValue* cell = id < 0 ? nullptr : value.obj->FindSlotInMap(id);
    if (cell && ValueKind(cell) == VALUE_STRING)
        snprintf(text, size, "%s", cell->str && cell->str->text ? cell->str->text : "");
}

void ReportUncaught() {
    // Cleared before the texts are made: converting the exception may run script code, and natives
    // return at once while the flag is set.
    JS_Exception.unwinding = false;
    static char text[1024], callstack[1024];
    ExceptionText(text, sizeof text);
    CallstackText(callstack, sizeof callstack);
    RuntimeError("Unable to find a handler for exception %s\n%s\n", text, callstack);
    // When the report returns (a capture, a game switch, a watch) no code of the abandoned program goes on.
    VMStopAll();
}

} // namespace

void JS_NewErrorObject(ScriptValue* result, JSErrorKind kind, const char* message) {
    QQObjectBase* error = JS_NewObject(result);
    error->className = "Error";
    // Before Error_Setup has run there is no prototype for the kind, and the object keeps the one
    // it was created with.
    if (JS_ErrorPrototypes[kind]) error->prototype = JS_ErrorPrototypes[kind];
    DefineText(error, "message", message, 0);
    DefineText(error, "name", JS_ErrorKindNames[kind], 0);
    // Recorded when the object is made, not when it is thrown, so a later rethrow still shows the
    // place of creation.
    DefineText(error, "callstack", CallStack_TopName(), 0);
    JS_SetConstructorHolder(error, result, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
}

void JS_Throw(const ScriptValue* value) {
    // The old value is released only after the copy, since the value thrown may be the current
    // exception itself or something it keeps alive.
    ScriptValue previous = JS_Exception.current;
    ValueCopy(&JS_Exception.current, value);
    // The owner flag copied from the source is cleared so that the claim that follows is made for
    // the stored value.
    JS_Exception.current.flags &= ~VALUE_FLAG_ARRAY_OWNER;
    ValueClaimArray(&JS_Exception.current);
    ValueRelease(&previous);
    // Stays set through a finally block, which is how JS_FinishFinally knows to throw the
    // exception on.
    JS_Exception.pending = true;
    JS_FindHandler();
}

void JS_ThrowError(JSErrorKind kind, const char* message) {
    ScriptValue error;
    JS_NewErrorObject(&error, kind, message);
    JS_Throw(&error);
}

void JS_ThrowTypeError(const char* message) {
    JS_ThrowError(JS_ERROR_TYPE, message);
}
void JS_ThrowSyntaxError(const char* message) {
    JS_ThrowError(JS_ERROR_SYNTAX, message);
}
void JS_ThrowRangeError(const char* message) {
    JS_ThrowError(JS_ERROR_RANGE, message);
}
void JS_ThrowReferenceError(const char* message) {
    JS_ThrowError(JS_ERROR_REFERENCE, message);
}

void JS_FindHandler() {
    for (VMExecContext* context = VM_CurrentContext; context; context = context->previous) {
        // Frames without a try block of their own are abandoned.
        while (context->depth > 0 && !context->frames.empty() && !JS_CurrentHandler(context)) {
            // Must come before the pop, while context->depth still names this frame; an entry left
            // behind would be taken for a try block of a later call at the same depth.
            JS_DropHandlers(context, context->depth);
            VM_PopFrame(context);
        }
        // Set for contexts passed over as well, so that the code running in them is abandoned too.
        JS_Exception.unwinding = true;
        JS_Exception.handlerStackPosition = int32_t(context->stack.size());
        const JSHandlerRecord* handler = JS_CurrentHandler(context);
        // The loop above does not pop at depth 0, so a context can still be without a try block
        // here; the search then moves to the one before it.
        if (!handler) continue;
        // The catch block wins when there are both: targets 40 and 70 resume at 40, while -1 and
        // 70 resume at 70. The record stays on its list; taking it off is left to JS_PopHandler.
        const int32_t target = handler->catchTarget != -1 ? handler->catchTarget : handler->finallyTarget;
        if (target == -1) continue;
        JS_Exception.handlerStackPosition = handler->stackPosition;
        context->pc = target;
        JS_Exception.handlerContext = context;
        return;
    }
    ReportUncaught();
}

void JS_PushHandler(VMExecContext* context, int32_t catchTarget, int32_t finallyTarget,
                    int32_t hookCallItems) {
    if (!context) return;
    FrameHandlers* frame = HandlersOf(context, context->depth);
    if (!frame) {
        Handlers.push_back({context, context->depth, nullptr});
        // Taken from the vector again after the insertion, which may have moved the entries.
        frame = &Handlers.back();
        JS_FramesWithHandlers = int32_t(Handlers.size());
    }
    // With 12 items on the stack and 3 belonging to the hook call the position is 9, but never
    // below the context's floor: a floor of 10 gives 10.
    const int32_t position = std::max(context->stackFloor, int32_t(context->stack.size()) - hookCallItems);
    frame->newest = new JSHandlerRecord{frame->newest, catchTarget, finallyTarget, position};
}

void JS_PopHandler(VMExecContext* context) {
    if (!context) return;
    FrameHandlers* frame = HandlersOf(context, context->depth);
    if (!frame || !frame->newest) return;
    JSHandlerRecord* newest = frame->newest;
    // The enclosing try block becomes the current one. A frame left without any keeps its entry,
    // so JS_FramesWithHandlers does not fall here.
    frame->newest = newest->next;
    delete newest;
}

JSHandlerRecord* JS_CurrentHandler(const VMExecContext* context) {
    const FrameHandlers* frame = context ? HandlersOf(context, context->depth) : nullptr;
    return frame ? frame->newest : nullptr;
}

void JS_DropHandlers(const VMExecContext* context, int32_t fromDepth) {
    auto gone = [&](const FrameHandlers& frame) {
        return frame.context == context && frame.depth >= fromDepth;
    };
    // Entries do not free their records themselves, so the lists go first and the entries after. A
    // depth of 2 drops the frames at 2 and deeper and keeps the one at 1.
    for (FrameHandlers& frame : Handlers)
        if (gone(frame)) FreeList(frame.newest);
    Handlers.erase(std::remove_if(Handlers.begin(), Handlers.end(), gone), Handlers.end());
    // Has to follow the vector's size, because JS_DropFrameHandlers skips the call altogether when
    // it is 0.
    JS_FramesWithHandlers = int32_t(Handlers.size());
}

void JS_FinishCatch() {
    // The caught value stays in JS_Exception.current until the next throw or reset.
    JS_Exception.pending = false;
    JS_Exception.handlerContext = nullptr;
}

void JS_FinishFinally(ScriptValue* result) {
    // A finally block reached without an exception ends here and leaves the result untouched.
    if (!JS_Exception.pending) return;
    // The try block this finally belongs to must be off the list by now, or the search would
    // choose it again.
    JS_FindHandler();
    // A counted copy: the interpreter releases what it is given.
    ValueCopy(result, &JS_Exception.current);
}

void JS_ResetExceptions() {
    ValueFree(&JS_Exception.current);
    JS_Exception.pending = false;
    JS_Exception.unwinding = false;
    JS_Exception.handlerContext = nullptr;
    JS_Exception.handlerStackPosition = 0;
    // Clearing the vector alone would leak the records, so each list is freed first.
    for (FrameHandlers& frame : Handlers)
        FreeList(frame.newest);
    Handlers.clear();
    JS_FramesWithHandlers = 0;
}
