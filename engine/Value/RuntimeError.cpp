/*
 * Formats script errors and decides what follows: a sink takes the text if one is set, otherwise
 * the error is reported and the game or the process is ended. While errors are suppressed nothing
 * is formatted or reported, but RunErrorOccurred is still set. Interpreter errors also stop their
 * context by moving it to the end of its code.
 */
#include "Value/RuntimeError.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Frames.h"
#include "Run/Run_Command.h"
#include "Runner/GameSwitch.h"
#include "Base/ErrorReport.h"
#include "Base/Process.h"
#include <cstdarg>
#include <cstdio>

bool RunErrorOccurred = false;

namespace {

constexpr int ErrorTextSize = 1024;

RuntimeErrorSink CaptureSink = nullptr;
void* CaptureUser = nullptr;

// Reports a formatted error; returns true when the caller must end the process.
bool ReportRunError(const char* format, va_list args) {
    char text[ErrorTextSize];
    vsnprintf(text, sizeof text, format, args);
    // The text lives in this stack frame, so a sink that keeps it must copy it.
    if (CaptureSink) {
        CaptureSink(text, CaptureUser);
        return false;
    }
    ReportScriptError(text, true);
    if (RunnerLaunchedGame) {
        Run_EndGame();
        return false;
    }
    return true;
}

} // namespace

void RuntimeError_SetSink(RuntimeErrorSink sink, void* user) {
    CaptureSink = sink;
    CaptureUser = user;
}

void RuntimeError(const char* format, ...) {
    if (ErrorSuppressed) {
        RunErrorOccurred = true;
        return;
    }
    va_list args;
    va_start(args, format);
    bool endProcess = ReportRunError(format, args);
    va_end(args);
    if (endProcess) EndProcessNow(1);
}

namespace {
void StopContext(VMExecContext* context) {
    context->pc = VM_CodeEnd(context);
    context->depth = 0;
}
} // namespace

void VMStopAll() {
    RunErrorOccurred = true;
    // Stopping just the current context would leave the ones it is nested in free to carry on.
    for (VMExecContext* context = VM_CurrentContext; context; context = context->previous)
        StopContext(context);
}

void VMError(VMExecContext* context, const char* format, ...) {
    RunErrorOccurred = true;
    // Whenever the report returns, the context stops before its next instruction.
    if (context) StopContext(context);
    // Tested after the stop, so suppression drops the message but the context still ends.
    if (ErrorSuppressed) return;
    va_list args;
    va_start(args, format);
    bool endProcess = ReportRunError(format, args);
    va_end(args);
    if (endProcess) EndProcessNow(-1);
}
