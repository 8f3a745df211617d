/*
 * Wraps one socket with its buffers and turns what arrives into network events. ReceiveStream cuts
 * stream data into packets, with expectedLength and receivedLength carrying an unfinished one from
 * pass to pass; ReceiveDatagrams takes datagrams whole. Both lead to DeliverData, which strips the
 * frame header and posts the payload, though data of a server's clients passes through
 * HandleClientData first. Connecting either blocks or, with Network_NonBlockingConnect, is carried
 * on by PollConnect, which also drives the client side of the handshake. The record owns its
 * handles and closes them when destroyed.
 */
#include "Network/qqSocket.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Network/Network.h"
#include "Network/ReliableUDP.h"
#include "Network/qqServer.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Support/Support_Various.h"
#include "host/net/Net.h"
#include "Base/Bytes.h"

// Holds the result of the latest connect or failed look-up, shared by the sockets; creating a
// record sets it back to 0.
int32_t Network_LastResult = 0;
// In milliseconds. The checks multiply it by 1000 before comparing it with Timing_Time
// differences, so 50000 becomes 50000000, or 50 seconds.
int32_t Network_ConnectTimeout = 50000;
bool Network_NonBlockingConnect = false;

// Both are sent and compared by sizeof, so their sizes are part of the protocol. The greeting is
// 17 characters and the terminating zero, 18 bytes; the refusal is 6 bytes with no terminator and
// must not be used as a C string.
const char HANDSHAKE_GREETING[18] = "KJ:Ardent-Connect";
const char HANDSHAKE_REFUSAL[6] = {'K', 'J', ':', 'B', 'Y', 'E'};

namespace {

// A pass over a stream stops after this many reads, so a peer that never stops sending cannot hold a
// frame; what is left waits for the next pass.
constexpr int32_t READS_PER_PASS = 4096;

// Texts for Winsock error numbers. A number not listed gives null, on which PrintLastError prints
// nothing.
const char* ErrorText(int32_t code) {
    switch (code) {
    case 10004:
        return "Error (WSAEINTR): interrupted system call\n";
    case 10009:
        return "Error (WSAEBADF): bad file number\n";
    case 10013:
        return "Error (WSAEACCES): permission denied\n";
    case 10014:
        return "Error (WSAEFAULT): bad address\n";
    case 10022:
        return "Error (WSAEINVAL): invalid argument\n";
    case 10024:
        return "Error (WSAEMFILE): too many open files\n";
    case 10035:
        return "Error (WSAEWOULDBLOCK): operation would block\n";
    case 10036:
        return "Error (WSAEINPROGRESS): operation now in progress\n";
    case 10037:
        return "Error (WSAEALREADY): operation already in progress\n";
    case 10038:
        return "Error (WSAENOTSOCK): socket operation on non-socket\n";
    case 10039:
        return "Error (WSAEDESTADDRREQ): destination address required\n";
    case 10040:
        return "Error (WSAEMSGSIZE): message too long\n";
    case 10041:
        return "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
    case 10042:
        return "Error (WSAENOPROTOOPT): bad protocol option\n";
    case 10043:
        return "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
    case 10045:
        return "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
    case 10060:
        return "Error (WSAETIMEDOUT): Connection timed out.\n";
    case 10061:
        return "Error (WSAECONNREFUSED): Connection refused.\n";
    case 10108:
        return "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n";
    default:
        return nullptr;
    }
}

// Whether the bytes could be the start of a framed or debugger header still arriving.
bool IsHeaderPrefix(const uint8_t* bytes, int32_t count) {
    // Both possible headers are written out and compared as bytes, so a prefix that ends inside a
    // word can be judged too: with 3 bytes received, those 3 must match the first 3 of one header.
    uint8_t framed[8], debug[8];
    Network_WriteWord(framed, PACKET_MAGIC);
    Network_WriteWord(framed + 4, uint32_t(PACKET_HEADER_SIZE));
    Network_WriteWord(debug, DEBUG_PACKET_MAGIC);
    Network_WriteWord(debug + 4, DEBUG_PACKET_HEADER_WORD);
    // Only the first 8 bytes of a header are fixed; the length word behind them may hold any
    // value.
    const size_t compared = size_t(std::min(count, 8));
    return std::memcmp(bytes, framed, compared) == 0 || std::memcmp(bytes, debug, compared) == 0;
}

// The length test comes first, so no word is read from data too short to hold a header.
// DeliverData also relies on it when it subtracts the header size.
bool StartsFramed(const uint8_t* bytes, int32_t length) {
    return length >= PACKET_HEADER_SIZE && Network_ReadWord(bytes) == PACKET_MAGIC &&
           Network_ReadWord(bytes + 4) == uint32_t(PACKET_HEADER_SIZE);
}

bool ResolveAddress(const char* url, host::net::Address* address) {
    // "localhost" needs no look-up; any other spelling of it goes through one.
    const char* text = std::strcmp(url, "localhost") == 0 ? "127.0.0.1" : url;
    int32_t lookupResult = 0;
    const bool found = host::net::Resolve(text, address, &lookupResult);
    // A look-up that reports no error leaves the earlier result in place.
    if (lookupResult != 0) Network_LastResult = lookupResult;
    return found;
}

} // namespace

