#pragma once
// The error reporters: every error the player may see goes through ReportError.

void ReportError(const char* text, bool abort);
void ReportScriptError(const char* text, bool fatal);
