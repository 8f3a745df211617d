#pragma once
// The dialogs that ask the player something: modal (the frame loop stands still until they close) and
// asynchronous (queued, shown one at a time, oldest first, each answer handed to the game as async_load
// in its dialog event before the next one opens).

#include <cstdint>
#include <string>

// Entered texts and defaults are cut to this many bytes.
constexpr int32_t DIALOG_TEXT_LIMIT = 8193;
// The asynchronous other-event of an answered dialog (ev_dialog).
constexpr int32_t ASYNC_EVENT_DIALOG = 63;

// Text entry with OK and Cancel; true after OK with the entered text in `out` (unchanged after Cancel).
bool InputQueryDialog(const char* caption, const char* prompt, const char* defaultText, std::string& out);
// Yes and No; true for Yes.
bool QuestionDialog(const char* caption, const char* message);

// Each queues a dialog and answers its request id.
int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_QuestionAsync(const char* caption, const char* message);
int32_t InputQuery_MessageAsync(const char* caption, const char* message);
int32_t InputQuery_LoginAsync(const char* userName, const char* password);

// The decimal number at the start of an entered text; 0 when it does not start with one.
double InputQuery_ReadNumber(const char* text);
// The text cut to DIALOG_TEXT_LIMIT bytes.
std::string InputQuery_Cut(const char* text);

// Requests waiting for their dialog, the open one included (tests).
int32_t DialogRequest_QueueLength();