uint32_t Network_ReadWord(const uint8_t* at) {
    return Bytes_ReadU32(at);
}

void Network_WriteWord(uint8_t* at, uint32_t value) {
    Bytes_WriteU32(at, value);
}

void HexDump(const uint8_t* data, int32_t length) {
    // 20 bytes print as two rows, at offsets 00000000 and 00000010, the second with 4 bytes.
    for (int32_t row = 0; row < length; row += 16) {
        const int32_t end = std::min(length, row + 16);
        std::string line;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%08x :: ", unsigned(row));
        line += piece;
        for (int32_t i = row; i < end; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", data[i]);
            line += piece;
        }
        line += '\t';
        for (int32_t i = row; i < end; ++i) {
            line += ' ';
            // data is unsigned, so isalnum gets a value from 0 to 255, as it requires.
            line += std::isalnum(data[i]) ? char(data[i]) : '.';
        }
        DebugConsole->Output("%s\n", line.c_str());
    }
}

qqSocket::qqSocket(int32_t kind) : kind(kind) {
    Network_LastResult = 0;
}

// Takes over the handle, which the destructor will close.
qqSocket::qqSocket(int handle, int32_t kind, bool withBuffer) : qqSocket(kind) {
    this->handle = handle;
    if (withBuffer) AllocReceiveBuffer(CLIENT_RECEIVE_BUFFER_SIZE);
}

// replyBuffer is created by the server's debugger handling but belongs to this record. Close
// leaves -1 in handle, so a number that the system has since given to another socket is not closed
// here.
qqSocket::~qqSocket() {
    delete replyBuffer;
    host::net::Close(handle);
    host::net::Close(broadcastHandle);
}

void qqSocket::StartUp() {}

std::string qqSocket::ResolveToText(const char* text) {
    host::net::Address address;
    return ResolveAddress(text, &address) ? host::net::AddressText(address) : std::string();
}

void qqSocket::PrintLastError() {
    if (const char* text = ErrorText(host::net::LastError())) DebugConsole->Output("%s", text);
}

void qqSocket::AllocReceiveBuffer(int32_t size) {
    recvBuffer.assign(size_t(size), 0);
    recvSize = size;
}

// Only enlarges, and keeps the bytes already received. Above PACKET_MAX_LENGTH it changes nothing
// and returns false, which ReceiveStream answers by handing on what it holds.
bool qqSocket::GrowReceiveBuffer(int64_t size) {
    if (size > PACKET_MAX_LENGTH) return false;
    if (size > recvSize) {
        recvBuffer.resize(size_t(size));
        recvSize = int32_t(size);
    }
    return true;
}

void qqSocket::EnsureSendBuffer(int32_t size) {
    if (sendBuffer.size() < size_t(size)) sendBuffer.resize(size_t(size));
}

// Makes the bare socket, without the options, non-blocking mode and time-outs that
// CreateConfigured adds.
int qqSocket::CreateHandle() {
    handle = kind == SOCKET_KIND_DATAGRAM ? host::net::CreateDatagram() : host::net::CreateStream();
    return handle;
}

