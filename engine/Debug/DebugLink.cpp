/*
 * Lets a remote debugger inspect and steer the running game over a socket server. TickDebugger
 * polls the server once per call, Debug_PausedLoop polls it repeatedly while the game is held, and
 * a separate thread does so while a modal dialog blocks the main thread. ProcessDebugPacket
 * carries out control commands directly and sends inspection commands through ProcessTypedRequest
 * to Debug_ReadCommand, which fills one reply. Tags, captured output, a pending error and frame
 * timings collect between replies and are emptied when written. DebugServer being null means there
 * is no link, so polling and ticking then do nothing.
 */
#include "Debug/DebugLink.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "Buffer/IBuffer.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Debug/DebugWire.h"
#include "Base/Profiler.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Network/Network.h"
#include "Network/qqServer.h"
#include "Network/qqSocket.h"
#include "Object/Instance.h"
#include "Platform/Thread.h"
#include "Room/CRoom.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Runner/VellmarkM.h"
#include "Support/Support_Various.h"

// Set once a server listens at start-up. The first tick that finds the game not paused clears it
// and may start the first room.
bool waitingForDebugger = false;
DebugLinkState DebugState;

namespace {

// Owned here; handed over by Debug_StartServer and released by DestroyServer.
std::unique_ptr<qqServer> DebugServer;

struct Tag {
    uint32_t category;
    std::string text;
};
std::vector<Tag> Tags;
// Keeps the overflow message to one per batch of tags; writing the tags out allows it again.
bool TagOverflowReported = false;

std::vector<char> OutputBuffer; // made on first use
// Length of the captured text without its ending zero, and so also the place where the next text
// is appended.
int32_t OutputUsed = 0;

// Used for version 2 packages, which send every sample. Other packages add to HistorySum instead
// and send an average; HistoryCount serves both.
std::vector<float> FrameHistory;
int32_t HistoryCount = 0;
float HistorySum = 0;

// The keep-alive thread runs only while a modal dialog holds the main thread.
std::thread KeepAliveThread;
// Guards KeepAliveStop while the keep-alive thread is running.
std::mutex TermMutex;
bool KeepAliveStop = false;

const char PingText[] = "KJA:Ping";
// The eight characters of the text without its ending zero.
constexpr int32_t PING_TEXT_BYTES = 8;
constexpr int32_t LINK_MOUSE_LEFT = 1;

// Requests are handled inside a poll; one that runs code may reach the link again (a long watch ticks
// it, a breakpoint pauses): the server is never polled inside its own poll, whose packet it would overwrite.
int32_t PollDepth = 0;

void PollServer() {
    if (!DebugServer || PollDepth > 0) return;
    ++PollDepth;
    DebugServer->Poll();
    --PollDepth;
}

int64_t LinkNow() {
    return Timing_Time();
}

// Polls once before looking at the stop flag, so even a dialog that closes at once gets the link
// served. The lock is let go before sleeping and polling, so setting the flag does not have to
// wait for either.
void KeepAliveThreadProc() {
    PollServer();
    while (true) {
        {
            std::lock_guard<std::mutex> lock(TermMutex);
            if (KeepAliveStop) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        PollServer();
    }
}

// Writes the typed reply for a request: its header, then the sub-command outputs, its length patched.
void ProcessTypedRequest(int32_t command, DebugLink* link, IBuffer* reply, const uint8_t* packet,
                         int32_t length) {
    // The reply must be empty on entry: the length is patched at offset 4 and everything from the
    // start of the buffer is sent.
    DebugRequest request(packet, size_t(length));
    Wire_U32(reply, DEBUG_MAGIC);
    // Holds the place of the total length, which is known only after the sub-commands have written
    // their output.
    Wire_U32(reply, 0);
    Wire_U32(reply, uint32_t(command));
    request.Skip(DEBUG_HEADER_BYTES);
    // Command 19 is a batch: a count, then that many sub-commands, each with its number and its
    // arguments. The reply repeats each number before its output.
    if (command == 19) {
        // Each sub-command takes at least its own number.
        const uint32_t count = request.Count(request.U32(), 4);
        Wire_U32(reply, count);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t sub = request.S32();
            Wire_U32(reply, uint32_t(sub));
            // All sub-commands read from the same request, so each must consume exactly its own
            // arguments; otherwise the next number is read from the wrong place.
            Debug_ReadCommand(sub, reply, request);
        }
    } else {
        Debug_ReadCommand(command, reply, request);
    }
    // The size includes the 12 header bytes. A batch of no sub-commands gives 16: the header and
    // the zero count.
    const int32_t size = reply->position;
    Wire_PatchU32(reply, 4, uint32_t(size));
    link->Send(reply->data, size);
}

// Version 2 packages keep the first 128 samples after a reply and drop later ones until the next
// reply sets the count back to 0.
void RecordFrameHistory() {
    if (PackageIsVersion2) {
        if (FrameHistory.empty()) FrameHistory.assign(DEBUG_HISTORY_CAPACITY, 0.0f);
        if (HistoryCount < DEBUG_HISTORY_CAPACITY)
            FrameHistory[size_t(HistoryCount++)] = FrameMarkers_RealFps();
        return;
    }
    HistorySum = float(double(HistorySum) + double(FrameMarkers_RealFps()));
    HistoryCount += 1;
}

// The server goes with every client it still holds.
void DestroyServer() {
    if (!DebugServer) return;
    if (DebugServer->clientSet)
        for (qqSocket*& member : DebugServer->clientSet->members)
            if (member && member != DebugServer->listenSocket) {
                // Clients are deleted before Shutdown, and their entries nulled so that the set
                // holds no pointer to a freed socket. The listening socket is left out of this
                // loop.
                delete member;
                member = nullptr;
            }
    DebugServer->Shutdown();
    DebugServer.reset();
}

// TickDebugger calls this after its poll and once the debugger has disconnected, so the server is
// not destroyed inside the poll that delivered the quit command.
void KillServerAfterQuit() {
    ErrorConsole->Output("Killing debug server\n");
    DebugState.quitRequested = false;
    DestroyServer();
}

} // namespace

