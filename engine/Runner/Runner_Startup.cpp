#include "Debug/DebugLink.h"
#include "Base/Profiler.h"
#include "Run/FrameMarkers.h"
#include "Runner/Runner_Startup.h"

#include "Code/CCode.h"
#include "Code/Code_Constant.h"
#include "Background/Background_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Network/Network.h"
#include "Steam/Steam_Bridge.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/VM_GC.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_Game.h"
#include "Function/Function_Gamepad.h"
#include "Function/Function_Action.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Camera.h"
#include "Function/Function_D3D.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "Function/Function_Particle.h"
#include "Function/Function_Physics.h"
#include "Function/Function_Layer.h"
#include "Extension/Extension_Main.h"
#include "Function/Function_Quoll.h"
#include "Support/Support_DLLM.h"
#include "Function/Function_Resource.h"
#include "Function/Function_Shader.h"
#include "Function/Function_Sound.h"
#include "Graphics_API/Buffer_Vertex.h"
#include "Function/Function_VertexFormat.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/VertexFormat.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Object/ScriptObjectSlots.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/QQObjectBase.h"
#include "Particle/ParticleSystem.h"
#include "Path/Motion_Grid.h"
#include "Path/Path_Main.h"
#include "Run/Run_SaveGame.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Score.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Prepare.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/VellmarkM.h"
#include "Sound/SoundHardware.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_CRC32.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_FileM.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Graphics/Graphics_Window.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Global.h"
#include "IO/LoadSave_Http.h"
#include "Runner/Vellmark.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

GameSwitchRequest GameSwitch;
std::string SavePrefixOverride[2];
bool ReleaseMode = true;

namespace {

// The values every pass starts from, whatever the last pass left: both the pass end and the next start
// set them, so a pass that ends without its end (a test, a failed start) does not leak them either.
void ResetPassValues() {
    Run_Running = false;
    Run_DebuggerPaused = false;
    QuitReceived = false;
    PendingRoomChange = -1;
    Run_StepCounter = 0;
    Run_ClearPendingLists();
    PackageHeader.gameId = 0;
    DrawEventEnabled = true;
    ApplicationSurface_ResetForPass();
    Window_ResetVisibleRects();
}

// The game globals that every pass starts from; the caption strings are made here.
void ResetGameGlobals() {
    ResetPassValues();
    GameGlobals_Reset();
}

void LogBanner() {
    StartupLog->Output(
        "\n***************************************\n*     Quoll Games Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        1, 0, 999, 32908);
}

// The next pass's argument vector: the program first, so the next pass reads it as this one did.
void SetNextCommandLine(const std::string& game, const std::string& exitTarget) {
    std::vector<std::string> next{
        CommandLineTokens.empty() ? std::string(GetExecutablePath()) : CommandLineTokens[0], "-game", game};
    if (!exitTarget.empty()) {
        next.push_back("-exit");
        next.push_back(exitTarget);
    }
    CommandLineTokens = std::move(next);
}

} // namespace

bool InitRunnerGlobals() {
    TestSwitches_Apply();
    if (TestSwitches.httpResultBytes > 0)
        Http_SetLimits({TestSwitches.httpResultBytes, Http_GetLimits().transferMilliseconds});
    Timing_Init();
    Win32_Init();
    TempDirectory_Init();
    Draw_ResetCirclePrecision();
    CRC32_BuildTable();
    Particle_InitAll();
    ResetGameGlobals();
    Variable_BuiltIn_Init();
    // A pass starts from the built-in constants alone: the last pass's option constants are gone.
    Constant_FreeAll();
    Constant_SetPlatformRegistrar(Quoll_Constants_Init);
    RegisterBuiltinConstants();
    Path_Reset();
    HighScore_Reset();
    ProcessMessages();
    return true;
}

void InitVELFunctions() {
    // A function's id is its index in the built-in table, so this order fixes every id, and every
    // package read starts the table afresh. A family without a registrar yet only logs its line.
    BuiltinFunction_FreeAll();
    // The camera built-ins belong to the runner's globals and come first; they are registered here,
    // with the rest, because every package read starts the table afresh.
    Function_Camera_Init();
    struct Family {
        const char* logLine;
        void (*registrar)();
    };
    static const Family families[] = {
        {"HighScore..", HighScore_Load},
        {"Game..", Function_Game_Init},
        {"Math..", Function_Math_Init},
        {"Graphic..", Function_Graphics_Init},
        {"Action..", Function_Action_Init},
        {"File..", Function_File_Init},
        {"Resource..", Function_Resource_Init},
        {"Interaction..", Function_Interaction_Init},
        {"3D..", Function_D3D_Init},
        {"Particle..", Function_Particle_Init},
        {"Misc..", Function_Misc_Init},
        {"DS..", Function_Data_Structures_Init},
        {"Sound..", Function_Sound_Init},
        {"Physics..", Function_Physics_Init},
        {"Gamepad..", Gamepad_InitFunctions},
        {"Buffers..",
         [] {
             Buffer_InitFunctions();
             Function_VertexBuffer_Init();
         }},
        {"Networking..", Network_InitFunctions},
        {"Shaders..",
         [] {
             Function_Shader_Init();
             Function_VertexFormat_Init();
             Function_Steam_Init();
             InitPushFunctions();
         }},
        {"Quoll..",
         [] {
             Function_Quoll_Init();
             Function_Win8_Init();
             Function_Layer_Init();
         }},
    };
    for (const Family& family : families) {
        StartupLog->Output("%s", family.logLine);
        if (family.registrar) family.registrar();
    }
    StartupLog->Output("Fini\n");
}

bool DoTheWork() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        return false;
    }
    StartupLog->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    StartupLog->Output("Run_Start\n");
    Run_Start();
    return true;
}

