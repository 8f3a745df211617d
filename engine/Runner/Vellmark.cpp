#include "Runner/Vellmark.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Code/ScriptTraceFrame.h"
#include "Code/ScriptValue.h"
#include "Platform/MemoryManager.h"
#include "Code/TErrStreamConsole.h"
#include "Debug/DebugLink.h"
#include "Graphics_API/Graphics_DisplayDialog.h"
#include "IO/IO_Main.h"
#include "Object/Object_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_EventName.h"
#include "Runner/Console.h"
#include "Runner/VellmarkM.h"
#include "host/dialogs/Dialogs.h"

CommandLineOptions CommandLine;
CommandLineParameterList CommandLineParameters;

ErrorFormRecord ErrorForm;
bool ErrorAborting = false;
std::string ErrorLast;
bool ErrorOccurred = false;
bool ErrorSuppressed = false;
bool ShowErrorDialogs = true;
bool EveryErrorFatal = false;
ScriptErrorContext CurrentScriptErrorContext;

// ---- Command line ----

namespace {

constexpr size_t MaxTokenBytes = 4095;

bool IsSeparator(unsigned char c) {
    return (c >= 1 && c <= 32) || c >= 128;
}

void ResetPerPassValues() {
    CommandLine.extCallsDisabled = false;
    CommandLine.recordInput = false;
    CommandLine.playbackInput = false;
    CommandLine.audioOff = false;
    CommandLine.windowed = false;
    CommandLine.debugOverlayFlags = 0;
    CommandLine.newExecution = true;
}

void KeepParameter(const std::string& token) {
    if (CommandLineParameters.count() < MaxCommandLineParameters)
        CommandLineParameters.texts.push_back(token);
}

// The launch argument: the text after "kjplayer://" (else after "kjplayer:"), without one trailing '/'.
std::string LaunchArgument(const std::string& token) {
    static const std::string longPrefix = "kjplayer://";
    static const std::string shortPrefix = "kjplayer:";
    std::string rest = token.compare(0, longPrefix.size(), longPrefix) == 0
                           ? token.substr(longPrefix.size())
                           : token.substr(shortPrefix.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    return rest;
}

// Walks the tokens; options with arguments take the following tokens.
class TokenCursor {
  public:
    explicit TokenCursor(const std::vector<std::string>& tokens) : tokens(tokens) {}
    bool More() const { return next < tokens.size(); }
    const std::string& Take() {
        const std::string& token = tokens[next++];
        KeepParameter(token);
        return token;
    }
    // A missing argument is the empty text.
    std::string TakeArgument() { return More() ? Take() : std::string(); }

  private:
    const std::vector<std::string>& tokens;
    size_t next = 0;
};

bool ApplyFlagOption(const std::string& token) {
    struct FlagOption {
        const char* name;
        bool CommandLineOptions::*flag;
        bool value;
    };
    static const FlagOption flags[] = {
        {"-trace", &CommandLineOptions::trace, true},
        {"-vmtrace", &CommandLineOptions::vmTrace, true},
        {"-ext", &CommandLineOptions::extCallsDisabled, true},
        {"-oldexec", &CommandLineOptions::newExecution, false},
        {"-noaudio", &CommandLineOptions::audioOff, true},
        {"-inawindow", &CommandLineOptions::windowed, true},
        {"-steam", &CommandLineOptions::steam, true},
        {"-software", &CommandLineOptions::softwareVertexProcessing, true},
        {"-intel", &CommandLineOptions::adapterWorkarounds, true},
        {"-networkdebug", &CommandLineOptions::networkDebug, true},
        {"-vanillaGFX", &CommandLineOptions::noAdapterDetection, true},
        {"-compresstextures", &CommandLineOptions::compressTextures, true},
        {"-manualvsync", &CommandLineOptions::manualVSync, true},
        {"-nodirectinput", &CommandLineOptions::noDirectInput, true},
    };
    for (const FlagOption& option : flags) {
        if (token == option.name) {
            CommandLine.*option.flag = option.value;
            return true;
        }
    }
    return false;
}

void ApplyOption(const std::string& token, TokenCursor& cursor, std::string& gamePackagePath) {
    if (token == "-debug") {
        if (gamePackagePath.empty()) {
            CommandLine.debugOverlayFlags = 2;
            CommandLine.physicsAssertHook = true;
        }
    } else if (ApplyFlagOption(token)) {
    } else if (token == "-noerrors") {
        CommandLine.noErrors = true;
        ShowErrorDialogs = false;
    } else if (token == "-game") {
        gamePackagePath = cursor.TakeArgument();
    } else if (token == "-exit") {
        CommandLine.exitTarget = cursor.TakeArgument();
    } else if (token == "-dir") {
        CommandLine.dir = cursor.TakeArgument();
    } else if (token == "-record" || token == "-playback") {
        (token == "-record" ? CommandLine.recordInput : CommandLine.playbackInput) = true;
        CommandLine.inputFile = cursor.TakeArgument();
    } else if (token == "-audiodebug") {
        CommandLine.debugOverlayFlags |= 16;
    } else if (token == "-output") {
        CommandLine.outputFile = cursor.TakeArgument();
    } else if (token == "-debugoutput") {
        CommandLine.debugOutputFile = cursor.TakeArgument();
        Console_EnableStartupLog();
    } else if (token == "-headless") {
        CommandLine.headless = true;
        host::SetNonInteractive(true);
    } else if (token == "-profiledump") {
        CommandLine.profileDumpFile = cursor.TakeArgument();
        CommandLine.profileDumpFrames = atoi(cursor.TakeArgument().c_str());
    } else if (token.compare(0, 9, "kjplayer:") == 0) {
        CommandLine.launchArgument = LaunchArgument(token);
    } else if (token == "-sleepmargin") {
        CommandLine.sleepMarginGiven = true;
        CommandLine.sleepMargin = atoi(cursor.TakeArgument().c_str());
    } else if (token == "-multivb") {
        CommandLine.vertexBufferMethodGiven = true;
        CommandLine.singleVertexBuffer = false;
    } else if (token == "-novb") {
        CommandLine.vertexBufferMethodGiven = true;
        CommandLine.noVertexBuffer = true;
    }
}

} // namespace

std::vector<std::string> SplitCommandLineText(const char* text) {
    std::vector<std::string> tokens;
    if (!text) return tokens;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        while (*at && IsSeparator(*at))
            ++at;
        if (!*at) break;
        std::string token;
        bool quoted = false;
        for (; *at && (quoted || !IsSeparator(*at)); ++at) {
            if (*at == '"')
                quoted = !quoted;
            else if (token.size() < MaxTokenBytes)
                token += static_cast<char>(*at);
        }
        tokens.push_back(token);
    }
    return tokens;
}

