// The modal dialog built-ins of the interaction family. A dialog stands the frame loop still until it is
// closed; where nobody could answer it (headless and test runs) it is logged and answered at once.
#include "Function/Function_Builtin.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Math.h"
#include "Graphics/Graphics_Window.h"
#include "IO/IO_Main.h"
#include "Platform/MemoryManager.h"
#include "Runner/Console.h"
#include "Support/Support_Various.h"
#include "host/dialogs/Dialogs.h"

namespace {

// The printed question with "#" as line breaks; the player's answer, or "no" when there is no one to ask.
bool AskQuestion(ScriptValue* value) {
    char* text = Value_PrintToText(value);
    bool yes = false;
    if (host::IsNonInteractive()) {
        DebugConsole->Output("%s\n", text);
    } else {
        ConvertHashToNewline(text);
        yes = host::ShowQuestion(Window_GetCaption(), text);
    }
    MemoryManager_Free(text);
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    // Keys and buttons pressed in the dialog do not reach the game.
    IO_Clear();
    return yes;
}

VEL_BUILTIN(F_ShowQuestion) {
    ValueSetReal(result, AskQuestion(&args[0]) ? 1 : 0);
}

const BuiltinRow DialogBuiltins[] = {
    {"show_question", F_ShowQuestion, 1, 0},
};

} // namespace

void Function_Interaction_Dialog_Init() {
    BuiltinRows_Add(DialogBuiltins);
}
