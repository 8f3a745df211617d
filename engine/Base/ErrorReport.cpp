/*
 * Reports runtime errors and builds the text of script errors. ReportScriptError copies the
 * current context, fills in names through the sink, has ScriptError_BuildReport frame the message
 * and call stack, and passes the result to ReportError. That function may show the error form,
 * stores and prints the text, and ends the run if the error aborts. Once ErrorAborting is set,
 * further errors are dropped until ErrorReport_ClearAborting runs.
 */
#include "Base/ErrorReport.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Base/CommandLine.h"
#include "Base/Console.h"
#include "Base/TErrStreamConsole.h"
#include "Value/ScriptTraceFrame.h"
#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"

bool ErrorAborting = false;
std::string ErrorLast;
bool ErrorOccurred = false;
bool ErrorSuppressed = false;
bool ShowErrorDialogs = true;
bool EveryErrorFatal = false;
ScriptErrorContext CurrentScriptErrorContext;

namespace {
// Borrowed, not copied: an installed sink must stay alive while it is set. Null means no form, no
// input handling and no end of run.
const ErrorReportSink* Sink = nullptr;
} // namespace

void ErrorReport_SetSink(const ErrorReportSink* sink) {
    Sink = sink;
}

void ErrorReport_ClearAborting() {
    ErrorAborting = false;
}

void ReportError(const char* text, bool abort) {
    if (ErrorAborting) return;
    if (!text) text = "";
    bool aborts = EveryErrorFatal || abort;
    if (!CommandLine.headless && Sink) {
        Sink->leaveFullscreen();
        // The form is told whether the player may continue, and choosing to abort makes even a
        // non-fatal error end the run.
        if (ShowErrorDialogs && Sink->showForm(text, !aborts)) aborts = true;
    }
    // Keys held when the error came would otherwise stay down after the dialog.
    if (Sink) Sink->clearInput();
    ErrorLast = text;
    // Suppression skips the printing alone; the text and the flag are still recorded.
    if (!ErrorSuppressed) ErrorConsole->Output("ERROR!!! :: %s\n", text);
    ErrorOccurred = true;
    if (aborts) {
        // Set before endRun, so an error reported while the run is ending returns at the top.
        ErrorAborting = true;
        if (Sink) Sink->endRun();
    }
}

namespace {
// Texts the error module keeps until shutdown; nothing in this program adds to it yet.
std::vector<char*> g_StringArray;
} // namespace

void StringTrimCopy(char*& out, const char* text) {
    // The old text goes first, so text must not point into it.
    MemoryManager_Free(out);
    out = nullptr;
    if (!text) return;
    // The cast keeps bytes from 128 up, negative in a signed char, from counting as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t start = 0, end = strlen(text);
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    out = StringDuplicate(std::string(text + start, end - start).c_str());
}

void StringArray_Free() {
    for (char*& text : g_StringArray) {
        MemoryManager_Free(text);
        text = nullptr;
    }
}

// Goes to the debug console only, leaving ErrorLast and ErrorOccurred untouched.
void SpineErrorCallback(const char* text) {
    DebugConsole->Output("Spine Error:%s\n", text ? text : "");
}

// Swaps red and blue and puts alpha on top: 0x336699 with alpha 0.5 gives 127.5, cut to 0x7F, and
// so 0x7F996633. A NaN alpha fails both tests and gives 0.
uint32_t ColourToARGB(uint32_t colour, float alpha) {
    // Clamped before the conversion: a float beyond int's range has no integer to become.
    const float scaled = alpha * 255.0f;
    const int a = scaled >= 255.0f ? 255 : scaled > 0.0f ? static_cast<int>(scaled) : 0;
    uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    return (static_cast<uint32_t>(a) << 24) | (red << 16) | (green << 8) | blue;
}

namespace {

constexpr size_t ScriptErrorMessageSize = 32768;

// The action number: the event's action index plus 1, or the number that ends an interpreted
// object event's code name.
int ActionNumber(const ScriptErrorContext& context) {
    if (context.interpreted && context.codeName.rfind("vel_Object", 0) == 0) {
        // Finds the last character before the trailing digits: a name ending in _12 gives 12,
        // while one without digits falls through to the action index.
        size_t digits = context.codeName.find_last_not_of("0123456789");
        if (digits != std::string::npos && digits + 1 < context.codeName.size())
            return atoi(context.codeName.c_str() + digits + 1);
    }
    return context.actionIndex + 1;
}

std::string ScriptErrorMessage(const char* text, bool fatal, const ScriptErrorContext& context) {
    const char* prefix = fatal ? "FATAL " : "";
    std::string message(ScriptErrorMessageSize, '\0');
    int length;
    if (context.eventType == -1) {
        length =
            snprintf(message.data(), message.size(), "%s%s\n\n\n%s\n",
                     context.fragmentShader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                            : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                     context.shaderName.c_str(), text);
    } else if (context.eventType == 100000) {
        length = snprintf(message.data(), message.size(),
                          "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                          ActionNumber(context), context.eventNumber, context.objectName.c_str(), text);
    } else {
        length = snprintf(message.data(), message.size(),
                          "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                          ActionNumber(context), context.eventName.c_str(), context.objectName.c_str(), text);
    }
    // snprintf returns the length the full text would have had, so a cut message is limited to the
    // 32767 characters that fit before the terminator; a failure gives an empty text.
    message.resize(length < 0 ? 0 : std::min(static_cast<size_t>(length), message.size() - 1));
    return message;
}

} // namespace

std::string ScriptError_BuildReport(const char* text, bool fatal, const ScriptErrorContext& context,
                                    const ScriptTraceFrame* head) {
    if (!text) text = "";
    TErrStreamConsole callStack;
    callStack.Output("%s\n", std::string(92, '-').c_str());
    // Follows the list from head back through previous; a frame with a negative line is shown by
    // name alone.
    for (const ScriptTraceFrame* frame = head; frame; frame = frame->previous) {
        const char* name = frame->name ? frame->name : "";
        if (frame->line >= 0)
            callStack.Output("called from - %s (line %d)\n", name, frame->line);
        else
            callStack.Output("called from - %s\n", name);
    }
    const std::string rule(92, '#');
    TErrStreamConsole report;
    report.Output("%s\n", rule.c_str());
    report.Output("%s\n", ScriptErrorMessage(text, fatal, context).c_str());
    if (context.interpreted) {
        if (context.hasDebugInfo)
            report.Output(" at %s (line %d) - %s\n", context.codeName.c_str(), context.codeLine,
                          context.sourceLine.c_str());
        else
            report.Output("at %s\n", context.codeName.c_str());
    }
    report.Output("%s\n", rule.c_str());
    report.Output("%s", callStack.Text());
    return report.Text();
}

void ReportScriptError(const char* text, bool fatal) {
    // Names go into a copy, so the shared context is left unchanged; without a sink the copy keeps
    // the names it came with.
    ScriptErrorContext context = CurrentScriptErrorContext;
    if (Sink) {
        context.eventName = Sink->eventName(context.eventType, context.eventNumber);
        context.objectName = context.objectIndex < 0 ? "" : Sink->objectName(context.objectIndex);
    }
    std::string report = ScriptError_BuildReport(text, fatal, context, *StackTraceHead);
    if (!ErrorAborting) ReportError(report.c_str(), fatal);
}
