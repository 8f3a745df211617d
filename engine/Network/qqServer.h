#pragma once
// A server listening on one port: it accepts or refuses clients, runs the server side of the
// connection handshake (or, raw, admits every client at once) and hands each client's packets on.
// A datagram server reads every datagram sent to its port, with the sender written into its
// listening socket.

#include <cstdint>
#include <string>
#include <vector>

class qqSocket;

constexpr int32_t SOCKET_SET_CAPACITY = 1024;
constexpr int32_t SERVER_MAX_CLIENTS = 1014;

// The records of a server's live set, in slots (null a free slot).
struct SocketSet {
    std::vector<qqSocket*> members = std::vector<qqSocket*>(SOCKET_SET_CAPACITY, nullptr);
    int32_t Add(qqSocket* record);
    bool Remove(qqSocket* record);
};

class qqServer {
  public:
    explicit qqServer(bool raw);
    ~qqServer();
    qqServer(const qqServer&) = delete;
    qqServer& operator=(const qqServer&) = delete;

    int32_t Start(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
    void SetId(int32_t id);
    void Poll();
    void HandleClientData(qqSocket* client, const uint8_t* data, int32_t length);
    bool RemoveClient(qqSocket* client);
    void Shutdown();
    // The port the listening socket is bound to (the one the system chose for port 0).
    int32_t BoundPort() const;
    // The dotted address the listening socket is bound to.
    std::string BoundAddressText() const;

    qqSocket* listenSocket = nullptr;
    SocketSet* clientSet = nullptr;
    std::vector<uint8_t> datagramBuffer = std::vector<uint8_t>(65536);
    int32_t clientBufferSize = 131072;
    int32_t id = -1;
    bool raw;
    bool debugger = false;
    int32_t kind = 0;
    int32_t maxClients = SERVER_MAX_CLIENTS;
    int32_t clientCount = 0;

  private:
    void PollStream();
    void PollDatagram();
    void AcceptClient();
    void Refuse(qqSocket* client);
    void Disconnect(qqSocket* client);
    void DropClient(qqSocket* client);
    void HandleDebuggerPacket(qqSocket* client, const uint8_t* data, int32_t length);
};
