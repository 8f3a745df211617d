/*
 * Runs the accepting end of connections: Start opens and binds the listening socket, and each Poll
 * moves the work on. On a stream server a poll accepts new clients and lets the ready ones read;
 * their packets come back through HandleClientData, which checks the login proof before it passes
 * data on. On a datagram server the listening socket itself receives, with no client records and
 * no login. A leaving client is closed here, while its record goes to the Network functions. SetId
 * has to follow Start, as it also writes the id into the listener.
 */
#include "Network/qqServer.h"

#include <cstring>
#include <memory>
#include <string>
#include "Buffer/IBuffer.h"
#include "Debug/DebugLink.h"
#include "Network/Network.h"
#include "Network/qqSocket.h"
#include "Base/Console.h"
#include "host/net/Net.h"

// Takes the first free slot. The default limit of 1014 clients plus the listener fits into the
// 1024 slots.
int32_t SocketSet::Add(qqSocket* record) {
    for (qqSocket*& member : members)
        if (!member) {
            member = record;
            break;
        }
    return 0;
}

// Frees the slot but leaves the record alone, as the set does not own it. The result tells
// RemoveClient whether to lower the count.
bool SocketSet::Remove(qqSocket* record) {
    for (qqSocket*& member : members)
        if (member == record) {
            member = nullptr;
            return true;
        }
    return false;
}

qqServer::qqServer(bool raw) : raw(raw) {
    qqSocket::StartUp();
}

qqServer::~qqServer() {
    Shutdown();
}

// Returns 0 or a negative value. listenSocket and clientSet are assigned only at the end, so after
// a failure the listener is already deleted and Poll finds nothing to do.
int32_t qqServer::Start(int32_t kind, int32_t port, int32_t maxClients, bool debugger) {
    this->maxClients = maxClients;
    this->kind = kind;
    this->debugger = debugger;
    if (kind != SOCKET_KIND_STREAM && kind != SOCKET_KIND_DATAGRAM && kind != SOCKET_KIND_STREAM_2 &&
        kind != SOCKET_KIND_DATAGRAM_2)
        return -1;
    qqSocket* listener = new qqSocket(kind);
    // Set before CreateConfigured, which chooses the linger option by it.
    listener->isDebugger = debugger;
    listener->CreateConfigured();
    if (!listener->HasHandle()) {
        DebugConsole->Output("Error: Can't open main server socket\n");
        delete listener;
        return -1;
    }
    // The debugger's server answers only this machine; a game's server listens where the game asks.
    const uint32_t address = debugger ? host::net::LoopbackAddress() : host::net::ANY_ADDRESS;
    int32_t r = listener->Bind(address, port);
    if (r < 0) {
        DebugConsole->Output("cannot bind port ");
        delete listener;
        return r;
    }
    if (SocketKind_IsStream(kind)) {
        r = listener->Listen(5);
        if (r < 0) {
            DebugConsole->Output("cannot listen on selected port");
            delete listener;
            return r;
        }
    }
    listenSocket = listener;
    listenSocket->port = port;
    clientSet = new SocketSet;
    // The listener sits in the set so that one readiness check covers new connections as well as
    // client data; it is not counted as a client.
    clientSet->Add(listenSocket);
    return 0;
}

// Datagrams are delivered through the listener, and DeliverData posts their events under the
// socket's own id, so the listener needs the id too.
void qqServer::SetId(int32_t id) {
    this->id = id;
    if (listenSocket) listenSocket->id = id;
}

int32_t qqServer::BoundPort() const {
    return listenSocket ? host::net::BoundPort(listenSocket->handle) : 0;
}

std::string qqServer::BoundAddressText() const {
    return host::net::AddressText(listenSocket ? host::net::BoundAddress(listenSocket->handle)
                                               : host::net::Address{});
}

void qqServer::Poll() {
    if (!listenSocket || !listenSocket->HasHandle()) return;
    if (SocketKind_IsStream(kind))
        PollStream();
    else
        PollDatagram();
}

