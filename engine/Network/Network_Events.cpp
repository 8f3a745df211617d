// The networking event (other event 68): raised the moment the poll finds its cause, with async_load
// set to one map that every network event of the run reuses.

#include "Function/Function_Data_Structures.h"
#include "Network/Network.h"
#include "Network/qqSocket.h"
#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"

namespace {

int32_t EventMap = -1;
NetworkEventRunner EventRunner;

void RunEvent() {
    AsyncLoadMap = EventMap;
    if (EventRunner)
        EventRunner();
    else
        PerformEventAllInstances(EVENT_OTHER, NETWORK_EVENT_SUBTYPE);
    AsyncLoadMap = -1;
}

// ip and port of a slot: its socket's, or its server's listening socket's.
void AddSlotAddress(int32_t socketId) {
    const qqSocket* socket = Network_TargetSocket(socketId);
    DS_MapAddStringLocked(EventMap, "ip", socket ? socket->ipText.c_str() : "");
    DS_MapAddDoubleLocked(EventMap, "port", socket ? socket->port : 0);
}

} // namespace

void Network_BeginEvent() {
    // A script may have destroyed the map it was handed; the next event gets a new one.
    DsMutex_Lock lock;
    if (EventMap >= 0 && DS_GetMap(EventMap))
        DS_MapClear(EventMap);
    else
        EventMap = DS_MapCreate();
}

int32_t Network_EventMap() {
    return EventMap;
}

void Network_SetEventRunner(NetworkEventRunner runner) {
    EventRunner = std::move(runner);
}

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* ip, bool connected) {
    Network_BeginEvent();
    DS_MapAddDoubleLocked(EventMap, "type", connected ? 1 : 2);
    DS_MapAddDoubleLocked(EventMap, "id", serverId);
    DS_MapAddDoubleLocked(EventMap, "socket", socketId);
    DS_MapAddDoubleLocked(EventMap, "port", port);
    DS_MapAddDoubleLocked(EventMap, "other_port", otherPort);
    DS_MapAddStringLocked(EventMap, "ip", ip);
    RunEvent();
}

void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size) {
    Network_BeginEvent();
    DS_MapAddDoubleLocked(EventMap, "type", 3);
    DS_MapAddDoubleLocked(EventMap, "id", socketId);
    DS_MapAddDoubleLocked(EventMap, "buffer", bufferId);
    DS_MapAddDoubleLocked(EventMap, "size", size);
    AddSlotAddress(socketId);
    RunEvent();
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded) {
    Network_BeginEvent();
    DS_MapAddDoubleLocked(EventMap, "type", 4);
    DS_MapAddDoubleLocked(EventMap, "socket", socketId);
    DS_MapAddDoubleLocked(EventMap, "id", socketId);
    DS_MapAddDoubleLocked(EventMap, "succeeded", succeeded ? 1 : 0);
    AddSlotAddress(socketId);
    RunEvent();
}

void Network_ForgetEventMap() {
    EventMap = -1;
}
