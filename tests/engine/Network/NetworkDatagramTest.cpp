// Datagram sockets and servers, the networking event map, broadcast through the test's loopback
// destination, and reliable datagrams on an injected clock.
#include <set>
#include "Support/Support_CRC32.h"
#include "Support/Support_Various.h"
#include "tests/engine/Network/NetworkFixture.h"

namespace {

struct Datagram : NetworkTest {
    // Type 1 asks for a datagram socket, and port 0 leaves the choice of port to the system;
    // SocketPort reads the real number afterwards.
    int32_t Socket() { return int32_t(CallBuiltin("network_create_socket_ext", {1, 0}).real); }
};

TEST_F(Datagram, FramedAndRawDatagramsArriveAsPackets) {
    const int32_t a = Socket(), b = Socket();
    // A framed send returns the whole datagram: a 12-byte header and 5 payload bytes make 17. The
    // raw send below adds nothing and returns 4.
    EXPECT_EQ(CallBuiltin("network_send_udp", {a, "127.0.0.1", SocketPort(b), BufferOf("hello"), 5}).real,
              17);
    EXPECT_EQ(CallBuiltin("network_send_udp_raw", {a, "localhost", SocketPort(b), BufferOf("raw!"), 4}).real,
              4);
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"hello", "raw!"}));
    const auto& map = events[0].map;
    // The id is the receiving socket's, while ip and port name the sender.
    EXPECT_EQ(map.at("id"), std::to_string(b));
    EXPECT_EQ(map.at("ip"), "127.0.0.1");
    EXPECT_EQ(map.at("port"), std::to_string(SocketPort(a)));
}

TEST_F(Datagram, BadDatagramsAreDroppedAndTheSocketGoesOn) {
    const int32_t socket = Socket();
    const int peer = RawDatagram();
    // The header announces 100 payload bytes but 5 follow, so this datagram leaves one debug line
    // and no event.
    RawSendTo(peer, SocketPort(socket), Word(PACKET_MAGIC) + Word(12) + Word(100) + "short");
    // An empty datagram still raises an event, with buffer -1 and size 0, so it is the first of
    // the two awaited below.
    RawSendTo(peer, SocketPort(socket), "");
    RawSendTo(peer, SocketPort(socket), "after");
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(consoles.debug.Lines("Network: packet from 127.0.0.1:").size(), 1u) << consoles.debug.text;
    EXPECT_EQ(events[0].map.at("buffer"), "-1");
    EXPECT_EQ(events[0].map.at("size"), "0");
    EXPECT_EQ(events[1].payload, "after");
}

TEST_F(Datagram, EveryEventHandsOutTheSameMapAndATemporaryBuffer) {
    const int32_t socket = Socket();
    const int peer = RawDatagram();
    RawSendTo(peer, SocketPort(socket), "one");
    RawSendTo(peer, SocketPort(socket), "two");
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    // Record notes AsyncLoadMap while the event runs. Both events share one map, so a handler that
    // needs the values later must copy them.
    EXPECT_EQ(events[0].mapId, events[1].mapId);
    EXPECT_EQ(events[0].mapId, Network_EventMap());
    EXPECT_EQ(AsyncLoadMap, -1);
    // The first buffer went when its event ended (the second may reuse its id for its own).
    EXPECT_EQ(events[0].bufferId, events[1].bufferId);
    EXPECT_EQ(Buffer_GetById(events[1].bufferId), nullptr);
}

TEST_F(Datagram, ADatagramServerNamesItselfAndTheSender) {
    // No handshake comes first on a datagram server: the peer's first datagram is delivered at
    // once, under the server's own id.
    const int32_t server = int32_t(CallBuiltin("network_create_server", {1, 0, 4}).real);
    const int peer = RawDatagram();
    RawSendTo(peer, ServerPort(server), Framed("to server"));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    const auto& map = events[0].map;
    EXPECT_EQ(map.at("id"), std::to_string(server));
    EXPECT_EQ(map.at("ip"), "127.0.0.1");
    EXPECT_EQ(map.at("port"), std::to_string(host::net::BoundPort(peer)));
    EXPECT_EQ(events[0].payload, "to server");
}

TEST_F(Datagram, BroadcastReturnsTheSizeGiven) {
    // With broadcast pointed at loopback, a raw peer of this test can receive it.
    host::net::SetBroadcastAddress(host::net::Address{host::net::LoopbackAddress()});
    const int32_t socket = Socket();
    const int peer = RawDatagram();
    EXPECT_EQ(
        CallBuiltin("network_send_broadcast", {socket, host::net::BoundPort(peer), BufferOf("shout!!"), 7})
            .real,
        7);
    // The bytes arrive without a header, so a broadcast goes out raw.
    EXPECT_EQ(RawReceiveDatagram(peer), "shout!!");
    EXPECT_EQ(CallBuiltin("network_send_broadcast", {socket, host::net::BoundPort(peer), 999, 7}).real, -1);
    EXPECT_NE(ErrorLast.find("Illegal Buffer ID"), std::string::npos);
}