// Keeps a handle that is already open and only configures it. A stream option that fails ends the
// call, while failing to switch to non-blocking mode is only reported.
int32_t qqSocket::CreateConfigured() {
    if (kind != SOCKET_KIND_STREAM && kind != SOCKET_KIND_DATAGRAM) return -1;
    if (handle < 0) {
        handle = kind == SOCKET_KIND_DATAGRAM ? host::net::CreateDatagram() : host::net::CreateStream();
        if (handle < 0) {
            DebugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (kind == SOCKET_KIND_STREAM) {
        int32_t r = host::net::SetNoDelay(handle);
        if (r < 0) {
            DebugConsole->Output("Error (0x%8x): Could not set socket option\n",
                                 unsigned(host::net::LastError()));
            return r;
        }
        // Debugger sockets linger for 0 seconds, so closing drops unsent data and resets the
        // connection; for the others lingering is off. isDebugger must therefore be set before
        // this call.
        r = host::net::SetLinger(handle, isDebugger, 0);
        if (r < 0) {
            DebugConsole->Output("Error (0x%08x): Could not set socket option\n",
                                 unsigned(host::net::LastError()));
            return r;
        }
    }
    if (host::net::SetNonBlocking(handle, true) < 0)
        DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(recvTimeout, sendTimeout);
}

// The values are remembered first, so that Connect can apply them again once the connection
// stands.
int32_t qqSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    recvTimeout = receiveMs;
    sendTimeout = sendMs;
    const int32_t r = host::net::SetReceiveTimeout(handle, receiveMs);
    if (r < 0) return r;
    return host::net::SetSendTimeout(handle, sendMs);
}

// Lingering for 0 seconds makes a later close reset the connection instead of sending what is
// left.
int32_t qqSocket::SetHardClose() {
    const int32_t r = host::net::SetLinger(handle, true, 0);
    if (r < 0)
        DebugConsole->Output("Error (0x%08x): Could not set socket option\n",
                             unsigned(host::net::LastError()));
    return r;
}

// The address is marked reusable only after a plain bind has failed, and then the second bind
// decides the result.
int32_t qqSocket::Bind(uint32_t address, int32_t port) {
    int32_t r = host::net::Bind(handle, host::net::Address{address}, port);
    if (r >= 0) return r;
    DebugConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(host::net::LastError()));
    DebugConsole->Output("Setting SO_REUSEADDR and retrying...");
    host::net::SetReuseAddress(handle);
    r = host::net::Bind(handle, host::net::Address{address}, port);
    if (r < 0)
        DebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n",
                             unsigned(host::net::LastError()));
    return r;
}

int32_t qqSocket::Listen(int32_t backlog) {
    const int32_t r = host::net::Listen(handle, backlog);
    if (r < 0) DebugConsole->Output("Error: Can't listen to socket\n");
    return r;
}

int qqSocket::Accept() {
    const int accepted = host::net::Accept(handle);
    if (accepted < 0) PrintLastError();
    return accepted;
}

int32_t qqSocket::Recv(uint8_t* buffer, int32_t length, int32_t flags) {
    return host::net::Recv(handle, buffer, length, flags);
}

int32_t qqSocket::BytesAvailable() {
    return handle < 0 ? 0 : host::net::BytesAvailable(handle);
}

int32_t qqSocket::Send(const uint8_t* buffer, int32_t length) {
    return host::net::Send(handle, buffer, length, 0);
}

void qqSocket::Close() {
    host::net::Close(handle);
    handle = -1;
}

void qqSocket::PeerAddress() {
    host::net::PeerAddress(handle, &ipText, &peerPort);
}