void qqServer::PollStream() {
    // The pass works on a copy of the set: events it raises may add or remove members.
    const std::vector<qqSocket*> readSet = clientSet->members;
    // Filled side by side, so index i means the same member in handles, records and ready.
    std::vector<int> handles;
    std::vector<qqSocket*> records;
    for (qqSocket* member : readSet)
        if (member && member->HasHandle()) {
            handles.push_back(member->handle);
            records.push_back(member);
        }
    std::unique_ptr<bool[]> ready(new bool[handles.size()]());
    const int32_t count = host::net::PollReadable(handles.data(), int32_t(handles.size()), ready.get());
    if (count == 0) return;
    if (count < 0) qqSocket::PrintLastError();
    for (size_t i = 0; i < records.size(); ++i) {
        qqSocket* member = records[i];
        // A member closed by an earlier event of this pass (the records stay until the next poll).
        if (!ready[i] || !member->HasHandle() || !listenSocket || !listenSocket->HasHandle()) continue;
        if (member == listenSocket) {
            AcceptClient();
            continue;
        }
        // A ready socket that yields no bytes is taken to mean that the peer has gone. An
        // oversized packet also leads to Disconnect, since ReceiveStream closes the handle but
        // leaves the state as it was.
        const bool got = member->ReceiveStream(this);
        if (!member->HasHandle() && member->state == SOCKET_STATE_CLOSED) continue; // refused at login
        if (!got || !member->HasHandle()) Disconnect(member);
    }
}

void qqServer::AcceptClient() {
    const int accepted = listenSocket->Accept();
    // Nothing is counted or given a slot until the connection is really there.
    if (accepted < 0) return;
    qqSocket* client = new qqSocket(accepted, kind, true);
    int32_t slot = -1;
    if (clientCount >= maxClients) {
        Refuse(client);
        return;
    }
    if (debugger) {
        client->isDebugger = true;
    } else {
        // A game's client needs a place in Network_Slots, whose index becomes its id; a debugger
        // client takes none, so its log line shows -1.
        slot = Network_AllocSlot();
        if (slot < 0) {
            Refuse(client);
            return;
        }
        Network_Slots[slot].acceptedClient = true;
        Network_Slots[slot].socket = client;
        client->id = slot;
    }
    clientCount += 1;
    clientSet->Add(client);
    client->PeerAddress();
    DebugConsole->Output("Client(%d) Connected: %s\n", slot, client->ipText.c_str());
    client->port = listenSocket->port;
    if (!raw) {
        client->state = SOCKET_STATE_AWAITING_LOGIN;
        const int32_t size = int32_t(sizeof HANDSHAKE_GREETING);
        // The connect event waits until HandleClientData has seen the proof. Without the whole
        // greeting the client cannot log in, so it is dropped with no event.
        if (client->Send(reinterpret_cast<const uint8_t*>(HANDSHAKE_GREETING), size) < size) {
            DebugConsole->Output("send error");
            DropClient(client);
        }
        return;
    }
    client->state = SOCKET_STATE_CONNECTED;
    Network_PostConnectEvent(id, client->id, client->port, client->peerPort, client->ipText.c_str(), true);
}

// The client is not yet in the set, the count or a slot, so deleting the record, which closes its
// handle, is enough.
void qqServer::Refuse(qqSocket* client) {
    client->PeerAddress();
    DebugConsole->Output("Client Refused: %s\n", client->ipText.c_str());
    const int32_t size = int32_t(sizeof HANDSHAKE_REFUSAL);
    if (client->Send(reinterpret_cast<const uint8_t*>(HANDSHAKE_REFUSAL), size) < size)
        DebugConsole->Output("send error");
    delete client;
}

// A client leaving before it logged in: out of the set and the count, its slot freed, no event.
void qqServer::DropClient(qqSocket* client) {
    RemoveClient(client);
    client->Close();
    // CLOSED together with a missing handle tells PollStream that this client is already dealt
    // with, so Disconnect is not run on it as well.
    client->state = SOCKET_STATE_CLOSED;
    if (client->isDebugger)
        Network_Retire(client);
    else
        Network_FreeSocketSlot(client);
}

