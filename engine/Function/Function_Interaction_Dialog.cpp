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
#include <string>

bool Dialog_AskQuestion(const char* question) {
    bool yes = false;
    if (host::IsNonInteractive()) {
        DebugConsole->Output("%s\n", question);
    } else {
        std::string text(question);
        ConvertHashToNewline(text.data());
        yes = host::ShowQuestion(Window_GetCaption(), text.c_str());
    }
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    // Keys and buttons pressed in the dialog do not reach the game.
    IO_Clear();
    return yes;
}

namespace {

VEL_BUILTIN(F_ShowQuestion) {
    char* text = Value_PrintToText(&args[0]);
    const bool yes = Dialog_AskQuestion(text);
    MemoryManager_Free(text);
    ValueSetReal(result, yes ? 1 : 0);
}

const BuiltinRow DialogBuiltins[] = {
    {"show_question", F_ShowQuestion, 1, 0},
};

} // namespace

void Function_Interaction_Dialog_Init() {
    BuiltinRows_Add(DialogBuiltins);
}