// Returns 0 when connected or, with Network_NonBlockingConnect, when the attempt is under way and
// PollConnect is to report the outcome. Another value means failure.
int32_t qqSocket::Connect(const char* url, int32_t port) {
    host::net::Address address;
    if (!ResolveAddress(url, &address)) return -1;
    ipText = host::net::AddressText(address);
    this->port = port;
    if (handle < 0) handle = host::net::CreateStream();
    host::net::SetNoDelay(handle);
    // Non-blocking in both modes: the connect call returns at once, and the blocking mode can then
    // limit its own wait to Network_ConnectTimeout.
    if (host::net::SetNonBlocking(handle, true) < 0)
        DebugConsole->Output("ioctlsocket failed with error: %ld\n", -1L);
    const int32_t r = host::net::Connect(handle, address, port);
    // Would-block only says that the connect is in progress, so it counts as 0.
    Network_LastResult = r == host::net::ERROR_WOULD_BLOCK ? 0 : r;
    if (r != 0 && r != host::net::ERROR_WOULD_BLOCK) {
        DebugConsole->Output("Error (0x%8x): Could not set socket option\n",
                             unsigned(host::net::LastError()));
        Close();
        return r;
    }
    if (!Network_NonBlockingConnect) {
        // A connect that ends with a pending error failed, even though the socket reports ready.
        const bool ready = host::net::WaitWritable(handle, Network_ConnectTimeout) == 1;
        if (ready && host::net::PendingError(handle) == 0) {
            // Back to blocking, with the record's time-outs so that a peer that stops reading
            // cannot hold a send for ever.
            host::net::SetNonBlocking(handle, false);
            SetTimeouts(recvTimeout, sendTimeout);
        } else {
            if (!ready) DebugConsole->Output("Socket timeout connecting\n");
            Close();
            Network_LastResult = -1;
        }
        return Network_LastResult;
    }
    connecting = true;
    connectStart = Timing_Time();
    return Network_LastResult;
}

// Gives 0 when sent, -1 without a socket, -2 when sending failed and -3 when fewer bytes went out
// than asked. The socket is made on the first broadcast and kept until the record is destroyed.
int32_t qqSocket::Broadcast(int32_t port, const uint8_t* data, int32_t length) {
    if (broadcastHandle < 0) {
        broadcastHandle = host::net::CreateDatagram();
        if (broadcastHandle < 0) return -1;
        host::net::SetBroadcast(broadcastHandle);
    }
    const int32_t sent =
        host::net::SendTo(broadcastHandle, host::net::BroadcastAddress(), port, data, length);
    return sent < 0 ? -2 : sent < length ? -3 : 0;
}

// Gives the same results as Broadcast, except that -1 means the address was not found.
int32_t qqSocket::SendTo(const char* url, int32_t port, const uint8_t* data, int32_t length) {
    host::net::Address address;
    if (!ResolveAddress(url, &address)) return -1;
    const int32_t sent = host::net::SendTo(handle, address, port, data, length);
    return sent < 0 ? -2 : sent < length ? -3 : 0;
}

// The length word leaves out the header but the result counts it: 5 bytes of data give a length
// word of 5 and, when sent in full, a result of 5 plus PACKET_HEADER_SIZE.
int32_t qqSocket::SendFramed(const uint8_t* data, int32_t length) {
    if (CommandLine.networkDebug) {
        DebugConsole->Output("WRI : ");
        HexDump(data, length);
    }
    EnsureSendBuffer(length + PACKET_HEADER_SIZE);
    Network_WriteWord(sendBuffer.data(), PACKET_MAGIC);
    Network_WriteWord(sendBuffer.data() + 4, uint32_t(PACKET_HEADER_SIZE));
    Network_WriteWord(sendBuffer.data() + 8, uint32_t(length));
    if (length > 0) std::memcpy(sendBuffer.data() + PACKET_HEADER_SIZE, data, size_t(length));
    return Send(sendBuffer.data(), length + PACKET_HEADER_SIZE);
}

// Header and payload are joined in one buffer because each SendTo makes a datagram of its own.
// Success returns the total with the header; a failure returns SendTo's negative code.
int32_t qqSocket::SendDatagram(const char* url, int32_t port, const uint8_t* data, int32_t length,
                               bool framed) {
    const int32_t headerRoom = framed ? PACKET_HEADER_SIZE : 0;
    const int32_t total = length + headerRoom;
    // At least one byte, so that an empty plain datagram still has a real buffer address to send
    // from.
    EnsureSendBuffer(std::max(total, 1));
    if (length > 0) std::memcpy(sendBuffer.data() + headerRoom, data, size_t(length));
    if (framed) {
        Network_WriteWord(sendBuffer.data(), PACKET_MAGIC);
        Network_WriteWord(sendBuffer.data() + 4, uint32_t(PACKET_HEADER_SIZE));
        Network_WriteWord(sendBuffer.data() + 8, uint32_t(length));
    }
    const int32_t r = SendTo(url, port, sendBuffer.data(), total);
    return r < 0 ? r : total;
}

