// The dialog built-ins of the interaction family: modal ones stand the frame loop still until they are
// closed, asynchronous ones answer a request id at once and hand the answer to the dialog event later.
// Where nobody could answer (headless and test runs) the scripted dialogs answer at once.
#include "Debug/DebugLink.h"
#include "Debug/Dialog_FileName.h"
#include "Debug/InputQuery.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Math.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayDialog.h"
#include "IO/IO_Main.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Various.h"
#include "host/dialogs/Dialogs.h"
#include <cstring>
#include <string>

namespace {

// A value as a dialog shows it: printed, "#" a line break and "\#" a plain "#".
std::string DialogText(ScriptValue* value) {
    // The printed buffer belongs to this function: it is converted in place, copied into the
    // string and then freed. The null test is needed because a std::string cannot be built from a
    // null pointer.
    char* printed = Value_PrintToText(value);
    ConvertHashToNewline(printed);
    std::string text = printed ? printed : "";
    MemoryManager_Free(printed);
    return text;
}

std::string DialogArgument(ScriptValue* args, int32_t argc, int32_t index) {
    return DialogText(GivenValue(args, argc, index));
}

VEL_BUILTIN(F_ShowMessage) {
    const std::string text = DialogArgument(args, argc, 0);
    Display_LeaveFullscreenForDialog();
    // A named local, so it lasts until the built-in returns and spans the whole modal call; an
    // unnamed temporary would be gone before the dialog opened.
    const DebugKeepAlive link;
    Debug_AddGameTag(DEBUG_TAG_MESSAGE, "Show modal dialog");
    host::ShowMessage(Window_GetCaption(), text.c_str());
    IO_Clear();
}

VEL_BUILTIN(F_ShowQuestion) {
    // The text is passed on unconverted, because Dialog_AskQuestion does the "#" conversion on its
    // own copy. Converting here too would turn "\#" first into "#" and then into a line break.
    char* printed = Value_PrintToText(GivenValue(args, argc, 0));
    const DebugKeepAlive link;
    Debug_AddGameTag(DEBUG_TAG_MESSAGE, "Show modal dialog");
    ResultBool(result, Dialog_AskQuestion(printed));
    // Freed only after the question has been answered, as Dialog_AskQuestion reads this buffer.
    MemoryManager_Free(printed);
}

// The prompt as it is given, the default printed and converted; true after OK with the entered text.
bool AskForText(ScriptValue* args, int32_t argc, std::string& entered) {
    const std::string defaultText = DialogArgument(args, argc, 1);
    const DebugKeepAlive link;
    const bool ok =
        InputQueryDialog(Window_GetCaption(), GivenString(args, argc, 0), defaultText.c_str(), entered);
    // Runs after OK and cancel alike, so the keys typed into the box are dropped in both cases.
    IO_Clear();
    return ok;
}

VEL_BUILTIN(F_GetString) {
    std::string entered;
    // Cancel gives an empty text, which a script cannot tell from OK on an empty box.
    ValueSetString(result, AskForText(args, argc, entered) ? entered.c_str() : "");
}

VEL_BUILTIN(F_GetInteger) {
    std::string entered;
    // After a cancel the result is not written at all and stays as the caller prepared it.
    if (AskForText(args, argc, entered)) ValueSetReal(result, InputQuery_ReadNumber(entered.c_str()));
}

// Returns the request id, which the script keeps to match with the later dialog event. Input is
// cleared when the request is made, not when the player answers.
VEL_BUILTIN(F_ShowMessageAsync) {
    const std::string text = DialogArgument(args, argc, 0);
    const int32_t id = InputQuery_MessageAsync(Window_GetCaption(), text.c_str());
    IO_Clear();
    ValueSetReal(result, id);
}

VEL_BUILTIN(F_ShowQuestionAsync) {
    const std::string text = DialogArgument(args, argc, 0);
    const int32_t id = InputQuery_QuestionAsync(Window_GetCaption(), text.c_str());
    IO_Clear();
    ValueSetReal(result, id);
}

// Only the default text is printed and converted; the prompt goes through as given, as in
// AskForText.
VEL_BUILTIN(F_GetStringAsync) {
    const std::string defaultText = DialogArgument(args, argc, 1);
    ValueSetReal(result,
                 InputQuery_Async(Window_GetCaption(), GivenString(args, argc, 0), defaultText.c_str()));
}

VEL_BUILTIN(F_GetLoginAsync) {
    ValueSetReal(result, InputQuery_LoginAsync(GivenString(args, argc, 0), GivenString(args, argc, 1)));
}

// ---- File-name dialogs: a chosen file joins the names the file mappings accept ----

using FileDialog = bool (*)(const char*, const char*, const char*, const char*, std::string&);

// Shared by the open and save dialogs, which differ in the dialog function and in the list that
// receives the name. The list head is passed by reference so that adding an entry can change the
// caller's pointer.
void ChooseFile(ScriptValue* result, FileDialog dialog, FileNameListEntry*& chosenNames, const char* filter,
                const char* defaultName, const char* folder, const char* caption) {
    std::string path;
    // Only a confirmed choice joins the list. The path is returned either way, and it is empty
    // after a cancel if the dialog left it untouched.
    if (dialog(filter, defaultName, folder, caption, path))
        FileNameList_Add(chosenNames, path.c_str(), false);
    ValueSetString(result, path.c_str());
    IO_Clear();
}

// The short forms pass null for folder and caption; the "_ext" forms take both from the script.
VEL_BUILTIN(F_GetOpenFilename) {
    ChooseFile(result, Dialog_GetOpenFilename, OpenDialogNameList, GivenString(args, argc, 0),
               GivenString(args, argc, 1), nullptr, nullptr);
}

VEL_BUILTIN(F_GetSaveFilename) {
    ChooseFile(result, Dialog_GetSaveFilename, SaveDialogNameList, GivenString(args, argc, 0),
               GivenString(args, argc, 1), nullptr, nullptr);
}

VEL_BUILTIN(F_GetOpenFilenameExt) {
    ChooseFile(result, Dialog_GetOpenFilename, OpenDialogNameList, GivenString(args, argc, 0),
               GivenString(args, argc, 1), GivenString(args, argc, 2), GivenString(args, argc, 3));
}

VEL_BUILTIN(F_GetSaveFilenameExt) {
    ChooseFile(result, Dialog_GetSaveFilename, SaveDialogNameList, GivenString(args, argc, 0),
               GivenString(args, argc, 1), GivenString(args, argc, 2), GivenString(args, argc, 3));
}

const BuiltinRow DialogShowBuiltins[] = {
    {"show_message", F_ShowMessage, 1, 0},
    {"show_message_async", F_ShowMessageAsync, 1, 0},
    {"show_question", F_ShowQuestion, 1, 0},
    {"show_question_async", F_ShowQuestionAsync, 1, 0},
};

// The string and integer requests share one function, so InputQuery_Async is called the same way
// for both.
const BuiltinRow GetBuiltins[] = {
    {"get_string", F_GetString, 2, 0},
    {"get_integer", F_GetInteger, 2, 0},
    {"get_string_async", F_GetStringAsync, 2, 0},
    {"get_integer_async", F_GetStringAsync, 2, 0},
    {"get_login_async", F_GetLoginAsync, 2, 0},
};

const BuiltinRow FileNameBuiltins[] = {
    {"get_open_filename", F_GetOpenFilename, 2, 0},
    {"get_save_filename", F_GetSaveFilename, 2, 0},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4, 0},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4, 0},
};

} // namespace

