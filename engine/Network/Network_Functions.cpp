// The network_ built-ins: sockets and servers in the socket table, connects, sends, name look-up and
// the settings of the socket layer.

#include <algorithm>
#include <cstdio>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Builtin.h"
#include "Network/Network.h"
#include "Network/ReliableUDP.h"
#include "Network/qqServer.h"
#include "Network/qqSocket.h"
#include "Base/ErrorReport.h"
#include "host/net/Net.h"

namespace {

// Reporting does not leave the built-in; the caller decides whether to return or carry on.
void NonFatal(const char* text) {
    ReportScriptError(text, false);
}

// The socket record of a socket slot; a free slot, a server's slot or a bad id has none.
qqSocket* SlotSocket(int32_t index) {
    if (index < 0 || index >= NETWORK_SLOT_COUNT || !Network_Slots[index].used) return nullptr;
    return Network_Slots[index].socket;
}

// The bytes of a buffer a send may read: never more than the buffer holds.
struct SendBytes {
    const uint8_t* data = nullptr;
    int32_t size = 0;
};
// Asking for 500 bytes of a 64-byte buffer gives 64, and a negative size gives 0. The data pointer
// is the buffer's own, not a copy, so it must be used before the buffer can change. False means no
// such buffer, and out is then untouched.
bool BufferBytes(int32_t bufferId, int32_t size, SendBytes* out) {
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (!buffer) return false;
    out->data = buffer->data;
    out->size = std::clamp(size, 0, buffer->size);
    return true;
}

// Returns the slot index as the socket id, or -1. Unbound datagram sockets get their handle here,
// while other unbound kinds are left without one. With bound set, a handle is made for each kind
// and then tied to the port.
int32_t CreateSocket(int32_t kind, bool bound, int32_t port) {
    qqSocket::StartUp();
    if (kind == SOCKET_KIND_BLUETOOTH) NonFatal("Error: Bluetooth not yet implemented");
    const int32_t index = Network_AllocSlot();
    if (index < 0) {
        NonFatal("Cannot allocate any more sockets");
        return -1;
    }
    qqSocket* socket = new qqSocket(kind);
    // Stored before the handle is made, so that Network_Destroy finds the socket and closes it if
    // the bind fails.
    Network_Slots[index].socket = socket;
    socket->id = index;
    socket->AllocReceiveBuffer(SCRIPT_RECEIVE_BUFFER_SIZE);
    if (!bound) {
        if (SocketKind_IsDatagram(kind)) socket->CreateHandle();
        return index;
    }
    socket->CreateHandle();
    // SOCKET_KIND_STREAM_2 skips the bind and keeps its slot, so port has no effect for it.
    if (kind != SOCKET_KIND_STREAM_2 && socket->Bind(host::net::ANY_ADDRESS, port) < 0) {
        Network_Destroy(index);
        return -1;
    }
    return index;
}

// Accepts 1 up to and including SERVER_MAX_CLIENTS clients. Both limits are checked before a slot
// is taken, so a refused call leaves the table as it was.
int32_t CreateServer(int32_t kind, int32_t port, int32_t maxClients, bool raw) {
    qqSocket::StartUp();
    if (maxClients > SERVER_MAX_CLIENTS) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Maximum number of clients for server must be less than %d on this platform",
                      SERVER_MAX_CLIENTS);
        NonFatal(text);
        return -1;
    }
    if (maxClients < 1) {
        NonFatal("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    if (kind == SOCKET_KIND_BLUETOOTH) NonFatal("Error: Bluetooth not yet implemented");
    const int32_t index = Network_AllocSlot();
    if (index < 0) {
        NonFatal("Cannot allocate anymore sockets");
        return -1;
    }
    qqServer* server = new qqServer(raw);
    Network_Slots[index].server = server;
    // The id has not been returned to the script yet, so a server that fails to start is deleted
    // directly instead of being retired, and its slot is cleared for the next caller.
    if (server->Start(kind, port, maxClients, false) < 0) {
        delete server;
        Network_Slots[index] = NetworkSlot{};
        return -1;
    }
    server->SetId(index);
    return index;
}

VEL_BUILTIN(F_NetworkCreateSocket) {
    // The failure value is in place before the arguments are read, and CreateSocket's index or -1
    // then replaces it.
    ValueSetReal(result, -1);
    ValueSetReal(result, CreateSocket(GivenInt32(args, argc, 0), false, 0));
}

// The second argument is the local port; a failed bind gives -1 and leaves no slot taken.
VEL_BUILTIN(F_NetworkCreateSocketExt) {
    ValueSetReal(result, -1);
    ValueSetReal(result, CreateSocket(GivenInt32(args, argc, 0), true, GivenInt32(args, argc, 1)));
}

VEL_BUILTIN(F_NetworkCreateServer) {
    ValueSetReal(result, -1);
    ValueSetReal(result, CreateServer(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                      GivenInt32(args, argc, 2), false));
}

// Differs from F_NetworkCreateServer in the raw flag alone, which goes to the qqServer
// constructor.
VEL_BUILTIN(F_NetworkCreateServerRaw) {
    ValueSetReal(result, -1);
    ValueSetReal(result, CreateServer(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1),
                                      GivenInt32(args, argc, 2), true));
}