// Gives -1 when the link has no socket, so callers need no check of their own.
int32_t DebugLink::Send(const uint8_t* data, int32_t length) const {
    return socket ? socket->Send(data, length) : -1;
}

// ---- the server -----------------------------------------------------------------------------------

bool Debug_StartServer(int32_t port) {
    // Held locally until it listens, so a failed start leaves DebugServer as it was.
    auto server = std::make_unique<qqServer>(false);
    if (server->Start(SOCKET_KIND_STREAM, port, 1, true) < 0) return false;
    DebugServer = std::move(server);
    Debug_InstallInterpreterHooks();
    // Told from the socket itself, so a run shows where the server really listens.
    ErrorConsole->Output("Debug server listening on %s:%d\n", DebugServer->BoundAddressText().c_str(),
                         DebugServer->BoundPort());
    return true;
}

void Debug_InitRemoteInterface() {
    const char* asked = std::getenv("VEL_DEBUG_SERVER");
    // Unset and empty both mean that no debug server is wanted, and nothing is printed.
    if (!asked || !*asked) return;
    char* end = nullptr;
    const long port = std::strtol(asked, &end, 10);
    // Anything left after the digits is refused, as in "80a". A number too large for strtol comes
    // back as the largest long and fails the range test. Port 0 passes and lets the system choose.
    if (*end || port < 0 || port > 65535) {
        ErrorConsole->Output("VEL_DEBUG_SERVER: \"%s\" is not a port number; no debug server\n", asked);
        return;
    }
    if (!Debug_StartServer(int32_t(port))) {
        ErrorConsole->Output("VEL_DEBUG_SERVER: cannot listen on 127.0.0.1:%ld; no debug server\n", port);
        return;
    }
    waitingForDebugger = true;
}

bool Debug_ServerExists() {
    return DebugServer != nullptr;
}

// Gives the port really bound, which matters when port 0 was asked for; 0 here means no server.
int32_t Debug_ServerPort() {
    return DebugServer ? DebugServer->BoundPort() : 0;
}

void Debug_Reset() {
    // The thread polls the server, so it has to be stopped and joined before the server is
    // destroyed below.
    Debug_StopKeepAliveThread();
    Debug_ClearBreakpoints();
    DestroyServer();
    Network_FreeRetired();
    DebugState = DebugLinkState{};
    waitingForDebugger = false;
    Tags.clear();
    TagOverflowReported = false;
    OutputBuffer.clear();
    OutputUsed = 0;
    FrameHistory.clear();
    HistoryCount = 0;
    HistorySum = 0;
    VM_DebuggerConnected = false;
    Debug_ForgetReferences();
}

// ---- per-frame tick and the paused loop ---------------------------------------------------------------