// Works on its own copy, so the caller's text stays unchanged and still belongs to the caller. A
// null question is treated as an empty one.
bool Dialog_AskQuestion(const char* question) {
    // Logged as the script gave it where nobody sees the dialog.
    if (host::IsNonInteractive()) DebugConsole->Output("%s\n", question ? question : "");
    std::string text(question ? question : "");
    ConvertHashToNewline(text.data());
    // The conversion can shorten the text inside the buffer while the string keeps its old size.
    // "A\#B" has 4 characters and becomes "A#B" with 3, so the size is cut back to the first
    // terminator.
    text.resize(strlen(text.c_str()));
    const bool yes = QuestionDialog(Window_GetCaption(), text.c_str());
    // Keys and buttons pressed in the dialog do not reach the game.
    IO_Clear();
    return yes;
}

// The calls set the order of the names in the built-in table, so moving one moves its whole group.
// This is also why the show dialogs and the get dialogs are added by separate functions: other
// groups stand between them.
void Function_Interaction_Dialog_Init() {
    Interaction_AddSplashBuiltins();
    Interaction_AddShowBuiltins();
    Interaction_AddShowDialogBuiltins();
    Interaction_AddHighScoreBuiltins();
    Interaction_AddMessageBuiltins();
    Interaction_AddMenuBuiltins();
    Interaction_AddPickerBuiltins();
    Interaction_AddGetDialogBuiltins();
}

void Interaction_AddShowDialogBuiltins() {
    BuiltinRows_Add(DialogShowBuiltins);
}

void Interaction_AddGetDialogBuiltins() {
    BuiltinRows_Add(GetBuiltins);
    BuiltinRows_Add(FileNameBuiltins);
}
