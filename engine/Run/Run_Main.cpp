#include "Run/Run_Main.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Events.h"
#include "IO/IO_Main.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Run/Run_Command.h"
#include "Runner/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/VellmarkM.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Variable/Variable_Global.h"

bool Run_Running = false;
bool Run_DebuggerPaused = false;
int32_t Run_TargetRate = 60;

namespace {

// Rooms arrive with the room table; until a first room exists there is nothing to run.
bool FirstRoomExists() {
    return false;
}

void ActOnPendingRoomChange() {
    switch (PendingRoomChange) {
    case -1:
        return;
    case -100:
    case -400:
        Run_Running = false;
        return;
    case -200:
        Run_Finish();
        Run_Restart();
        return;
    default:
        // A room index: no room can be entered before the room table exists.
        PendingRoomChange = -100;
        Run_Running = false;
        return;
    }
}

} // namespace

void Run_Restart() {
    if (PackageIsVersion2) Draw_SetColour(Options.defaultDrawColour);
    Object_RebuildEventLists();
    GameGlobals_RestartReset();
    if (!FirstRoomExists()) {
        Run_EndGame();
        return;
    }
}

void Run_Finish() {
    Audio_StopAll(true);
}

void MainLoop_Enter() {
    ProcessMessages();
    StartupLog->Output("**********************************.\n");
    StartupLog->Output("Entering main loop.\n");
    StartupLog->Output("**********************************.\n");
}

void Run_Start() {
    if (!Run_Running) {
        Run_Running = true;
        Run_Restart();
    }
    Run_Running = true;
    Run_DebuggerPaused = false;
    MainLoop_Enter();
}

void MainLoop_Iteration() {
    Run_TargetRate = 60;
    if (!Run_Running) return;
    Sound_Tick();
    if (!Run_DebuggerPaused) {
        Start_Frame();
        IO_Update();
        HandleKeyboard();
        HandleMouse();
        End_Frame(PendingRoomChange < 0);
        ActOnPendingRoomChange();
    }
}
