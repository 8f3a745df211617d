#pragma once
// The message box, the question and the error dialog. In headless and test runs (VEL_TEST=1 in the
// environment, or after SetNonInteractive) they print to standard error and answer at once.

namespace host {

void SetNonInteractive(bool on);
bool IsNonInteractive();

// A modal message box with the UTF-8 text; returns when the player closes it.
void ShowMessage(const char* caption, const char* text);

// A modal question with "Yes" and "No"; true when the player chose "Yes". False at once when no dialog can
// be shown.
bool ShowQuestion(const char* caption, const char* text);

// The error dialog: "Abort" always, "Ignore" only when mayContinue is set.
// Returns 1 when the player chose to abort, 0 otherwise (also when no dialog could be shown).
int ErrorDialog_Show(const char* text, bool mayContinue);

} // namespace host