// In microseconds. SetUp does not reset it, so time runs on from one test to the next and the
// tests rely on differences.
int64_t FakeNow = 1000000;

// Runs the reliable datagrams on a clock that moves by Advance or the injected sleep. PumpUntil
// sleeps in real time, so polling alone does not bring a resend or an acknowledgement due.
struct Reliable : Datagram {
    void SetUp() override {
        Datagram::SetUp();
        Timing_SetClock([] { return FakeNow; }, [](int64_t milliseconds) { FakeNow += milliseconds * 1000; });
    }
    void TearDown() override {
        // The clock functions outlive the fixture, so they are taken out here; a later test would
        // otherwise run on a clock that stands still.
        Timing_SetClock(nullptr, nullptr);
        Datagram::TearDown();
    }
    // This just moves the time: Advance(1.1) adds 1100000. Whatever has come due goes out in the
    // next Network_Process.
    static void Advance(double seconds) { FakeNow += int64_t(seconds * 1000000); }
    // A reliable datagram as a peer would send it.
    static std::string Numbered(uint32_t type, uint32_t id, const std::string& payload) {
        std::string body = Word(type) + Word(id) + payload;
        return Word(CRC32_Buffer(body.data(), int32_t(body.size()))) + body;
    }
    // A plain (type 0) datagram: no packet id, the payload right after the type.
    static std::string Plain(const std::string& payload) {
        std::string body = Word(0) + payload;
        return Word(CRC32_Buffer(body.data(), int32_t(body.size()))) + body;
    }
    // With option 2 set for a socket, network_send_udp writes the numbered, checksummed form in
    // place of the framed one.
    int32_t ReliableSocket() {
        const int32_t socket = Socket();
        CallBuiltin("network_set_config", {2, socket});
        return socket;
    }
};

TEST_F(Reliable, TheChecksumIsCrc32WithoutTheFinalInversion) {
    // The standard CRC-32 of these nine digits is 0xCBF43926; without the last inversion the
    // result is its complement, 0x340BC6D9.
    EXPECT_EQ(CRC32_Buffer("123456789", 9), 0x340BC6D9u);
}

TEST_F(Reliable, ASendIsANumberedChecksummedDatagram) {
    const int32_t socket = ReliableSocket();
    const int peer = RawDatagram();
    const std::string payload(100, 'r');
    // The result counts the payload alone: 100, although checksum, type and id bring the datagram
    // to 112 bytes.
    EXPECT_EQ(CallBuiltin("network_send_udp",
                          {socket, "127.0.0.1", host::net::BoundPort(peer), BufferOf(payload), 100})
                  .real,
              100);
    EXPECT_EQ(RawReceiveDatagram(peer), Numbered(1, 1, payload));
    // The raw peer sends no acknowledgement, so the datagram stays pending.
    EXPECT_EQ(ReliableUDP_PendingCount(), 1);
}

TEST_F(Reliable, DuplicatesDamagedAndShortDatagramsAreDropped) {
    const int32_t socket = ReliableSocket();
    const int peer = RawDatagram();
    const int32_t port = SocketPort(socket);
    const std::string datagram = Numbered(1, 7, "once");
    std::string damaged = Numbered(1, 8, "damaged");
    // Checksum, type and id fill bytes 0 to 11, so index 13 is the first 'a' of the payload;
    // changing it leaves the checksum stale.
    damaged[13] ^= 0x20;
    // One case for each rule: a repeated id 7, a stale checksum, two short ones (3 bytes, and 10
    // of a 12-byte header), and an unknown type 9 whose checksum is right. The plain one is
    // accepted without an id.
    for (const std::string& bytes :
         {datagram, datagram, damaged, std::string("abc"), Numbered(1, 9, "").substr(0, 10),
          Numbered(9, 10, "odd"), Plain("plain")})
        RawSendTo(peer, port, bytes);
    RawSendTo(peer, port, Numbered(1, 11, "last"));
    ASSERT_TRUE(PumpUntil([&] { return Payloads().size() >= 3; }));
    PumpSome(5);
    const std::string sender = "127.0.0.1:" + std::to_string(host::net::BoundPort(peer));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"once", "plain", "last"}));
    EXPECT_EQ(consoles.debug.Lines("Already received packet 7 from " + sender).size(), 1u)
        << consoles.debug.text;
    EXPECT_EQ(
        consoles.debug.Lines("RELY: crc on incoming packet from " + sender + " does not match, discarding!")
            .size(),
        1u);
    EXPECT_EQ(consoles.debug.Lines("RELY: short packet").size(), 2u);
    EXPECT_EQ(consoles.debug.Lines("RELY: malformed packet from " + sender + " (unknown type).  discarding!")
                  .size(),
              1u);
}