void TickDebugger() {
    if (!DebugServer) return;
    DebugState.lastTickTime = LinkNow();
    // The poll can replace breakpoints or run script code, so it happens with them disarmed.
    // Arming afterwards also covers those the poll has just set.
    Breakpoint_DisarmAll();
    PollServer();
    Breakpoint_ArmAll();
    if (!DebugServer) return;
    // A resume request handled in the poll above clears the paused flag, so the wait can end in
    // the same tick. Object-style packages do not have their first room started here.
    if (waitingForDebugger && !Run_DebuggerPaused) {
        waitingForDebugger = false;
        if (!PackageHeader.objectStyle) Run_StartFirstRoom();
        Run_DebuggerPaused = false;
    }
    if (DebugState.pingActive) Debug_PingIP();
    if (Run_DebuggerPaused) Debug_PickInstanceAtMouse();
    // Paused ticks are left out so that they do not distort the frame timings.
    if (!Run_DebuggerPaused) RecordFrameHistory();
    if (!DebugState.connected && DebugState.quitRequested) KillServerAfterQuit();
}

bool Debug_InsideRequest() {
    return PollDepth > 0;
}

// Holds the caller until the debugger asks for a step, resumes the game, a quit arrives or the
// server is gone. Returns true only for a step; the other outcomes give false.
bool Debug_PausedLoop() {
    // Inside a request nothing could resume the game: it goes on.
    if (PollDepth > 0) return false;
    VM_StepRequest.breakRequested = false;
    Run_DebuggerPaused = true;
    while (DebugServer) {
        Debug_PickInstanceAtMouse();
        DebugState.lastTickTime = LinkNow();
        ProcessMessages();
        PollServer();
        // A negative kind means no step is pending. This is tested before the paused flag, so a
        // step wins over a resume that came in the same poll.
        if (VM_StepRequest.kind >= 0) return true;
        if (!Run_DebuggerPaused || QuitReceived) return false;
        // A short rest between passes keeps a paused game from taking a whole processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool Debug_IsConnected() {
    return DebugState.connected;
}

// Starts do not nest: a second one finds the thread running and adds nothing, and a single stop
// ends it.
void Debug_StartKeepAliveThread() {
    Profiler.SetPaused(true);
    if (KeepAliveThread.joinable()) return;
    VM_StepRequest.breakRequested = false;
    // Needs no lock, as the thread that reads it does not exist yet.
    KeepAliveStop = false;
    KeepAliveThread = std::thread(KeepAliveThreadProc);
}

void Debug_StopKeepAliveThread() {
    Profiler.SetPaused(false);
    if (!KeepAliveThread.joinable()) return;
    {
        // The lock must be released before the join. Held any longer, it would keep the thread
        // from reading the flag, and the join would never return.
        std::lock_guard<std::mutex> lock(TermMutex);
        KeepAliveStop = true;
    }
    KeepAliveThread.join();
}

void Debug_PingIP() {
    const int64_t now = LinkNow();
    // The next ping needs strictly more than the interval: after one at 1000000, a call at 1500000
    // still returns and one at 1500001 sends.
    if (now <= DebugState.lastPingTime + DEBUG_PING_INTERVAL) return;
    DebugState.lastPingTime = now;
    ErrorConsole->Output("PingIP %s Port:%d\n", DebugState.pingAddress.c_str(), DebugState.pingPort);
    const int32_t id = DebugState.pingSocket;
    // The slot is checked at each ping because the socket may have gone since the last one. The
    // time is already stored, so a missing socket is tried again after an interval, not on every
    // tick.
    if (id < 0 || id >= NETWORK_SLOT_COUNT || !Network_Slots[id].used || !Network_Slots[id].socket) return;
    const int32_t sent = Network_Slots[id].socket->SendDatagram(
        DebugState.pingAddress.c_str(), DebugState.pingPort, reinterpret_cast<const uint8_t*>(PingText),
        PING_TEXT_BYTES, true);
    DebugConsole->Output("---sent= %d\n", sent);
}

void Debug_PickInstanceAtMouse() {
    const uint8_t down = IO_MouseCheck(LINK_MOUSE_LEFT, 0) ? 1 : 0;
    // Only a change of the button matters: holding it down does not pick again, and a release is
    // merely remembered.
    if (down == DebugState.lastMouseState) return;
    DebugState.lastMouseState = down;
    if (!down) return;
    // Cleared before the search, so a press that hits nothing, or comes with no room, leaves no
    // instance picked.
    DebugState.pickedInstance = -1;
    if (!Run_Room) return;
    int32_t x = 0, y = 0;
    GetMouseRoomPos(&x, &y, 0);
    // The first hit in list order wins; marked and deactivated instances cannot be picked.
    for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext) {
        if (at->marked || at->deactivated) continue;
        if (at->CollisionPoint(float(x), float(y), true)) {
            DebugState.pickedInstance = at->id;
            return;
        }
    }
}

// ---- tags and captured output -------------------------------------------------------------------------

