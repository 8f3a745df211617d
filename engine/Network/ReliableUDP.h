#pragma once
// Reliable datagrams: numbered, checksummed (CRC-32 of bytes 4 on, no final inversion), resent every
// 3 s until the peer acknowledges them; the receiver drops duplicates and damaged datagrams and
// acknowledges what it received at most once a second per peer (at once when 254 ids wait).
//
// Datagram: checksum u32, type u32 (0 plain, 1 data, 2 acknowledgement), packet id u32 (types 1, 2),
// then the payload or the acknowledged ids (u32 each); all little-endian.

#include <cstdint>

constexpr int32_t RELIABLE_HEADER_SIZE = 12;
constexpr uint32_t RELIABLE_TYPE_PLAIN = 0;
constexpr uint32_t RELIABLE_TYPE_DATA = 1;
constexpr uint32_t RELIABLE_TYPE_ACK = 2;
// Peers remembered at most; datagrams of further senders are dropped.
constexpr int32_t RELIABLE_MAX_PEERS = 1024;
// Resends of an unanswered datagram before it is given up.
constexpr int32_t RELIABLE_MAX_RESENDS = 20;

int32_t ReliableUDP_Send(int32_t socketId, const char* address, int32_t port, const uint8_t* data,
                         int32_t size);
// The payload's start within data, or null to drop the datagram.
const uint8_t* ReliableUDP_Receive(int32_t socketId, const uint8_t* data, int32_t length, const char* address,
                                   int32_t port);
void ReliableUDP_Step();
// Forgets every peer and pending datagram and restarts the packet ids at 1.
void ReliableUDP_Reset();
// Datagrams waiting for their acknowledgement (tests).
int32_t ReliableUDP_PendingCount();
