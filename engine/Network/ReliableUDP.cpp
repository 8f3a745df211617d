/*
 * Adds checksums, numbering, acknowledgements and resends to datagrams. A send is built by
 * MakeDatagram and kept in Pending; on receipt, ReliableUDP_Receive checks the datagram and
 * RecordId notes its number for that sender, which filters duplicates and collects the numbers to
 * acknowledge. FlushAcks sends those back, and the far side then drops the matching Pending
 * records. Acknowledgements are numbered datagrams themselves, so they too are kept, resent and
 * acknowledged. ReliableUDP_Step must run regularly, as it sends overdue acknowledgements and
 * resends.
 */
#include "Network/ReliableUDP.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>
#include "Network/Network.h"
#include "Network/qqSocket.h"
#include "Base/Console.h"
#include "Support/Support_CRC32.h"
#include "Support/Support_Various.h"

namespace {

// Ring indexes run from 0 to 254. Equal indexes mean nothing is waiting, so at most 254 ids can
// wait at once.
constexpr int32_t RING_SIZE = 255;
// Both intervals are in the units of Timing_Time.
constexpr int64_t ACK_INTERVAL = 1000000;
constexpr int64_t RESEND_INTERVAL = 3000000;

// A sent data or acknowledgement datagram waiting for its acknowledgement. It keeps its own bytes, so
// nothing a script does to its buffers can change what is resent.
struct PendingDatagram {
    uint32_t packetId;
    std::vector<uint8_t> datagram;
    std::string address;
    int32_t destPort;
    // A slot index, looked up again at each resend because the socket may be gone by then.
    int32_t socketId;
    int64_t sentTime;
    int32_t resends = 0;
};

// One remote address and port as seen by one local socket. Ids from readIndex up to writeIndex
// await acknowledgement; the rest of the ring is history that still serves to spot duplicates.
struct Peer {
    std::string address;
    int32_t peerPort;
    int32_t socketId;
    uint32_t ring[RING_SIZE] = {};
    uint8_t readIndex = 0;
    uint8_t writeIndex = 0;
    int64_t lastAckTime;
};

// One sequence for all sockets and both datagram types. It starts at 1 because unused ring places
// hold 0, so an id of 0 from a known peer would pass for a duplicate.
uint32_t PacketCounter = 1;
std::list<PendingDatagram> Pending; // oldest send first
std::list<Peer> Peers;              // in order of first contact

std::vector<uint8_t> MakeDatagram(uint32_t type, uint32_t packetId, const uint8_t* payload, int32_t size) {
    std::vector<uint8_t> datagram(size_t(RELIABLE_HEADER_SIZE + size));
    Network_WriteWord(datagram.data() + 4, type);
    Network_WriteWord(datagram.data() + 8, packetId);
    if (size > 0) std::copy(payload, payload + size, datagram.begin() + RELIABLE_HEADER_SIZE);
    // Written last, since the checksum covers everything after itself: type, id and payload.
    Network_WriteWord(datagram.data(), CRC32_Buffer(datagram.data() + 4, int32_t(datagram.size()) - 4));
    return datagram;
}

int32_t SendRaw(int32_t socketId, const std::string& address, int32_t port,
                const std::vector<uint8_t>& datagram) {
    qqSocket* socket = Network_TargetSocket(socketId);
    if (!socket) return -1;
    return socket->SendDatagram(address.c_str(), port, datagram.data(), int32_t(datagram.size()), false);
}

// Sends a new numbered datagram and keeps it until it is acknowledged; the send's result.
int32_t SendNumbered(int32_t socketId, const char* address, int32_t port, uint32_t type,
                     const uint8_t* payload, int32_t size) {
    const uint32_t packetId = PacketCounter++;
    PendingDatagram record{packetId,     MakeDatagram(type, packetId, payload, size), address, port, socketId,
                           Timing_Time()};
    const int32_t r = SendRaw(socketId, record.address, port, record.datagram);
    // Kept even when the first send failed, so ReliableUDP_Step tries it again later.
    Pending.push_back(std::move(record));
    return r;
}

bool Acknowledge(uint32_t packetId) {
    const auto found =
        std::find_if(Pending.begin(), Pending.end(),
                     [packetId](const PendingDatagram& record) { return record.packetId == packetId; });
    if (found == Pending.end()) return false;
    Pending.erase(found);
    return true;
}

Peer* FindPeer(const char* address, int32_t port, int32_t socketId) {
    for (Peer& peer : Peers)
        if (peer.address == address && peer.peerPort == port && peer.socketId == socketId) return &peer;
    return nullptr;
}

// With readIndex 250 and writeIndex 3, the difference of -247 plus 255 gives 8: places 250 to 254
// and 0 to 2.
int32_t Waiting(const Peer& peer) {
    const int32_t difference = int32_t(peer.writeIndex) - int32_t(peer.readIndex);
    return difference >= 0 ? difference : difference + RING_SIZE;
}

void FlushAcks(Peer& peer) {
    const int32_t waiting = Waiting(peer);
    if (waiting == 0) return;
    std::vector<uint8_t> ids(size_t(waiting) * 4);
    for (int32_t i = 0; i < waiting; ++i)
        Network_WriteWord(ids.data() + 4 * i, peer.ring[(peer.readIndex + i) % RING_SIZE]);
    SendNumbered(peer.socketId, peer.address.c_str(), peer.peerPort, RELIABLE_TYPE_ACK, ids.data(),
                 int32_t(ids.size()));
    // The ids stay in the ring after this and are merely no longer waiting, so late copies are
    // still recognised.
    peer.readIndex = peer.writeIndex;
    peer.lastAckTime = Timing_Time();
}

enum class Recorded { Fresh, Duplicate, NoRoom };

Recorded RecordId(int32_t socketId, const char* address, int32_t port, uint32_t packetId) {
    Peer* peer = FindPeer(address, port, socketId);
    if (peer) {
        // The whole ring is searched, including ids already acknowledged. A duplicate is not
        // queued again: its id is still waiting, or has gone out in an acknowledgement that is
        // itself resent up to the limit.
        if (std::find(std::begin(peer->ring), std::end(peer->ring), packetId) != std::end(peer->ring)) {
            DebugConsole->Output("Already received packet %d from %s:%d\n", int32_t(packetId), address, port);
            return Recorded::Duplicate;
        }
    } else {
        // Every sender would otherwise be remembered for the whole run.
        if (int32_t(Peers.size()) >= RELIABLE_MAX_PEERS) {
            DebugConsole->Output("RELY: too many peers, packet from %s:%d discarded\n", address, port);
            return Recorded::NoRoom;
        }
        Peers.push_back(Peer{address, port, socketId, {}, 0, 0, Timing_Time()});
        peer = &Peers.back();
    }
    peer->ring[peer->writeIndex] = packetId;
    peer->writeIndex = uint8_t((peer->writeIndex + 1) % RING_SIZE);
    // Flushes at 254 waiting ids. One more would bring writeIndex round to readIndex, and the full
    // ring would count as empty.
    if (Waiting(*peer) == RING_SIZE - 1) FlushAcks(*peer);
    return Recorded::Fresh;
}

} // namespace