void Debug_AddTag(uint32_t category, const char* text) {
    // At the limit new tags are dropped and the older ones kept, until Debug_WriteTags empties the
    // list.
    if (int32_t(Tags.size()) >= DEBUG_TAG_LIMIT) {
        if (!TagOverflowReported)
            ErrorConsole->Output(
                "Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                DEBUG_TAG_LIMIT);
        TagOverflowReported = true;
        return;
    }
    // The tag needs its own copy because it outlives the call. Null counts as empty text, and
    // longer text is cut to the limit.
    std::string copy = text ? text : "";
    if (copy.size() > size_t(DEBUG_TAG_TEXT_LIMIT)) copy.resize(size_t(DEBUG_TAG_TEXT_LIMIT));
    Tags.push_back(Tag{category, std::move(copy)});
}

namespace {

// The floors below the debugger send the game's tags through the ground; they reach the link from the
// program's start.
const bool GameTagSinkInstalled = [] {
    // Runs while the program's static objects are set up. Tags is defined earlier in the same
    // source, so it is already constructed when the sink is installed.
    GameTags_SetSink(Debug_AddTag);
    return true;
}();

} // namespace

void Debug_AppendOutput(const char* text) {
    if (!text) return;
    if (OutputBuffer.empty()) OutputBuffer.assign(DEBUG_OUTPUT_CAPACITY, 0);
    const size_t length = strlen(text);
    // Text that does not fit is dropped whole, never cut. With 32760 bytes used, 6 more are taken,
    // but 7 would reach 32767 and are refused.
    if (size_t(OutputUsed) + length >= size_t(DEBUG_OUTPUT_CAPACITY - 1)) return;
    memcpy(OutputBuffer.data() + OutputUsed, text, length + 1);
    OutputUsed += int32_t(length);
}

void Debug_SetPendingError(const char* text) {
    // A newer error replaces one that has not been sent yet.
    DebugState.pendingErrorText = text ? text : "";
    DebugState.hasPendingError = true;
}

void Debug_WriteOutputText(IBuffer* reply) {
    if (OutputBuffer.empty()) {
        Debug_WriteString(reply, "");
        return;
    }
    // The length counts the ending zero: "abc" is sent as 4, its three characters and a zero byte.
    // The buffer stays allocated and is only marked empty afterwards.
    Wire_U32(reply, uint32_t(OutputUsed + 1));
    Wire_Bytes(reply, OutputBuffer.data(), size_t(OutputUsed));
    Wire_Bytes(reply, "", 1);
    OutputUsed = 0;
    OutputBuffer[0] = 0;
}

void Debug_WritePendingError(IBuffer* reply) {
    if (!DebugState.hasPendingError) {
        Debug_WriteString(reply, "");
        return;
    }
    Debug_WriteString(reply, DebugState.pendingErrorText.c_str());
    // Cleared once written, so each error is reported to the debugger one time.
    DebugState.pendingErrorText.clear();
    DebugState.hasPendingError = false;
}

// The status reply's frame timings and tags; both start over once sent.
void Debug_WriteFrameHistory(IBuffer* reply) {
    // Version 2 packages get the count, each sample and Run_FPS. Others get a single whole number:
    // a sum of 180 over 3 frames is sent as 60.
    if (PackageIsVersion2) {
        Wire_U32(reply, uint32_t(HistoryCount));
        for (int32_t i = 0; i < HistoryCount; ++i)
            Wire_F32(reply, FrameHistory[size_t(i)]);
        Wire_S32(reply, Run_FPS);
    } else {
        // No frame counted since the last reply: 0 rather than a division by zero.
        Wire_S32(reply, HistoryCount ? int32_t(double(HistorySum) / HistoryCount) : 0);
        HistorySum = 0;
    }
    HistoryCount = 0;
}

void Debug_WriteTags(IBuffer* reply) {
    // The count fits in 16 bits because Debug_AddTag stops at 4096 tags. A category keeps only its
    // low 16 bits.
    Wire_U16(reply, uint16_t(Tags.size()));
    for (const Tag& tag : Tags) {
        Wire_U16(reply, uint16_t(tag.category));
        Debug_WriteString(reply, tag.text.c_str());
    }
    Tags.clear();
    TagOverflowReported = false;
}

uint32_t Debug_MemoryInUse(IBuffer* reply) {
    // Leaves out the reply and output buffers, so that the debugger's own storage does not count
    // as the game's. The result is held at 0, since a negative number would turn into a huge
    // unsigned one.
    const int64_t used = int64_t(mallinfo2().uordblks) - 65536 - (reply ? reply->size : 0) -
                         (OutputBuffer.empty() ? 0 : DEBUG_OUTPUT_CAPACITY);
    return uint32_t(used < 0 ? 0 : used);
}

// ---- the socket server's entry points ----------------------------------------------------------------

void DebuggerDestroyIPSocket() {
    // An id of -1 means there is no socket, so calling this again only clears the active flag.
    if (DebugState.pingSocket >= 0) {
        ErrorConsole->Output("DebuggerDestroyIPSocket %d\n", DebugState.pingSocket);
        Network_Destroy(DebugState.pingSocket);
        DebugState.pingSocket = -1;
    }
    DebugState.pingActive = false;
}

void Debug_SetConnected(bool flag) {
    DebugState.connected = flag;
    VM_DebuggerConnected = flag;
    ErrorConsole->Output(flag ? "Debugger connected\n" : "Debugger disconnected\n");
    if (flag) return;
    // From here on, only for a disconnect: frame pacing and the profiler go back to their normal
    // running state, and references handed to the debugger are dropped.
    Run_PacingEnabled = true;
    Profiler.SetEnabled(false);
    Debug_ForgetReferences();
}

void Debug_SetPaused(bool flag) {
    Profiler.SetPaused(flag);
    Run_DebuggerPaused = flag;
    // Forgets where the last step began and any break still asked for, so that neither carries
    // over into the new state.
    VM_StepRequest.startLine = -1;
    VM_StepRequest.startCode = nullptr;
    VM_StepRequest.breakRequested = false;
    if (!flag) Window_BringToFront();
}

void Debug_Quit() {
    // Only notes the wish; TickDebugger takes the server down after the connection has closed.
    DebugState.quitRequested = true;
    ErrorConsole->Output("Got Debugger quit command\n");
}

// ---- packet dispatch -------------------------------------------------------------------------------------

void Debug_ReadCommand(int32_t command, IBuffer* reply, DebugRequest& request) {
    // Writes only the body of the answer; ProcessTypedRequest has already written the header or
    // the sub-command number.
    switch (command) {
    case 1:
        return Debug_SendStatus(reply, request);
    case 7:
        return Debug_SendInstances(reply, request);
    case 8:
        return Debug_SendObjects(reply, request);
    case 10:
        return Debug_EvaluateWatches(reply, request);
    case 11:
        return Debug_SendVariables(reply, request);
    case 12:
        return Debug_SendArrays(reply, request);
    case 13:
        return Debug_SendDataStructures(reply, request);
    case 15:
        return Debug_WritePickedInstance(reply, request);
    case 16:
        return Debug_SendBuffers(reply, request);
    case 17:
        return Debug_SetDataStructureValue(reply, request);
    case 18:
        return Debug_SendImages(reply, request);
    default:
        // Nothing is written for an unknown number, and 19 is one here, so batches cannot be
        // nested.
        DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
    }
}

void ProcessDebugPacket(DebugLink* link, IBuffer* reply, const uint8_t* packet, int32_t length) {
    if (!packet || length < 0) return;
    DebugRequest header(packet, size_t(length));
    // The command is the fourth word, at bytes 12 to 15, so the three words before it are skipped.
    header.Skip(12);
    const int32_t command = header.S32();
    switch (command) {
    case 2:
        return Debug_SendGameStructure(link, reply);
    case 3:
        Profiler.SetPaused(true);
        VM_StepRequest.startCode = nullptr;
        VM_StepRequest.breakRequested = false;
        Run_DebuggerPaused = true;
        VM_StepRequest.startLine = -1;
        return;
    case 4:
        Profiler.SetPaused(false);
        Run_DebuggerPaused = false;
        VM_StepRequest.startCode = nullptr;
        VM_StepRequest.breakRequested = false;
        VM_StepRequest.startLine = -1;
        Window_BringToFront();
        return;
    case 6:
        // The kind of step is the word right after the command, at bytes 16 to 19.
        return Debug_Step(header.S32());
    case 9:
        return Debug_SetBreakpoints(packet, length);
    case 14:
        return Command_GameRestart();
    case 15:
        // As a packet of its own, 15 is given the link to send its answer with. Inside a batch the
        // same number goes to Debug_WritePickedInstance, which gets only the shared reply.
        return Debug_SendPickedInstance(link, reply);
    case 20:
        return Debug_Quit();
    case 21:
        return Debug_SendQQDebug(link, reply);
    // These numbers share the typed reply form. One added here needs a case in Debug_ReadCommand
    // too, except 19, which ProcessTypedRequest unpacks itself.
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
        return ProcessTypedRequest(command, link, reply, packet, length);
    default:
        ErrorConsole->Output("ProcessDebugPacket called with unknown command %d\n", command);
    }
}