// Reads the start of a packet (or the rest of a header that began in an earlier pass): false when
// nothing could be read.
bool qqSocket::ReadPacketHeader() {
    if (BytesAvailable() < 1) return false;
    // Reads no further than the header, so the body and a packet behind it stay in the stream. If
    // an earlier pass left 5 bytes, only the missing ones are asked for, and they land behind
    // those 5.
    const int32_t r = Recv(recvBuffer.data() + receivedLength, PACKET_HEADER_SIZE - receivedLength, 0);
    if (r <= 0) return false;
    receivedLength += r;
    if (receivedLength < PACKET_HEADER_SIZE) {
        // The start of a header split by the stream waits for the rest; other short data is raw.
        expectedLength = IsHeaderPrefix(recvBuffer.data(), receivedLength) ? -2 : -1;
        return true;
    }
    const uint32_t first = Network_ReadWord(recvBuffer.data());
    const uint32_t second = Network_ReadWord(recvBuffer.data() + 4);
    // Held in 64 bits: the largest length word, 4294967295, plus the header size stays a large
    // positive number and meets the limit in ReceiveStream, where 32 bits would wrap it to a small
    // one.
    const int64_t third = Network_ReadWord(recvBuffer.data() + 8);
    // A framed header gives the payload's length, so the header size is added. A debugger header
    // gives the whole packet's length, raised to at least the header that has already been read.
    if (first == PACKET_MAGIC && second == uint32_t(PACKET_HEADER_SIZE))
        expectedLength = third + PACKET_HEADER_SIZE;
    else if (first == DEBUG_PACKET_MAGIC && second == DEBUG_PACKET_HEADER_WORD)
        expectedLength = std::max<int64_t>(third, PACKET_HEADER_SIZE);
    else
        expectedLength = -1;
    return true;
}

// Without a server there is no login or debugger handling to pass through, so the data is
// delivered at once.
void qqSocket::HandOn(qqServer* server, const uint8_t* data, int32_t length) {
    if (server)
        server->HandleClientData(this, data, length);
    else
        DeliverData(length, data);
}

// Clearing both lengths makes the next bytes count as the start of a packet again.
void qqSocket::FlushPartial(qqServer* server) {
    HandOn(server, recvBuffer.data(), receivedLength);
    expectedLength = 0;
    receivedLength = 0;
}

