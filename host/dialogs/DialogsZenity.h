#pragma once
// The zenity back end: each dialog is a zenity child process started with posix_spawnp and an argument
// vector (never a shell), so no text of a dialog can change what runs. zenity is optional: without it
// on the PATH, or without a display, the dialogs it would show are not available.

#include "host/dialogs/Dialogs.h"
#include <string>
#include <vector>

namespace host {

// zenity is on the PATH and a display is there to show it on.
bool Zenity_Available();

// The argument vector (without the program name) of the request's dialog.
std::vector<std::string> Zenity_Arguments(const DialogRequest& request);

// The answer of a finished zenity: exit status 0 is OK with its output (one trailing line break
// dropped; a login's "user|password" split at the first bar), anything else a cancel.
DialogAnswer Zenity_Answer(DialogKind kind, int exitStatus, const std::string& output);

// Starts `program` with the arguments; its standard output is read through the returned
// dialog. Null when it could not be started.
std::unique_ptr<PendingDialog> Zenity_Start(const char* program, const DialogRequest& request);
// The same, waiting for the answer; a cancel when it could not be started.
DialogAnswer Zenity_Run(const char* program, const DialogRequest& request);

} // namespace host
