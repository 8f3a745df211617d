#pragma once
// One network endpoint: a script socket, a server's listening socket or accepted client, or the
// debugger's link. It frames packets (magic 0xDEADC0DE, header size 12, payload length, all
// little-endian), reads what is pending without ever blocking a frame, hands each packet to the game
// as a buffer, and runs the client side of the connection handshake.

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
class qqServer;

// Socket kinds: 0 stream, 1 datagram, 2 Bluetooth (none), 3 a further stream, 4 a further datagram.
constexpr int32_t SOCKET_KIND_STREAM = 0;
constexpr int32_t SOCKET_KIND_DATAGRAM = 1;
constexpr int32_t SOCKET_KIND_BLUETOOTH = 2;
constexpr int32_t SOCKET_KIND_STREAM_2 = 3;
constexpr int32_t SOCKET_KIND_DATAGRAM_2 = 4;
inline bool SocketKind_IsStream(int32_t kind) {
    return kind == SOCKET_KIND_STREAM || kind == SOCKET_KIND_STREAM_2;
}
inline bool SocketKind_IsDatagram(int32_t kind) {
    return kind == SOCKET_KIND_DATAGRAM || kind == SOCKET_KIND_DATAGRAM_2;
}

// Connection states.
constexpr int32_t SOCKET_STATE_NONE = 0;
constexpr int32_t SOCKET_STATE_AWAITING_LOGIN = 1;
constexpr int32_t SOCKET_STATE_CONNECTED = 2;
constexpr int32_t SOCKET_STATE_CLOSED = 3;

constexpr uint32_t PACKET_MAGIC = 0xDEADC0DE;
constexpr int32_t PACKET_HEADER_SIZE = 12;
constexpr uint32_t DEBUG_PACKET_MAGIC = 0xBE11C0DE;
constexpr uint32_t DEBUG_PACKET_HEADER_WORD = 44;
// The largest packet a peer may announce (header included); a longer one ends the connection, so no
// peer can make the runner allocate more than this.
constexpr int64_t PACKET_MAX_LENGTH = 64LL * 1024 * 1024;

constexpr int32_t SCRIPT_RECEIVE_BUFFER_SIZE = 65536;
constexpr int32_t CLIENT_RECEIVE_BUFFER_SIZE = 4096;

// Module state.
extern int32_t Network_LastResult;
extern int32_t Network_ConnectTimeout; // milliseconds
extern bool Network_NonBlockingConnect;

class qqSocket {
  public:
    explicit qqSocket(int32_t kind);
    qqSocket(int handle, int32_t kind, bool withBuffer);
    ~qqSocket();
    qqSocket(const qqSocket&) = delete;
    qqSocket& operator=(const qqSocket&) = delete;

    static void StartUp();
    static void PrintLastError();
    // The dotted IPv4 address of a name ("localhost" without a look-up); empty when it has none.
    static std::string ResolveToText(const char* text);

    void AllocReceiveBuffer(int32_t size);
    int CreateHandle();
    int32_t CreateConfigured();
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int32_t SetHardClose();
    int32_t Bind(uint32_t address, int32_t port);
    int32_t Listen(int32_t backlog);
    int Accept();
    int32_t Recv(uint8_t* buffer, int32_t length, int32_t flags);
    int32_t BytesAvailable();
    int32_t Send(const uint8_t* buffer, int32_t length);
    void Close();
    void PeerAddress();
    int32_t Connect(const char* url, int32_t port);
    int32_t Broadcast(int32_t port, const uint8_t* data, int32_t length);
    int32_t SendTo(const char* url, int32_t port, const uint8_t* data, int32_t length);

    int32_t SendFramed(const uint8_t* data, int32_t length);
    int32_t SendDatagram(const char* url, int32_t port, const uint8_t* data, int32_t length, bool framed);
    bool ReceiveStream(qqServer* server);
    void ReceiveDatagrams();
    void DeliverData(int32_t length, const uint8_t* data);
    int32_t ReadAvailable(int32_t count);
    int32_t WaitRead(int32_t timeoutMs, int32_t count);

    int32_t ConnectHandshake(const char* url, int32_t port);
    int32_t HandshakeStep();
    void PollConnect();

    bool HasHandle() const { return handle >= 0; }

    int handle = -1;
    int broadcastHandle = -1;
    int32_t kind;
    int32_t state = SOCKET_STATE_NONE;
    bool isDebugger = false;
    bool connecting = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    int32_t handshakeState = 0;
    int64_t handshakeTime = 0;
    int64_t connectStart = 0;
    IBuffer* replyBuffer = nullptr;
    // Receive buffer (recvSize bytes, only grows), staging for framed and datagram sends, and the
    // copy of a delivered packet.
    std::vector<uint8_t> recvBuffer;
    int32_t recvSize = 0;
    std::vector<uint8_t> sendBuffer;
    std::vector<uint8_t> copyBuffer;
    int32_t id = -1;
    std::string ipText;
    int32_t port = 0;
    int32_t peerPort = 0;
    int32_t recvTimeout = 120;
    int32_t sendTimeout = 120;
    // Total length of the packet being read: 0 none, -1 raw data, -2 a header still arriving, else
    // header plus payload.
    int64_t expectedLength = 0;
    int32_t receivedLength = 0;

  private:
    bool ReadPacketHeader();
    void ReadHeaderRest();
    bool StartPacket();
    void HandOn(qqServer* server, const uint8_t* data, int32_t length);
    void FlushPartial(qqServer* server);
    bool GrowReceiveBuffer(int64_t size);
    void EnsureSendBuffer(int32_t size);
    bool HandshakeExpired() const;
    void FailConnect();
    void Disconnected();
};

// The greeting a handshake server sends at accept (with its terminating zero) and the refusal.
extern const char HANDSHAKE_GREETING[18];
extern const char HANDSHAKE_REFUSAL[6];
// The proof a client sends after the greeting and the server's answer to a valid proof.
constexpr uint32_t CLIENT_PROOF_1 = 0xCAFEBABE;
constexpr uint32_t CLIENT_PROOF_2 = 0xDEADB00B;
constexpr uint32_t CLIENT_PROOF_SIZE = 16;
constexpr uint32_t CLIENT_PROOF_4 = 0x00000001;
constexpr uint32_t SERVER_ANSWER_1 = 0xDEAFBEAD;
constexpr uint32_t SERVER_ANSWER_2 = 0xF00DBEEB;
constexpr uint32_t SERVER_ANSWER_SIZE = 12;

// Little-endian words of the wire.
uint32_t Network_ReadWord(const uint8_t* at);
void Network_WriteWord(uint8_t* at, uint32_t value);

// The "-networkdebug" dump: rows of 16 bytes, offset, hex and the printable characters.
void HexDump(const uint8_t* data, int32_t length);