bool Runner_StartupFailed = false;

void Runner_Startup() {
    Runner_StartupFailed = true;
    StartupLog->Output("Create Error Form\n");
    ErrorForm = ErrorFormRecord{};
    LogBanner();
    RunnerLoadGame();
    StartupLog->Output("Get Resolution\n");
    // Damage found by this first pass fails the load in DoTheWork.
    Code_Load(PackageStart, PackageSize);
    StartupLog->Output("Create Window\n");
    Window_Create(PackageHeader.windowWidth, PackageHeader.windowHeight);
    StartupLog->Output("Init Graphics\n");
    if (!InitGraphics()) return;
    StartupLog->Output("IO Init\n");
    IO_Init();
    StartupLog->Output("Process Messages\n");
    ProcessMessages();
    StartupLog->Output("Splash!\n");
    ShowSplash();
    StartupLog->Output("Start Frame\n");
    Start_Frame();
    StartupLog->Output("Part Create Textures\n");
    Particle_CreateTextures();
    StartupLog->Output("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    StartupLog->Output("VM Init\n");
    StartupLog->Output("Create Score Form\n");
    StartupLog->Output("Create Load Form\n");
    StartupLog->Output("Do The Work\n");
    Runner_StartupFailed = !DoTheWork();
}

void Runner_EndLoop() {
    IO_Shutdown();
    Sound_End();
    Profiler.DumpIfEnabled();
}

void Runner_FreePass() {
    // Transfers still running are stopped and their workers waited for before anything they write to
    // (records, maps, the memory manager's blocks) goes; then every request record is freed.
    Http_Shutdown();
    // The debugger's keep-alive thread and its server go before the sockets and the game state.
    Debug_Reset();
    Network_Reset();
    Steam_Shutdown();
    Gestures_Shutdown();
    Objects_DestroyAll();
    DS_DestroyAll();
    if (PackageHeader.objectStyle) ScriptObjectSlots_ResetAll();
    StringArray_Free();
    Function_Quoll_Shutdown();
    Extension_ResetBindings();
    DLL_Reset();
    BuiltinFunction_FreeAll();
    // Instances first: they leave their classes' instance lists as they go.
    Run_FreeRooms();
    Run_FreeCarriedInstances();
    InstanceIdMap_Clear();
    Object_FreeEventLists();
    Object_Free();
    Particle_FreeAll();
    MPGrid_DestroyAll();
    File_CloseAll();
    SaveGame_ForgetQueuedLoad();
    Buffer_DeleteAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Text_Shutdown();
    Sprite_FreeAll();
    Background_Shutdown();
    Texture_Shutdown();
    Variable_BuiltIn_Free();
    Code_Shutdown();
    FreeGameData();
    Profiler.Shutdown();
    Display_Shutdown();
    Runner_FreeGlobals();
}

void Runner_Shutdown() {
    // The high scores and the frame statistics read the pass's tables, so they come before it is freed.
    HighScore_Save();
    FrameMarkers_PrintFPSStats();
    Runner_FreePass();
    Window_Destroy();
    Win32_Shutdown();
}

void Runner_PrepareRestart() {
    if (GameSwitch.requested) {
        SetNextCommandLine(GameSwitch.path, GameSwitch.exitTarget);
        if (!GameSwitch.exitTarget.empty()) {
            std::printf("-game \"%s\" -exit \"%s\"\n", GameSwitch.path.c_str(),
                        GameSwitch.exitTarget.c_str());
            std::fflush(stdout);
        }
        RunnerLaunchedGame = true;
        RestartRequested = true;
        SavePrefixOverride[0] = GameSwitch.saveFolder;
        GameSwitch = GameSwitchRequest{};
        return;
    }
    if (!CommandLine.exitTarget.empty()) {
        ErrorReport_ClearAborting();
        SetNextCommandLine(CommandLine.exitTarget, std::string());
        RunnerLaunchedGame = false;
        GameSwitch.redirect = false;
        RestartRequested = true;
        CommandLine.exitTarget.clear();
        SavePrefixOverride[0].clear();
        SavePrefixOverride[1].clear();
    }
}

void Runner_ApplyLaunchFolders() {
    SavePrePend_SetOverride(SavePrefixOverride[0].c_str());
    LoadSave_SetParentSaveDirectory(SavePrefixOverride[1].c_str());
}

void Runner_FreeGlobals() {
    GamePackagePath.clear();
    // The next pass may run another package: its working directory is that package's folder.
    LoadSave_SetWorkingDirectory("");
    LoadSave_SetGameDirectory("");
    GameDirectory_Forget();
    GameGlobals_Free();
    Constant_FreeAll();
    ResetPassValues();
    // The header reader starts from what it holds, so a header without the optional words must not
    // inherit the last package's.
    PackageHeader = GameHeader{};
    PackageIsVersion2 = false;
    QQObject_FreePool();
    // The next pass starts with an empty registry.
    ObjectRegistry_Free();
}

void SetReleaseMode(bool checking) {
    ReleaseMode = checking;
    DS_SetGridChecking(checking);
    Function_VertexFast_Init(checking);
}