TEST_F(Reliable, ReceivedIdsAreAcknowledgedInOneDatagramASecond) {
    const int32_t socket = ReliableSocket();
    const int peer = RawDatagram();
    // The ids 3, 6, ... 30 have gaps, so the acknowledgement has to list what arrived; a count or
    // a range would not match.
    for (uint32_t id = 1; id <= 10; ++id)
        RawSendTo(peer, SocketPort(socket), Numbered(1, id * 3, "data"));
    ASSERT_TRUE(PumpUntil([&] { return Payloads().size() == 10; }));
    EXPECT_EQ(host::net::WaitReadable(peer, 0), 0); // nothing before a second has passed
    Advance(1.1);
    Network_Process();
    std::string ids;
    for (uint32_t id = 1; id <= 10; ++id)
        ids += Word(id * 3);
    // Type 2 carries the ids as its payload and has an id of its own: 12 + 10 * 4 = 52 bytes.
    EXPECT_EQ(RawReceiveDatagram(peer), Numbered(2, 1, ids));
    EXPECT_EQ(host::net::WaitReadable(peer, 0), 0);
}

TEST_F(Reliable, AnAcknowledgementEndsTheResends) {
    const int32_t socket = ReliableSocket();
    const int peer = RawDatagram();
    const int32_t peerPort = host::net::BoundPort(peer);
    for (int i = 0; i < 3; ++i)
        CallBuiltin("network_send_udp", {socket, "127.0.0.1", peerPort, BufferOf("x"), 1});
    EXPECT_EQ(ReliableUDP_PendingCount(), 3);
    // 50 is the acknowledgement's own id; the words after it, 1 to 3, are the ids it settles. The
    // size is 3 * 4 + 3 * 4 = 24.
    const std::string ack = Numbered(2, 50, Word(1) + Word(2) + Word(3));
    EXPECT_EQ(ack.size(), 24u);
    RawSendTo(peer, SocketPort(socket), ack);
    ASSERT_TRUE(PumpUntil([&] { return ReliableUDP_PendingCount() == 0; }));
    EXPECT_TRUE(events.empty()); // acknowledgements never reach the game
}

TEST_F(Reliable, AnUnansweredDatagramIsResentThenGivenUp) {
    const int32_t socket = ReliableSocket();
    const int peer = RawDatagram();
    CallBuiltin("network_send_udp", {socket, "127.0.0.1", host::net::BoundPort(peer), BufferOf("again"), 5});
    // Taking the original off the peer first means that anything readable later is a resend.
    const std::string first = RawReceiveDatagram(peer);
    // 2.9 seconds falls just short of the resend time; the steps of 3.1 below go past it.
    Advance(2.9);
    Network_Process();
    EXPECT_EQ(host::net::WaitReadable(peer, 0), 0);
    for (int resend = 0; resend < RELIABLE_MAX_RESENDS; ++resend) {
        Advance(3.1);
        Network_Process();
        // A resend repeats the same bytes, id included, so a receiver that already has it can drop
        // it as a duplicate.
        EXPECT_EQ(RawReceiveDatagram(peer), first) << resend;
    }
    // With the resends used up, the next time due drops the datagram and writes one debug line.
    Advance(3.1);
    Network_Process();
    EXPECT_EQ(ReliableUDP_PendingCount(), 0);
    EXPECT_EQ(consoles.debug.Lines("RELY: packet 1 to 127.0.0.1:").size(), 1u) << consoles.debug.text;
}

TEST_F(Reliable, EveryDatagramArrivesOnceDespiteLosses) {
    const int32_t a = ReliableSocket(), b = ReliableSocket();
    host::net::SetDatagramDropInterval(10);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(CallBuiltin("network_send_udp", {a, "127.0.0.1", SocketPort(b), BufferOf(std::to_string(i)),
                                                   int(std::to_string(i).size())})
                      .real,
                  double(std::to_string(i).size()));
    // The predicate also moves the clock by 0.25 seconds a pass, so 12 passes make 3 seconds,
    // about one resend time. Negated below, it stays false once 100 payloads are in, so those 200
    // passes run to the end and cover 50 seconds.
    const auto advancing = [&] {
        Advance(0.25);
        return Payloads().size() >= 100;
    };
    EXPECT_TRUE(PumpUntil(advancing, 4000));
    // Time for every resend still waiting: none of them may reach the game again.
    PumpUntil([&] { return !advancing(); }, 200);
    const std::vector<std::string> payloads = Payloads();
    // The count catches a duplicate and the set catches a loss: 99 different payloads with one
    // repeated would give 100 here and 99 below.
    EXPECT_EQ(payloads.size(), 100u);
    std::set<std::string> distinct(payloads.begin(), payloads.end());
    EXPECT_EQ(distinct.size(), 100u);
}

} // namespace
