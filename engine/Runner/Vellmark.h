#pragma once
// The error form: the dialog that shows a reported error, reached by error reporting through the sink the
// runner installs.

#include <string>

// Lays the text out for the error dialog and shows it; true when the player chose to abort.
bool ShowErrorForm(const char* text, bool mayContinue);
// The dialog text of ShowErrorForm: a rule, CR LF line ends, tabs as seven spaces.
std::string ErrorForm_Layout(const char* text);

// The error form: what the error dialog shows.
struct ErrorFormRecord {
    std::string text;
    bool mayContinue = false;
};
extern ErrorFormRecord ErrorForm;
