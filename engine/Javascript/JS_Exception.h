#pragma once
// Exceptions of the script-object runtime. Native code never unwinds its own stack: a throw records the
// value, looks for the nearest try block of the running interpreter contexts, and returns; natives then see
// status 2 (JS_STATUS_THROWN) or JS_ExceptionUnwinding() and return in turn. An exception that no try block
// takes is reported through the run-time error path.

#include <cstdint>
#include "Value/ScriptValue.h"

class QQObjectBase;
struct VMExecContext;

// Status of a conversion or call during which an exception was thrown: the caller returns at once.
constexpr int32_t JS_STATUS_THROWN = 2;

// The error kinds, in the order the library installs their constructors.
enum JSErrorKind : int32_t {
    JS_ERROR_PLAIN,
    JS_ERROR_EVAL,
    JS_ERROR_RANGE,
    JS_ERROR_REFERENCE,
    JS_ERROR_SYNTAX,
    JS_ERROR_TYPE,
    JS_ERROR_URI,
    JS_ERROR_KIND_COUNT,
};
// "Error", "EvalError", ... by kind.
extern const char* const JS_ErrorKindNames[JS_ERROR_KIND_COUNT];
// The prototype of each kind's error objects; set by the library set-up of the Error kinds (null before).
extern QQObjectBase* JS_ErrorPrototypes[JS_ERROR_KIND_COUNT];

// One try block of a call frame: where its catch and finally blocks begin (-1 for none).
struct JSHandlerRecord {
    JSHandlerRecord* next; // the enclosing try block of the same frame
    int32_t catchTarget;
    int32_t finallyTarget;
    int32_t stackPosition; // items on the context's value stack when the try block began
};

struct JSExceptionState {
    ScriptValue current{};           // the value most recently thrown; owned
    bool pending = false;            // set by a throw, cleared when a catch block finishes
    bool unwinding = false;          // the interpreter abandons code up to the handler found
    VMExecContext* handlerContext{}; // the context whose code holds the handler found
    int32_t handlerStackPosition{};  // where that context's value stack resumes (items)
};
extern JSExceptionState JS_Exception;

// result := a new error object of the kind: class "Error", the kind's prototype, own "message", "name"
// and "callstack" (flags 0), and slot 0 an object whose "constructor" is the error itself.
void JS_NewErrorObject(ScriptValue* result, JSErrorKind kind, const char* message);

// Throws a copy of the value: records it as the current exception and searches for a handler.
void JS_Throw(const ScriptValue* value);
// Make an error object of the kind with the text as its message (used as it is) and throw it.
void JS_ThrowError(JSErrorKind kind, const char* message);
void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// The handler search of a throw; an exception nobody catches is reported through the run-time error path.
void JS_FindHandler();
// Whether an exception is propagating (natives return at once while it is).
inline bool JS_ExceptionUnwinding() {
    return JS_Exception.unwinding;
}
// 2 while an exception is propagating, else 0: the status of a call that has returned.
inline int32_t JS_CallStatus() {
    return JS_Exception.unwinding ? JS_STATUS_THROWN : 0;
}

// Try blocks of the call frame a context runs (by its call depth); the list is newest first. The try block's
// stack position leaves out the items of the hook call that makes it (still on the stack while it runs).
void JS_PushHandler(VMExecContext* context, int32_t catchTarget, int32_t finallyTarget,
                    int32_t hookCallItems = 0);
void JS_PopHandler(VMExecContext* context);
JSHandlerRecord* JS_CurrentHandler(const VMExecContext* context);
// Frees the try blocks of a context's frames at or above the depth (a frame returning, a context ending).
void JS_DropHandlers(const VMExecContext* context, int32_t fromDepth);
// Frames that hold try blocks; while there are none a returning frame has nothing to drop.
extern int32_t JS_FramesWithHandlers;
inline void JS_DropFrameHandlers(const VMExecContext* context, int32_t fromDepth) {
    if (JS_FramesWithHandlers != 0) [[unlikely]]
        JS_DropHandlers(context, fromDepth);
}

// Ends a catch block: nothing is pending any more.
void JS_FinishCatch();
// Ends a finally block: a pending exception is thrown on to the next handler; the result is then a copy of
// the current exception.
void JS_FinishFinally(ScriptValue* result);

// Forgets the exception state and every try block (a game restart, tests).
void JS_ResetExceptions();
