// Placeholder reporters until the error form and script-error layout land.
#include "Runner/Vellmark.h"
#include "Runner/Console.h"

void ReportError(const char* text, bool) { ErrorConsole->Output("ERROR!!! :: %s\n", text); }
void ReportScriptError(const char* text, bool fatal) { ReportError(text, fatal); }
