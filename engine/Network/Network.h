#pragma once
// The socket table (1,024 slots; a slot's index is the socket id scripts hold), the per-frame network
// poll, the networking events (other event 68) and the network built-ins.

#include <cstdint>
#include <functional>

class qqSocket;
class qqServer;

constexpr int32_t NETWORK_SLOT_COUNT = 1024;
constexpr int32_t NETWORK_EVENT_SUBTYPE = 68;

struct NetworkSlot {
    bool used = false;
    bool acceptedClient = false; // read by its server's poll, not by the per-frame socket read
    qqSocket* socket = nullptr;
    qqServer* server = nullptr;
};
extern NetworkSlot Network_Slots[NETWORK_SLOT_COUNT];

int32_t Network_AllocSlot();
int32_t Network_FreeSocketSlot(qqSocket* socket);
void Network_Destroy(int32_t index);
void Network_PollServers();
void Network_Process();
void Network_Shutdown();
void Network_InitFunctions();
// The slot's socket, or the listening socket of its server; null for a bad id or a free slot.
qqSocket* Network_TargetSocket(int32_t index);

// Records closed while an event may still be using them are kept here and freed at the start of the
// next poll (and at shutdown), so a script that destroys a socket inside its own event is safe.
void Network_Retire(qqSocket* socket);
void Network_Retire(qqServer* server);
void Network_FreeRetired();

// Events (each runs at once, with async_load set to the one event map of the run).
void Network_BeginEvent();
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* ip, bool connected);
void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size);
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);
// The map id every network event hands the game (-1 until the first event).
int32_t Network_EventMap();
// Runs the event for the game; tests replace it to watch the events (null restores the game's).
using NetworkEventRunner = std::function<void()>;
void Network_SetEventRunner(NetworkEventRunner runner);
// The data-structure tables were emptied: the next event makes a new map.
void Network_ForgetEventMap();

// Puts the module back to its start (tests): every socket destroyed, settings at their defaults.
void Network_Reset();