// The socket a connect acts on; a missing record is reported.
qqSocket* ConnectTarget(int32_t index) {
    qqSocket* socket = SlotSocket(index);
    if (!socket) NonFatal("Illegal socket index");
    return socket;
}

// Failure before the connect gives 0 here, not the -1 of the create and send built-ins. The id
// must belong to a socket slot, as a server's id is reported as illegal.
VEL_BUILTIN(F_NetworkConnect) {
    ValueSetReal(result, 0);
    qqSocket::StartUp();
    if (argc != 3) {
        NonFatal("Illegal argument count");
        return;
    }
    qqSocket* socket = ConnectTarget(GivenInt32(args, argc, 0));
    if (!socket) return;
    ValueSetReal(result, socket->ConnectHandshake(GivenString(args, argc, 1), GivenInt32(args, argc, 2)));
}

// Goes straight to Connect without the handshake, and does not check the argument count itself.
VEL_BUILTIN(F_NetworkConnectRaw) {
    ValueSetReal(result, 0);
    qqSocket::StartUp();
    qqSocket* socket = ConnectTarget(GivenInt32(args, argc, 0));
    if (!socket) return;
    ValueSetReal(result, socket->Connect(GivenString(args, argc, 1), GivenInt32(args, argc, 2)));
}

// Network_TargetSocket also takes a server's id, in which case the send goes to its listening
// socket. An unknown socket or buffer gives -1 without a report.
VEL_BUILTIN(F_NetworkSendPacket) {
    ValueSetReal(result, -1);
    qqSocket* socket = Network_TargetSocket(GivenInt32(args, argc, 0));
    SendBytes bytes;
    if (!socket || !BufferBytes(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), &bytes)) return;
    ValueSetReal(result, socket->SendFramed(bytes.data, bytes.size));
}

// Same look-ups as F_NetworkSendPacket, but the bytes go out through Send without framing.
VEL_BUILTIN(F_NetworkSendRaw) {
    ValueSetReal(result, -1);
    qqSocket* socket = Network_TargetSocket(GivenInt32(args, argc, 0));
    SendBytes bytes;
    if (!socket || !BufferBytes(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), &bytes)) return;
    ValueSetReal(result, socket->Send(bytes.data, bytes.size));
}

VEL_BUILTIN(F_NetworkSendBroadcast) {
    ValueSetReal(result, -1);
    qqSocket::StartUp();
    qqSocket* socket = Network_TargetSocket(GivenInt32(args, argc, 0));
    SendBytes bytes;
    // The buffer is tested before the socket, so a bad buffer is reported even when the socket id
    // is bad too; a bad socket alone just gives -1.
    if (!BufferBytes(GivenInt32(args, argc, 2), GivenInt32(args, argc, 3), &bytes)) {
        NonFatal("Illegal Buffer ID");
        return;
    }
    if (!socket) return;
    const int32_t r = socket->Broadcast(GivenInt32(args, argc, 1), bytes.data, bytes.size);
    // Success returns the payload size and not the count from Broadcast: 20 bytes of payload give
    // 20. Errors pass through unchanged.
    ValueSetReal(result, r < 0 ? r : bytes.size);
}