void qqServer::Disconnect(qqSocket* client) {
    // Read before the record is closed and released, because the event below still needs these
    // values.
    const int32_t oldState = client->state;
    const int32_t port = client->port;
    const int32_t peerPort = client->peerPort;
    const std::string ip = client->ipText;
    DebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, ip.c_str());
    RemoveClient(client);
    client->Close();
    client->state = SOCKET_STATE_CLOSED;
    if (client->isDebugger) {
        if (oldState >= SOCKET_STATE_CONNECTED) {
            Debug_ClearBreakpoints();
            Debug_SetPaused(false);
            Debug_SetConnected(false);
        }
        Network_Retire(client);
        return;
    }
    const int32_t index = Network_FreeSocketSlot(client);
    // The connect event was posted when the state became CONNECTED, so the disconnect event is
    // tied to that state.
    if (oldState >= SOCKET_STATE_CONNECTED && index >= 0)
        Network_PostConnectEvent(id, index, port, peerPort, ip.c_str(), false);
}

void qqServer::PollDatagram() {
    qqSocket* listener = listenSocket;
    for (int32_t reads = 0; reads < 4096 && listener->HasHandle(); ++reads) {
        std::string sender;
        int32_t senderPort = 0;
        const int32_t r = host::net::RecvFrom(listener->handle, datagramBuffer.data(),
                                              int32_t(datagramBuffer.size()), &sender, &senderPort);
        // Only a negative result ends the pass: an empty datagram gives 0 and is still handed on.
        if (r < 0) break;
        listener->ipText = sender;
        listener->port = senderPort;
        listener->peerPort = senderPort;
        HandleClientData(listener, datagramBuffer.data(), r);
    }
}

void qqServer::HandleClientData(qqSocket* client, const uint8_t* data, int32_t length) {
    if (SocketKind_IsDatagram(kind) || client->state == SOCKET_STATE_CONNECTED) {
        if (client->isDebugger) {
            HandleDebuggerPacket(client, data, length);
            return;
        }
        client->DeliverData(length, data);
        return;
    }
    if (client->state != SOCKET_STATE_AWAITING_LOGIN) return;
    // Three words are checked, so fewer than 12 bytes fail the login; the fourth word that the
    // client sends is not looked at.
    if (length >= 12 && Network_ReadWord(data) == CLIENT_PROOF_1 &&
        Network_ReadWord(data + 4) == CLIENT_PROOF_2 && Network_ReadWord(data + 8) == CLIENT_PROOF_SIZE) {
        uint8_t answer[SERVER_ANSWER_SIZE];
        Network_WriteWord(answer, SERVER_ANSWER_1);
        Network_WriteWord(answer + 4, SERVER_ANSWER_2);
        Network_WriteWord(answer + 8, SERVER_ANSWER_SIZE);
        // Sent before the connect event, so the answer goes out ahead of whatever a handler of
        // that event sends to the client.
        client->Send(answer, int32_t(sizeof answer));
        client->state = SOCKET_STATE_CONNECTED;
        if (client->isDebugger) {
            DebuggerDestroyIPSocket();
            Debug_SetConnected(true);
        } else {
            Network_PostConnectEvent(id, client->id, client->port, client->peerPort, client->ipText.c_str(),
                                     true);
        }
        return;
    }
    DebugConsole->Output("ERROR: login failed\n");
    DropClient(client);
}

// Only whole debugger packets reach the link; the reply buffer starts empty for each.
void qqServer::HandleDebuggerPacket(qqSocket* client, const uint8_t* data, int32_t length) {
    if (length < 8 || Network_ReadWord(data) != DEBUG_PACKET_MAGIC ||
        Network_ReadWord(data + 4) != DEBUG_PACKET_HEADER_WORD)
        return;
    // Made on the first packet and kept for later ones; the socket's destructor deletes it.
    if (!client->replyBuffer) client->replyBuffer = new IBuffer(1024, BUFFER_GROW, 1);
    client->replyBuffer->Seek(0, 0);
    DebugLink link{client, 0};
    ProcessDebugPacket(&link, client->replyBuffer, data, length);
}

// Lowers the count only if the record really was in the set, so a second call for the same client
// changes nothing. The listener was never counted and is refused.
bool qqServer::RemoveClient(qqSocket* client) {
    if (!clientSet || client == listenSocket || !clientSet->Remove(client)) return false;
    clientCount -= 1;
    return true;
}

// Can run twice, as the destructor calls it too: the pointers are nulled after deletion. Deleting
// the set does not delete client records still in it.
void qqServer::Shutdown() {
    delete listenSocket;
    listenSocket = nullptr;
    delete clientSet;
    clientSet = nullptr;
    datagramBuffer.clear();
    datagramBuffer.shrink_to_fit();
}
