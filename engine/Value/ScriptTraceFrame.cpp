/*
 * Starts the trace list empty, behind a head that always exists.
 */
#include "Value/ScriptTraceFrame.h"

namespace {
ScriptTraceFrame* runnerTraceHead = nullptr;
}

ScriptTraceFrame** StackTraceHead = &runnerTraceHead;
