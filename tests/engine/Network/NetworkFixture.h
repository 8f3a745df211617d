#pragma once
// The network built-ins over loopback: sockets, servers and raw peers of the test's own, ephemeral
// ports only, and a record of every networking event with what its map and buffer held while it ran.

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Network/Network.h"
#include "Network/ReliableUDP.h"
#include "Network/qqServer.h"
#include "Network/qqSocket.h"
#include "host/net/Net.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/PackageFixture.h"

struct SeenNetworkEvent {
    int32_t mapId;
    std::map<std::string, std::string> map;
    std::string payload; // the event buffer's bytes
    int32_t bufferId;
};

struct NetworkTest : BuiltinFamilyTest<Network_InitFunctions> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        Network_Reset();
        Network_SetEventRunner([this] { Record(); });
    }
    void TearDown() override {
        Network_Reset();
        Network_SetEventRunner(nullptr);
        host::net::SetBroadcastAddress(host::net::Address{host::net::LoopbackAddress()});
        host::net::SetDatagramDropInterval(-1);
        for (int handle : rawHandles)
            host::net::Close(handle);
        Buffer_DeleteAll();
        BuiltinFamilyTest::TearDown();
    }

    void Record() {
        SeenNetworkEvent seen{AsyncLoadMap, AsyncMapContents(AsyncLoadMap), {}, -1};
        if (seen.map.count("buffer")) {
            seen.bufferId = std::stoi(seen.map["buffer"]);
            if (IBuffer* buffer = Buffer_GetById(seen.bufferId))
                seen.payload.assign(reinterpret_cast<const char*>(buffer->data), size_t(buffer->size));
        }
        events.push_back(seen);
        if (onEvent) onEvent(seen);
    }
    // The events of one type.
    std::vector<SeenNetworkEvent> EventsOfType(int type) const {
        std::vector<SeenNetworkEvent> found;
        for (const SeenNetworkEvent& event : events)
            if (event.map.at("type") == std::to_string(type)) found.push_back(event);
        return found;
    }
    std::vector<std::string> Payloads() const {
        std::vector<std::string> payloads;
        for (const SeenNetworkEvent& event : EventsOfType(3))
            payloads.push_back(event.payload);
        return payloads;
    }

    // Polls as the frame step does until `done` holds, in a bounded number of passes.
    static bool PumpUntil(const std::function<bool()>& done, int passes = 3000) {
        for (int pass = 0; pass < passes; ++pass) {
            Network_Process();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A few passes for what should not happen.
    static void PumpSome(int passes = 30) {
        PumpUntil([] { return false; }, passes);
    }

    static int32_t BufferOf(const std::string& bytes) {
        const int32_t id = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        std::memcpy(Buffer_GetById(id)->data, bytes.data(), bytes.size());
        return id;
    }
    static std::string Word(uint32_t value) {
        std::string bytes(4, '\0');
        Network_WriteWord(reinterpret_cast<uint8_t*>(bytes.data()), value);
        return bytes;
    }
    static std::string Framed(const std::string& payload) {
        return Word(PACKET_MAGIC) + Word(12) + Word(uint32_t(payload.size())) + payload;
    }
    static std::string Proof(uint32_t third) {
        return Word(CLIENT_PROOF_1) + Word(CLIENT_PROOF_2) + Word(third) + Word(0x12345678);
    }

    static int32_t ServerPort(int32_t serverId) { return Network_Slots[serverId].server->BoundPort(); }
    static int32_t SocketPort(int32_t socketId) {
        return host::net::BoundPort(Network_Slots[socketId].socket->handle);
    }

    // A raw stream peer of the test, connected (blocking) to a loopback port.
    int RawClient(int32_t port) {
        const int handle = host::net::CreateStream();
        rawHandles.push_back(handle);
        EXPECT_EQ(host::net::Connect(handle, host::net::Address{host::net::LoopbackAddress()}, port), 0);
        return handle;
    }
    // A raw listening stream socket of the test on an ephemeral loopback port.
    int RawListener(int32_t* port) {
        const int handle = host::net::CreateStream();
        rawHandles.push_back(handle);
        host::net::Bind(handle, host::net::Address{host::net::LoopbackAddress()}, 0);
        host::net::Listen(handle, 5);
        *port = host::net::BoundPort(handle);
        return handle;
    }
    int RawAccept(int listener) {
        EXPECT_EQ(host::net::WaitReadable(listener, 5000), 1);
        const int handle = host::net::Accept(listener);
        rawHandles.push_back(handle);
        return handle;
    }
    int RawDatagram() {
        const int handle = host::net::CreateDatagram();
        rawHandles.push_back(handle);
        host::net::Bind(handle, host::net::Address{host::net::LoopbackAddress()}, 0);
        return handle;
    }
    static void RawSend(int handle, const std::string& bytes) {
        ASSERT_EQ(host::net::Send(handle, bytes.data(), int32_t(bytes.size()), 0), int32_t(bytes.size()));
    }
    static void RawSendTo(int handle, int32_t port, const std::string& bytes) {
        host::net::SendTo(handle, host::net::Address{host::net::LoopbackAddress()}, port, bytes.data(),
                          int32_t(bytes.size()));
    }
    // Everything that arrives on a raw stream within a bounded wait, until `want` bytes came or the
    // peer closed.
    static std::string RawReceive(int handle, size_t want) {
        std::string bytes;
        for (int tries = 0; tries < 500 && bytes.size() < want; ++tries) {
            if (host::net::WaitReadable(handle, 10) != 1) continue;
            char chunk[4096];
            const int32_t r = host::net::Recv(handle, chunk, int32_t(sizeof chunk), 0);
            if (r <= 0) break;
            bytes.append(chunk, size_t(r));
        }
        return bytes;
    }
    // One datagram on a raw datagram socket, within a bounded wait; empty when none came.
    static std::string RawReceiveDatagram(int handle, int32_t* senderPort = nullptr) {
        if (host::net::WaitReadable(handle, 2000) != 1) return {};
        char datagram[65536];
        std::string sender;
        int32_t port = 0;
        const int32_t r = host::net::RecvFrom(handle, datagram, int32_t(sizeof datagram), &sender, &port);
        if (senderPort) *senderPort = port;
        return r > 0 ? std::string(datagram, size_t(r)) : std::string();
    }

    ConsoleCapture consoles;
    std::vector<SeenNetworkEvent> events;
    std::function<void(const SeenNetworkEvent&)> onEvent;
    std::vector<int> rawHandles;
};