void ParseCommandLine(const std::vector<std::string>& tokens, std::string& gamePackagePath) {
    ResetPerPassValues();
    CommandLineParameters.texts.clear();
    TokenCursor cursor(tokens);
    while (cursor.More()) {
        std::string token = cursor.Take();
        if (token.size() > MaxTokenBytes) token.resize(MaxTokenBytes);
        ApplyOption(token, cursor, gamePackagePath);
    }
}

void CommandLine_ResetAll() {
    CommandLine = CommandLineOptions();
    CommandLineParameters.texts.clear();
    Console_DisableStartupLog();
    host::SetNonInteractive(false);
    ShowErrorDialogs = true;
}

// ---- Error reporting ----

void ErrorReport_ClearAborting() {
    ErrorAborting = false;
}

void ReportError(const char* text, bool abort) {
    if (ErrorAborting) return;
    if (!text) text = "";
    bool aborts = EveryErrorFatal || abort;
    if (!CommandLine.headless) {
        Display_LeaveFullscreenForDialog();
        if (ShowErrorDialogs && ShowErrorForm(text, !aborts)) aborts = true;
    }
    // Keys held when the error came would otherwise stay down after the dialog.
    IO_Clear();
    ErrorLast = text;
    if (!ErrorSuppressed) ErrorConsole->Output("ERROR!!! :: %s\n", text);
    ErrorOccurred = true;
    if (aborts) {
        ErrorAborting = true;
        PendingRoomChange = -400;
        PostQuit();
    }
}

namespace {
// Texts the error module keeps until shutdown; nothing in this program adds to it yet.
std::vector<char*> g_StringArray;
} // namespace

void StringTrimCopy(char*& out, const char* text) {
    MemoryManager_Free(out);
    out = nullptr;
    if (!text) return;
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

std::string ErrorForm_Layout(const char* text) {
    std::string out = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* at = text ? text : ""; *at; ++at) {
        if (*at == '\r' || *at == '\n') {
            out += line + "\r\n";
            line.clear();
            if (at[1] == '\r' || at[1] == '\n') ++at;
        } else if (*at == '\t') {
            line.append(7, ' ');
        } else {
            line += *at;
        }
    }
    return out + line;
}

bool ShowErrorForm(const char* text, bool mayContinue) {
    // A connected debugger gets the report with its next paused-state reply; the game waits for it.
    if (Debug_IsConnected()) {
        Debug_SetPendingError(text);
        Debug_PausedLoop();
        return false;
    }
    Display_LeaveFullscreenForDialog();
    ErrorForm.text = ErrorForm_Layout(text);
    ErrorForm.mayContinue = mayContinue;
    return host::ErrorDialog_Show(ErrorForm.text.c_str(), mayContinue) == 1;
}

void SpineErrorCallback(const char* text) {
    DebugConsole->Output("Spine Error:%s\n", text ? text : "");
}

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
    message.resize(length < 0 ? 0 : std::min(static_cast<size_t>(length), message.size() - 1));
    return message;
}

} // namespace

std::string ScriptError_BuildReport(const char* text, bool fatal, const ScriptErrorContext& context,
                                    const ScriptTraceFrame* head) {
    if (!text) text = "";
    TErrStreamConsole callStack;
    callStack.Output("%s\n", std::string(92, '-').c_str());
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
    ScriptErrorContext context = CurrentScriptErrorContext;
    context.eventName = GetEventName(context.eventType, context.eventNumber);
    context.objectName = context.objectIndex < 0 ? "" : Object_Name(context.objectIndex);
    std::string report = ScriptError_BuildReport(text, fatal, context, *StackTraceHead);
    if (!ErrorAborting) ReportError(report.c_str(), fatal);
}
