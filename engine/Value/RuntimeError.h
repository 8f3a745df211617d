#pragma once
// The run-time error path of script code: a script error is reported with the call stack and ends the
// process (exit code 1), or ends a game launched by a game switch. While the debugger evaluates a watch,
// errors are suppressed and only the error-occurred flag is set.

struct VMExecContext;

// Errors are suppressed by the reporter's flag (ErrorSuppressed, Runner/Vellmark.h), which the debugger's
// watch evaluation sets: one switch silences both the reporter and this path.

// Set by a suppressed run-time error and by every interpreter error; read and cleared by its callers.
extern bool RunErrorOccurred;

// Returns only when errors are suppressed, the game was launched by a game switch, or a capture sink is set.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The interpreter's error: as RuntimeError, but a suppressed error stops the context at its next fetch and
// a reported one ends the process with exit code -1.
void VMError(VMExecContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Stops every running interpreter context before its next instruction and marks the error (an error that
// ends the program, when its report returns).
void VMStopAll();

// Tests divert run-time errors to a sink: the formatted text is handed over and the call returns.
using RuntimeErrorSink = void (*)(const char* text, void* user);
void RuntimeError_SetSink(RuntimeErrorSink sink, void* user);