// expectedLength steers the loop: 0 at the start of a packet, -2 while part of a header is held,
// -1 for raw data without a header, and above 0 the length of the whole packet, header included.
// The result tells whether bytes were read, except that an oversized packet gives false.
bool qqSocket::ReceiveStream(qqServer* server) {
    if (recvBuffer.empty()) AllocReceiveBuffer(CLIENT_RECEIVE_BUFFER_SIZE);
    bool got = false;
    for (int32_t reads = 0; reads < READS_PER_PASS && HasHandle(); ++reads) {
        if (expectedLength == 0 || expectedLength == -2) {
            if (!ReadPacketHeader()) break;
            got = true;
            if (expectedLength == -2) continue;
            if (expectedLength > PACKET_MAX_LENGTH) {
                DebugConsole->Output(
                    "Network: packet of %lld bytes from %s is above the limit, connection closed\n",
                    static_cast<long long>(expectedLength), ipText.c_str());
                expectedLength = 0;
                receivedLength = 0;
                Close();
                return false;
            }
        }
        // The buffer grows as the bytes arrive (below), never to the length a header announces: a header
        // alone commits no memory.
        const int64_t end = expectedLength > 0 ? std::min<int64_t>(expectedLength, recvSize) : recvSize;
        const int64_t want = end - receivedLength;
        // A packet without payload is complete with its header alone, so the loop must not wait
        // for more bytes.
        const bool complete = expectedLength > 0 && receivedLength >= expectedLength;
        if (!complete && want > 0 && BytesAvailable() > 0) {
            const int32_t r = Recv(recvBuffer.data() + receivedLength, int32_t(want), 0);
            if (r <= 0) break;
            receivedLength += r;
            got = true;
        } else if (!complete) {
            break;
        }
        if (expectedLength > 0 && receivedLength >= expectedLength) {
            // Both lengths are cleared before handing on, so the record already stands at a packet
            // boundary while handlers run; the length is saved first for that reason. The loop
            // then checks the handle again, which a handler may have closed.
            const int32_t length = receivedLength;
            expectedLength = 0;
            receivedLength = 0;
            HandOn(server, recvBuffer.data(), length);
            continue;
        }
        // A framed length has already passed the limit, so only raw data can be refused room here.
        // It is then handed on in pieces, each as large as the buffer has become.
        const int64_t doubled = int64_t(recvSize) * 2;
        if (receivedLength >= recvSize &&
            !GrowReceiveBuffer(expectedLength > 0 ? std::min(expectedLength, doubled) : doubled))
            FlushPartial(server);
    }
    // Raw data has no length of its own, so what is there when the stream runs dry makes one
    // delivery. Part of a header (-2) or of a packet (above 0) stays for the next pass.
    if (HasHandle() && expectedLength != -2 && expectedLength <= 0 && receivedLength > 0)
        FlushPartial(server);
    return got;
}

void qqSocket::ReceiveDatagrams() {
    if (recvBuffer.empty()) AllocReceiveBuffer(SCRIPT_RECEIVE_BUFFER_SIZE);
    // Every pending datagram is read until none is left (an empty one included, which the count of
    // pending bytes does not show), at most a bounded number per pass.
    for (int32_t reads = 0; reads < READS_PER_PASS && HasHandle(); ++reads) {
        std::string sender;
        int32_t senderPort = 0;
        const int32_t r = host::net::RecvFrom(handle, recvBuffer.data(), recvSize, &sender, &senderPort);
        if (r < 0) break;
        ipText = sender;
        port = senderPort;
        if (!reliable) {
            DeliverData(r, recvBuffer.data());
            continue;
        }
        // Null means there is nothing to deliver. Otherwise the payload lies inside recvBuffer: in
        // a data datagram of 20 bytes it starts at 12, so 20 - 12 = 8 bytes are delivered.
        const uint8_t* payload = ReliableUDP_Receive(id, recvBuffer.data(), r, sender.c_str(), senderPort);
        if (payload) DeliverData(r - int32_t(payload - recvBuffer.data()), payload);
    }
}

// Turns one packet into one data event. A null data stands for the start of recvBuffer.
void qqSocket::DeliverData(int32_t length, const uint8_t* data) {
    if (!data) data = recvBuffer.data();
    if (CommandLine.networkDebug) {
        DebugConsole->Output("RCV : ");
        HexDump(data, length);
    }
    copyBuffer.assign(data, data + length);
    const uint8_t* payload = copyBuffer.data();
    int32_t payloadLength = length;
    if (StartsFramed(payload, length)) {
        const uint32_t announced = Network_ReadWord(payload + 8);
        // StartsFramed has made sure of a whole header, so the subtraction cannot go below zero.
        // Bytes beyond the announced length are left out: 10 bytes behind the header with 6
        // announced deliver 6.
        if (announced > uint32_t(length - PACKET_HEADER_SIZE)) {
            DebugConsole->Output("Network: packet from %s:%d announces %u bytes but holds %d, dropped\n",
                                 ipText.c_str(), port, announced, length - PACKET_HEADER_SIZE);
            return;
        }
        payload += PACKET_HEADER_SIZE;
        payloadLength = int32_t(announced);
    }
    // An empty packet still raises its event, with no buffer.
    int32_t bufferId = -1;
    if (payloadLength > 0) {
        bufferId = Buffer_Create(payloadLength, BUFFER_FIXED, 1);
        if (IBuffer* buffer = Buffer_GetById(bufferId))
            std::memcpy(buffer->data, payload, size_t(payloadLength));
    }
    Network_PostDataEvent(id, bufferId, payloadLength);
    // The buffer lives only for the event, so its content has to be used before
    // Network_PostDataEvent returns.
    if (bufferId >= 0) Buffer_Delete(bufferId);
}

