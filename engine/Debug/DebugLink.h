#pragma once
// The remote debugger link: a debug server (a socket server in debugger mode, on 127.0.0.1 only), the
// per-frame tick, the paused loop, the keep-alive thread that serves the link while a modal dialog
// blocks the main thread, the presence ping, the packet dispatch with its typed requests, the debug
// tags and the captured console output.
//
// No debug server exists unless the run asks for one: the environment switch VEL_DEBUG_SERVER=<port>
// (0: a port the system picks) starts one that waits for a debugger before the first room. The bound
// port is printed on the error console as "Debug server listening on 127.0.0.1:<port>".

#include <cstdint>
#include <string>
#include "Base/GameTags.h"

class IBuffer;
class CInstance;
class qqServer;
class qqSocket;
struct ScriptValue;

constexpr uint32_t DEBUG_MAGIC = 0xBE11C0DE;
constexpr int32_t DEBUG_HEADER_BYTES = 16;
constexpr int32_t DEBUG_TAG_LIMIT = 4096;
constexpr int32_t DEBUG_OUTPUT_CAPACITY = 32768;
constexpr int32_t DEBUG_HISTORY_CAPACITY = 128;
constexpr int64_t DEBUG_TICK_INTERVAL = 500000;
constexpr int64_t DEBUG_PING_INTERVAL = 500000;

// The graphics summary: its word count, of which the render states are the first.
constexpr uint32_t DEBUG_GRAPHICS_SUMMARY_WORDS = 38;
constexpr uint32_t DEBUG_RENDER_STATE_WORDS = 35;

// What the server hands over with each packet: the client socket.
struct DebugLink {
    qqSocket* socket = nullptr;
    uint8_t flag = 0;
    int32_t Send(const uint8_t* data, int32_t length) const;
};

// The run starts paused before its first room until a debugger resumes it (the paused flag is the main
// loop's Run_DebuggerPaused).
extern bool waitingForDebugger;

// Module state the tests look at.
struct DebugLinkState {
    bool connected = false;
    bool quitRequested = false;
    bool breakpointsReceived = false;
    bool copyConsoleOutput = false;
    int64_t lastTickTime = 0;
    bool pingActive = false;
    std::string pingAddress;
    int32_t pingPort = 0;
    int32_t pingSocket = -1;
    int64_t lastPingTime = 0;
    int32_t pickedInstance = -1;
    uint8_t lastMouseState = 0;
    std::string pendingErrorText;
    bool hasPendingError = false;
};
extern DebugLinkState DebugState;

// ---- the server -----------------------------------------------------------------------------------
// Starts a debug server on 127.0.0.1 (port 0: the system picks one); false when it could not listen.
bool Debug_StartServer(int32_t port);
// Starts one when VEL_DEBUG_SERVER asks for it and sets the waiting flag.
void Debug_InitRemoteInterface();
bool Debug_ServerExists();
int32_t Debug_ServerPort();
// Shuts the server down and puts the link back to its start (tests, runner shutdown).
void Debug_Reset();

// ---- entry points of the other subsystems -----------------------------------------------------------
void TickDebugger();
bool Debug_PausedLoop();
// Whether a request of the debugger is being handled now.
bool Debug_InsideRequest();
bool Debug_IsConnected();
void Debug_StartKeepAliveThread();
void Debug_StopKeepAliveThread();
// Keeps the link served while a modal dialog holds the main thread (only while a debugger is connected).
class DebugKeepAlive {
  public:
    DebugKeepAlive() : started(Debug_IsConnected()) {
        if (started) Debug_StartKeepAliveThread();
    }
    ~DebugKeepAlive() {
        if (started) Debug_StopKeepAliveThread();
    }
    DebugKeepAlive(const DebugKeepAlive&) = delete;
    DebugKeepAlive& operator=(const DebugKeepAlive&) = delete;

  private:
    bool started;
};
// The text is taken as it is (never as a format). The game's own tags (Base/GameTags.h) come here.
void Debug_AddTag(uint32_t category, const char* text);
void Debug_AppendOutput(const char* text);
// ShowErrorForm while connected: the report waits for the next paused-state reply.
void Debug_SetPendingError(const char* text);

// ---- entry points of the socket server -------------------------------------------------------------
void ProcessDebugPacket(DebugLink* link, IBuffer* reply, const uint8_t* packet, int32_t length);
void DebuggerDestroyIPSocket();
void Debug_SetConnected(bool flag);
void Debug_ClearBreakpoints();
void Debug_SetPaused(bool flag);

// ---- inside the link ----------------------------------------------------------------------------------
class DebugRequest;
void Debug_ReadCommand(int32_t command, IBuffer* reply, DebugRequest& request);
void Debug_PingIP();
void Debug_PickInstanceAtMouse();
void Debug_Quit();

// Inspection (sub-commands of the typed requests).
void Debug_SendStatus(IBuffer* reply, DebugRequest& request);
void Debug_SendInstances(IBuffer* reply, DebugRequest& request);
void Debug_SendObjects(IBuffer* reply, DebugRequest& request);
void Debug_SendVariables(IBuffer* reply, DebugRequest& request);
void Debug_SendArrays(IBuffer* reply, DebugRequest& request);
void Debug_SendDataStructures(IBuffer* reply, DebugRequest& request);
void Debug_WritePickedInstance(IBuffer* reply, DebugRequest& request);
void Debug_SendBuffers(IBuffer* reply, DebugRequest& request);
void Debug_SetDataStructureValue(IBuffer* reply, DebugRequest& request);
void Debug_SendImages(IBuffer* reply, DebugRequest& request);
void Debug_SendPickedInstance(DebugLink* link, IBuffer* reply);
// Writers of the paused-state reply.
void Debug_WriteOutputText(IBuffer* reply);
// The renderer's state: render states 1 to 35, this frame's texture changes and draw calls, 3D mode.
void Debug_WriteGraphicsSummary(IBuffer* reply, bool wanted);
void Debug_WriteTextureList(IBuffer* reply, bool wanted);
void Debug_WritePendingError(IBuffer* reply);
void Debug_WriteFrameHistory(IBuffer* reply);
void Debug_WriteTags(IBuffer* reply);
// Memory in use as the status and paused-state replies report it.
uint32_t Debug_MemoryInUse(IBuffer* reply);

// References (arrays, script objects) go to the debugger as opaque numbers that it can only send back:
// each is remembered, holding a reference so it stays alive, and a number the runner never handed out
// (or has forgotten) names nothing.
uint64_t Debug_HandOutReference(const ScriptValue* value);
bool Debug_LookUpReference(uint64_t reference, ScriptValue* value);
void Debug_ForgetReferences();

// Watches, breakpoints and stepping.
void Debug_EvaluateWatches(IBuffer* reply, DebugRequest& request);
// Reads one watch block and evaluates it; false when the evaluation raised an error.
bool Debug_EvaluateCondition(ScriptValue* result, DebugRequest& request);
void Debug_SetBreakpoints(const uint8_t* packet, int32_t length);
void Debug_Step(int32_t kind);
// The interpreter's check before each instruction of its debugger loop.
void Debug_BeforeInstruction(struct VMExecContext* context);
// Gives the interpreter the link's paused loop, instruction check and condition evaluation.
void Debug_InstallInterpreterHooks();

// Game structure and debug information.
void Debug_SendGameStructure(DebugLink* link, IBuffer* reply);
void Debug_SendQQDebug(DebugLink* link, IBuffer* reply);