// Arguments are socket, address, port, buffer and size, in that order.
void SendUdp(ScriptValue* result, int32_t argc, ScriptValue* args, bool framed) {
    ValueSetReal(result, -1);
    const int32_t index = GivenInt32(args, argc, 0);
    qqSocket* socket = Network_TargetSocket(index);
    SendBytes bytes;
    if (!socket || !BufferBytes(GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), &bytes)) return;
    const char* url = GivenString(args, argc, 1);
    const int32_t port = GivenInt32(args, argc, 2);
    // Null for a server's slot, so datagrams sent through a server never take the reliable path. A
    // raw send skips it too, even on a socket marked reliable, and so is neither numbered nor
    // resent.
    qqSocket* own = SlotSocket(index);
    // The reliable layer gets the index and not the pointer, because it looks the slot up again
    // for each resend.
    if (framed && own && own->reliable)
        ValueSetReal(result, ReliableUDP_Send(index, url, port, bytes.data, bytes.size));
    else
        ValueSetReal(result, socket->SendDatagram(url, port, bytes.data, bytes.size, framed));
}

VEL_BUILTIN(F_NetworkSendUdp) {
    SendUdp(result, argc, args, true);
}

VEL_BUILTIN(F_NetworkSendUdpRaw) {
    SendUdp(result, argc, args, false);
}

VEL_BUILTIN(F_NetworkResolve) {
    // A name look-up may be the first network call of the run, so the socket layer is started here
    // as well.
    qqSocket::StartUp();
    ValueSetString(result, qqSocket::ResolveToText(GivenString(args, argc, 0)).c_str());
}

VEL_BUILTIN(F_NetworkDestroy) {
    // Network_Destroy ignores an unknown or already destroyed id.
    Network_Destroy(GivenInt32(args, argc, 0));
}

// Stays 0 when the id has no socket. For a server, the timeouts are set on its listening socket.
VEL_BUILTIN(F_NetworkSetTimeout) {
    ValueSetReal(result, 0);
    qqSocket* socket = Network_TargetSocket(GivenInt32(args, argc, 0));
    if (socket)
        ValueSetReal(result, socket->SetTimeouts(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)));
}

// Parameters 0 and 1 change settings shared by all sockets, while 2 to 4 act on the one socket
// whose id is the second argument.
VEL_BUILTIN(F_NetworkSetConfig) {
    ValueSetReal(result, 0);
    const int32_t parameter = GivenInt32(args, argc, 0);
    switch (parameter) {
    case 0:
        Network_ConnectTimeout = GivenInt32(args, argc, 1);
        return;
    case 1:
        Network_NonBlockingConnect = GivenBool(args, argc, 1);
        return;
    // 2 turns reliable datagrams on for the socket, 3 turns them off, and 4 asks for a hard close.
    // Only 4 replaces the result of 0.
    case 2:
    case 3:
    case 4: {
        const int32_t index = GivenInt32(args, argc, 1);
        // A free or out-of-range id is ignored quietly here. A server's id passes this test and is
        // then reported by ConnectTarget.
        if (index < 0 || index >= NETWORK_SLOT_COUNT || !Network_Slots[index].used) return;
        qqSocket* socket = ConnectTarget(index);
        if (!socket) return;
        if (parameter == 4)
            ValueSetReal(result, socket->SetHardClose());
        else
            socket->reliable = parameter == 2;
        return;
    }
    default:
        NonFatal("network_set_config : unknown parameter");
        ValueSetReal(result, -1);
        return;
    }
}

// The first number in a row matches the arguments its function reads, such as 4 for
// network_send_broadcast, which uses args[0] to args[3]. Keep the two in step.
const BuiltinRow NetworkBuiltins[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 1},
    {"network_create_server", F_NetworkCreateServer, 3, 1},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 1},
    {"network_connect", F_NetworkConnect, 3, 1},
    {"network_connect_raw", F_NetworkConnectRaw, 3, 1},
    {"network_send_packet", F_NetworkSendPacket, 3, 1},
    {"network_send_raw", F_NetworkSendRaw, 3, 1},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4, 1},
    {"network_send_udp", F_NetworkSendUdp, 5, 1},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 1},
    {"network_resolve", F_NetworkResolve, 1, 1},
    {"network_destroy", F_NetworkDestroy, 1, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3, 1},
    {"network_set_config", F_NetworkSetConfig, 2, 1},
};

} // namespace

void Network_InitFunctions() {
    // Only free slots are reset, so sockets that are already open survive this call.
    for (NetworkSlot& slot : Network_Slots)
        if (!slot.used) slot = NetworkSlot{};
    BuiltinRows_Add(NetworkBuiltins);
}