// Writes from the start of recvBuffer and ignores receivedLength, so it must not run while
// ReceiveStream holds part of a packet there. Returns 0 as long as no receive buffer has been
// allocated.
int32_t qqSocket::ReadAvailable(int32_t count) {
    if (recvBuffer.empty() || count <= 0) return 0;
    if (recvSize < count) GrowReceiveBuffer(count);
    int32_t read = 0;
    while (read < count && BytesAvailable() > 0) {
        const int32_t r = Recv(recvBuffer.data() + read, count - read, 0);
        if (r < 1) break;
        read += r;
    }
    return read;
}

// Returns after the first try that brings bytes, possibly fewer than count, so callers compare the
// result with the size they need. 0 means that nothing came in time or the socket is closed.
int32_t qqSocket::WaitRead(int32_t timeoutMs, int32_t count) {
    // Each try waits at most a millisecond, so the tries also bound the wait when the clock stands
    // still (the virtual clock of test runs).
    const int64_t start = Timing_Time();
    int32_t read = 0;
    for (int32_t tries = 0; tries < timeoutMs && (read = ReadAvailable(count)) == 0 && HasHandle(); ++tries) {
        if (Timing_Time() - start > int64_t(timeoutMs) * 1000) break;
        // The peer may be a server of this same process, which could not greet or answer while
        // this loop keeps the thread.
        Network_PollServers();
        host::net::WaitReadable(handle, 1);
    }
    return read;
}

// In blocking mode 0 means that greeting and answer were both right; in non-blocking mode it only
// means that the connect has begun and PollConnect will run the handshake. The record needs its
// receive buffer beforehand, because ReadAvailable reads nothing without one.
int32_t qqSocket::ConnectHandshake(const char* url, int32_t port) {
    const int32_t r = Connect(url, port);
    if (r != 0) return r;
    if (Network_NonBlockingConnect) {
        handshakeWanted = true;
        return 0;
    }
    const int32_t greeting = WaitRead(5000, int32_t(sizeof HANDSHAKE_GREETING));
    // A server that turns the client away sends 6 bytes instead of these 18, which fails the size
    // test.
    if (greeting != int32_t(sizeof HANDSHAKE_GREETING) ||
        std::memcmp(recvBuffer.data(), HANDSHAKE_GREETING, sizeof HANDSHAKE_GREETING) != 0) {
        Close();
        return -1;
    }
    uint8_t proof[CLIENT_PROOF_SIZE];
    Network_WriteWord(proof, CLIENT_PROOF_1);
    Network_WriteWord(proof + 4, CLIENT_PROOF_2);
    Network_WriteWord(proof + 8, CLIENT_PROOF_SIZE);
    Network_WriteWord(proof + 12, CLIENT_PROOF_4);
    // Sent bare, not through SendFramed, because the server looks for CLIENT_PROOF_1 in the very
    // first word.
    Send(proof, int32_t(sizeof proof));
    if (WaitRead(5000, int32_t(SERVER_ANSWER_SIZE)) < int32_t(SERVER_ANSWER_SIZE) ||
        Network_ReadWord(recvBuffer.data()) != SERVER_ANSWER_1 ||
        Network_ReadWord(recvBuffer.data() + 4) != SERVER_ANSWER_2 ||
        Network_ReadWord(recvBuffer.data() + 8) != SERVER_ANSWER_SIZE) {
        Close();
        return -1;
    }
    DebugConsole->Output("Socket Connected.\n");
    return 0;
}

// handshakeTime starts again when the proof is sent, so the greeting and the answer each get the
// full time-out.
bool qqSocket::HandshakeExpired() const {
    return Timing_Time() - handshakeTime > int64_t(Network_ConnectTimeout) * 1000;
}

