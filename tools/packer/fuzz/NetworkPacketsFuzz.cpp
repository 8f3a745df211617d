// libFuzzer target: bytes from a peer, read as a stream (framed packets, raw data, a header split or
// announcing too much) through the socket's receive path, handed to a handshake server as a client's
// login, and read as one reliable datagram; every delivered packet becomes a buffer and an event.
#include "Buffer/Buffer_Manager.h"
#include "Network/Network.h"
#include "Network/ReliableUDP.h"
#include "Network/qqServer.h"
#include "Network/qqSocket.h"
#include "Base/Console.h"
#include "host/net/Net.h"

#include <algorithm>

namespace {
DummyConsole silent;

void ReadAsStream(const uint8_t* data, size_t size) {
    host::net::Handle reader = -1, writer = -1;
    if (!host::net::CreateStreamPair(&reader, &writer)) return;
    host::net::SetNonBlocking(writer, true);
    qqSocket socket(reader, SOCKET_KIND_STREAM, true);
    // Written in pieces with a pass after each, as a peer's bytes arrive over several frames.
    const size_t piece = std::max<size_t>(1, data[0]);
    for (size_t at = 1; at < size && socket.HasHandle(); at += piece) {
        host::net::Send(writer, data + at, int32_t(std::min(piece, size - at)), 0);
        socket.ReceiveStream(nullptr);
    }
    host::net::Close(writer);
    socket.ReceiveStream(nullptr);
}

void ReadAsLogin(const uint8_t* data, size_t size) {
    qqServer server(false);
    qqSocket* client = new qqSocket(-1, SOCKET_KIND_STREAM, true);
    client->state = SOCKET_STATE_AWAITING_LOGIN;
    server.HandleClientData(client, data, int32_t(size));
    server.HandleClientData(client, data, int32_t(size));
    // A client refused at login frees its socket-table slot; this one has none, so it is freed here.
    delete client;
}

void ReadAsDatagram(const uint8_t* data, size_t size) {
    qqSocket socket(SOCKET_KIND_DATAGRAM);
    const uint8_t* payload = ReliableUDP_Receive(0, data, int32_t(size), "127.0.0.1", 1);
    if (payload) socket.DeliverData(int32_t(size - size_t(payload - data)), payload);
    socket.DeliverData(int32_t(size), data);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    Network_SetEventRunner([] {});
    ReadAsStream(data, size);
    ReadAsLogin(data, size);
    ReadAsDatagram(data, size);
    ReliableUDP_Reset();
    Network_Reset();
    Buffer_DeleteAll();
    return 0;
}