// Returns payload bytes: a send of header plus 20 gives 20. A negative error passes through, and a
// result no larger than the header, as with an empty payload, gives -4.
int32_t ReliableUDP_Send(int32_t socketId, const char* address, int32_t port, const uint8_t* data,
                         int32_t size) {
    const int32_t r = SendNumbered(socketId, address, port, RELIABLE_TYPE_DATA, data, size);
    if (r > RELIABLE_HEADER_SIZE) return r - RELIABLE_HEADER_SIZE;
    return r < 0 ? r : -4;
}

const uint8_t* ReliableUDP_Receive(int32_t socketId, const uint8_t* data, int32_t length, const char* address,
                                   int32_t port) {
    // Too short to hold a type means plain, which then fails the length test: 5 bytes are fewer
    // than 8 and get discarded.
    const uint32_t type = length >= 8 ? Network_ReadWord(data + 4) & 0xFF : RELIABLE_TYPE_PLAIN;
    const int32_t headerSize = type == RELIABLE_TYPE_PLAIN ? 8 : RELIABLE_HEADER_SIZE;
    if (length < headerSize) {
        DebugConsole->Output("RELY: short packet (%d bytes) from %s:%d, discarding!\n", length, address,
                             port);
        return nullptr;
    }
    if (CRC32_Buffer(data + 4, length - 4) != Network_ReadWord(data)) {
        DebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address,
                             port);
        return nullptr;
    }
    const uint32_t packetId = Network_ReadWord(data + 8);
    switch (type) {
    case RELIABLE_TYPE_PLAIN:
        return data + 8;
    case RELIABLE_TYPE_DATA:
        // Null for a repeat or when the peer table is full, so the caller sees the payload once.
        // With no room the id isn't recorded, hence not acknowledged.
        return RecordId(socketId, address, port, packetId) == Recorded::Fresh ? data + RELIABLE_HEADER_SIZE
                                                                              : nullptr;
    case RELIABLE_TYPE_ACK:
        // RecordId comes first so that the acknowledgement's own id is recorded even if it carries
        // no ids.
        if (RecordId(socketId, address, port, packetId) != Recorded::Fresh ||
            length < RELIABLE_HEADER_SIZE + 4)
            return nullptr;
        // A trailing part of a word is ignored: 10 bytes of ids hold two, and the last 2 bytes are
        // skipped.
        for (int32_t at = RELIABLE_HEADER_SIZE; at + 4 <= length; at += 4)
            Acknowledge(Network_ReadWord(data + at));
        return nullptr;
    default:
        DebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address,
                             port);
        return nullptr;
    }
}

void ReliableUDP_Step() {
    const int64_t now = Timing_Time();
    for (Peer& peer : Peers)
        if (now - peer.lastAckTime > ACK_INTERVAL) FlushAcks(peer);
    // At most one resend per frame, the oldest first.
    while (!Pending.empty() && Timing_Time() - Pending.front().sentTime > RESEND_INTERVAL) {
        PendingDatagram record = std::move(Pending.front());
        Pending.pop_front();
        if (record.resends >= RELIABLE_MAX_RESENDS) {
            DebugConsole->Output("RELY: packet %u to %s:%d never acknowledged, given up\n", record.packetId,
                                 record.address.c_str(), record.destPort);
            continue;
        }
        // A failed resend, such as one whose slot is now free, drops the record, and the loop
        // moves on to the next overdue one.
        if (SendRaw(record.socketId, record.address, record.destPort, record.datagram) < 0) continue;
        record.resends += 1;
        record.sentTime = Timing_Time();
        // Going to the back with a new time keeps the list oldest first, which the loop needs
        // because it looks at the front alone.
        Pending.push_back(std::move(record));
        break;
    }
}

void ReliableUDP_Reset() {
    PacketCounter = 1;
    Pending.clear();
    Peers.clear();
}

// Counts unanswered acknowledgements as well as data.
int32_t ReliableUDP_PendingCount() {
    return int32_t(Pending.size());
}