// Does one step without waiting and returns 0 for failed and closed, 1 for not finished, 2 for
// connected. handshakeState is 0 before the clock is started, 1 while the greeting is awaited and
// 3 while the answer is.
int32_t qqSocket::HandshakeStep() {
    if (handshakeState == 0) {
        handshakeTime = Timing_Time();
        DebugConsole->Output("handshake start %lld\n", static_cast<long long>(handshakeTime));
        handshakeState = 1;
        return 1;
    }
    const int32_t n = BytesAvailable();
    const bool expired = HandshakeExpired();
    if (handshakeState == 1) {
        const int32_t size = int32_t(sizeof HANDSHAKE_GREETING);
        DebugConsole->Output("handshake wait1 peek %d\n", n);
        if (expired && n == 0) {
            DebugConsole->Output("handshake wait1 time_expired %lld %lld\n",
                                 static_cast<long long>(handshakeTime),
                                 static_cast<long long>(Timing_Time()));
            Close();
            return 0;
        }
        if (!expired && n < size) {
            DebugConsole->Output("handshake wait1 %d < %d\n", n, size);
            return 1;
        }
        // Exactly the greeting must be waiting, since the server sends nothing more before it has
        // the proof. 18 bytes go on; the 6 of a refusal end here once the time is up.
        if (n != size) {
            Close();
            return 0;
        }
        const int32_t r = ReadAvailable(size);
        DebugConsole->Output("handshake wait1 read %d\n", r);
        if (r < size || std::memcmp(recvBuffer.data(), HANDSHAKE_GREETING, sizeof HANDSHAKE_GREETING) != 0) {
            Close();
            return 0;
        }
        uint8_t proof[CLIENT_PROOF_SIZE];
        Network_WriteWord(proof, CLIENT_PROOF_1);
        Network_WriteWord(proof + 4, CLIENT_PROOF_2);
        Network_WriteWord(proof + 8, CLIENT_PROOF_SIZE);
        Network_WriteWord(proof + 12, CLIENT_PROOF_4);
        Send(proof, int32_t(sizeof proof));
        handshakeTime = Timing_Time();
        handshakeState = 3;
        return 1;
    }
    // Waiting for the answer: a server may send data right behind it, which stays for the game; a
    // wait past the time-out fails whatever arrived.
    const int32_t size = int32_t(SERVER_ANSWER_SIZE);
    DebugConsole->Output("handshake wait2 peek %d\n", n);
    if (n < size) {
        if (!expired) return 1;
        Close();
        return 0;
    }
    const int32_t r = ReadAvailable(size);
    if (r >= size && Network_ReadWord(recvBuffer.data()) == SERVER_ANSWER_1 &&
        Network_ReadWord(recvBuffer.data() + 4) == SERVER_ANSWER_2 &&
        Network_ReadWord(recvBuffer.data() + 8) == SERVER_ANSWER_SIZE) {
        DebugConsole->Output("Socket Connected.\n");
        return 2;
    }
    Close();
    return 0;
}

// The flags are cleared before the event is posted, so PollConnect has no attempt left to continue
// and the failure is reported once.
void qqSocket::FailConnect() {
    connectStart = 0;
    connecting = false;
    handshaking = false;
    Close();
    Network_PostConnectResultEvent(id, false);
}

// Carries a non-blocking connect on by polling: first the connection itself, then the handshake if
// one is wanted. With a handshake, the success event is held back until the server's answer has
// been checked.
void qqSocket::PollConnect() {
    if (connecting) {
        if (host::net::WaitWritable(handle, 0) != 1) {
            if (Timing_Time() - connectStart > int64_t(Network_ConnectTimeout) * 1000) FailConnect();
            return;
        }
        if (host::net::PendingError(handle) == 0) {
            connectStart = 0;
            connecting = false;
            if (handshakeWanted) {
                // Set back to 0, as the record may have been through a handshake before. The first
                // step follows in this same call.
                handshakeState = 0;
                handshaking = true;
            } else {
                Network_PostConnectResultEvent(id, true);
            }
        }
    }
    if (!handshaking) return;
    const int32_t r = HandshakeStep();
    if (r == 0) {
        FailConnect();
    } else if (r == 2) {
        // Cleared so that later polls no longer read from the socket as part of the handshake.
        handshaking = false;
        Network_PostConnectResultEvent(id, true);
    }
}
