/*
 * Shows a reported error to the player, or hands it to a connected debugger instead. Error
 * reporting reaches this code through a table of callbacks registered during static
 * initialisation. The laid-out text is kept in ErrorForm while the dialog shows it.
 */
#include "Runner/Vellmark.h"
#include <string>
#include "Base/ErrorReport.h"
#include "Debug/DebugLink.h"
#include "Graphics_API/Graphics_DisplayDialog.h"
#include "IO/IO_Main.h"
#include "Object/Object_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_EventName.h"
#include "Runner/VellmarkM.h"
#include "host/dialogs/Dialogs.h"

ErrorFormRecord ErrorForm;

std::string ErrorForm_Layout(const char* text) {
    std::string out = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* at = text ? text : ""; *at; ++at) {
        if (*at == '\r' || *at == '\n') {
            out += line + "\r\n";
            line.clear();
            // Two adjacent break characters make one line end, so "a\r\nb" and "a\n\nb" both
            // become a, CR LF, b.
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
        // The debugger path never asks for an abort, whatever mayContinue says.
        return false;
    }
    Display_LeaveFullscreenForDialog();
    ErrorForm.text = ErrorForm_Layout(text);
    ErrorForm.mayContinue = mayContinue;
    return host::ErrorDialog_Show(ErrorForm.text.c_str(), mayContinue) == 1;
}
namespace {

void EndRunAfterError() {
    PendingRoomChange = -400;
    // This only queues the quit; Run_Running drops once ProcessMessages reads that message.
    PostQuit();
}

std::string EventName(int32_t eventType, int32_t eventNumber) {
    return GetEventName(eventType, eventNumber);
}

std::string ObjectName(int32_t objectIndex) {
    return Object_Name(objectIndex);
}

// The initialisers are positional, so their order must match the fields of ErrorReportSink.
const ErrorReportSink RunnerErrorSink = {
    Display_LeaveFullscreenForDialog, ShowErrorForm, IO_Clear, EndRunAfterError, EventName, ObjectName};

// Installed as the program starts, before anything can report an error.
const bool RunnerErrorSinkInstalled = [] {
    ErrorReport_SetSink(&RunnerErrorSink);
    return true;
}();

} // namespace
