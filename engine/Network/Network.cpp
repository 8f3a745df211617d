/*
 * Keeps the table that maps socket ids to sockets or servers and drives it once per frame.
 * Network_Process deletes what was retired earlier, polls the used slots and then steps the
 * reliable datagram layer. Destroying an id frees its slot at once, while the record is closed and
 * queued, so a pointer still held further up the call stack stays valid until the queue is
 * emptied. For that reason Network_FreeRetired must not run while a poll or an event is under way.
 */
#include "Network/Network.h"

#include <cstdio>
#include <vector>
#include "Network/ReliableUDP.h"
#include "Network/qqServer.h"
#include "Network/qqSocket.h"

NetworkSlot Network_Slots[NETWORK_SLOT_COUNT];

namespace {

std::vector<qqSocket*> RetiredSockets;
std::vector<qqServer*> RetiredServers;

bool ValidIndex(int32_t index) {
    return index >= 0 && index < NETWORK_SLOT_COUNT && Network_Slots[index].used;
}

void ProcessSlot(NetworkSlot& slot) {
    if (qqSocket* socket = slot.socket) {
        socket->PollConnect();
        // slot.socket is read again because the slot may have been emptied during PollConnect. The
        // local pointer can still be used then, since a retired socket is deleted later.
        if (!slot.socket || slot.acceptedClient || socket->recvBuffer.empty() || socket->connecting ||
            socket->handshaking || !socket->HasHandle())
            return;
        if (SocketKind_IsStream(socket->kind))
            socket->ReceiveStream(nullptr);
        else if (SocketKind_IsDatagram(socket->kind))
            socket->ReceiveDatagrams();
    } else if (slot.server) {
        slot.server->Poll();
    }
}

} // namespace

int32_t Network_AllocSlot() {
    for (int32_t index = 0; index < NETWORK_SLOT_COUNT; ++index)
        if (!Network_Slots[index].used) {
            // Marked used before the caller stores its record, so the index is reserved. The
            // lowest free index wins, which means ids of destroyed sockets are reused.
            Network_Slots[index] = NetworkSlot{true, false, nullptr, nullptr};
            return index;
        }
    return -1;
}

// Finds the slot by its socket pointer and gives back the index it had, or -1 when no used slot
// holds it.
int32_t Network_FreeSocketSlot(qqSocket* socket) {
    for (int32_t index = 0; index < NETWORK_SLOT_COUNT; ++index) {
        NetworkSlot& slot = Network_Slots[index];
        if (!slot.used || slot.socket != socket) continue;
        Network_Retire(socket);
        if (slot.server) Network_Retire(slot.server);
        slot = NetworkSlot{};
        return index;
    }
    return -1;
}

qqSocket* Network_TargetSocket(int32_t index) {
    if (!ValidIndex(index)) return nullptr;
    const NetworkSlot& slot = Network_Slots[index];
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->listenSocket : nullptr;
}

// Call this once per record: a second entry in the list would be deleted twice.
void Network_Retire(qqSocket* socket) {
    socket->Close();
    socket->state = SOCKET_STATE_CLOSED;
    RetiredSockets.push_back(socket);
}

void Network_Retire(qqServer* server) {
    if (server->listenSocket) server->listenSocket->Close();
    RetiredServers.push_back(server);
}

void Network_FreeRetired() {
    std::vector<qqSocket*> sockets;
    // The swap empties the shared list first, so anything retired during the deletes lands in a
    // fresh list and not in the one being walked.
    sockets.swap(RetiredSockets);
    for (qqSocket* socket : sockets)
        delete socket;
    std::vector<qqServer*> servers;
    servers.swap(RetiredServers);
    for (qqServer* server : servers)
        delete server;
}

void Network_Destroy(int32_t index) {
    if (!ValidIndex(index)) return;
    NetworkSlot& slot = Network_Slots[index];
    slot.used = false;
    slot.acceptedClient = false;
    if (qqServer* server = slot.server) {
        // Its clients stay open in their own slots and are read as plain sockets from now on.
        for (NetworkSlot& other : Network_Slots)
            if (other.acceptedClient && other.socket && server->RemoveClient(other.socket))
                other.acceptedClient = false;
        Network_Retire(server);
    } else if (qqSocket* socket = slot.socket) {
        // The slot doesn't say which server accepted this socket, so every server is asked to drop
        // it before it is retired.
        for (NetworkSlot& other : Network_Slots)
            if (other.used && other.server) other.server->RemoveClient(socket);
        Network_Retire(socket);
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

void Network_PollServers() {
    for (NetworkSlot& slot : Network_Slots)
        if (slot.used && slot.server) slot.server->Poll();
}

void Network_Process() {
    Network_FreeRetired();
    for (NetworkSlot& slot : Network_Slots)
        if (slot.used) ProcessSlot(slot);
    ReliableUDP_Step();
}

void Network_Shutdown() {
    for (int32_t index = 0; index < NETWORK_SLOT_COUNT; ++index)
        Network_Destroy(index);
    Network_FreeRetired();
    Network_ForgetEventMap();
}

void Network_Reset() {
    Network_Shutdown();
    ReliableUDP_Reset();
    Network_LastResult = 0;
    Network_ConnectTimeout = 50000;
    Network_NonBlockingConnect = false;
}
