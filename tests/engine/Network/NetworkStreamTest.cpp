// Stream sockets, packet framing, servers and the connection handshake, through the network built-ins.
#include "tests/engine/Network/NetworkFixture.h"

namespace {

using Stream = NetworkTest;

// The number beside each name is its argument count. The order is checked along with the names, so
// a new built-in needs its entry here at the matching place.
TEST_F(Stream, RegistersTheFifteenNamesInTheirOrder) {
    ExpectRegistrationOrder({{"network_create_socket", 1},
                             {"network_create_socket_ext", 2},
                             {"network_create_server", 3},
                             {"network_create_server_raw", 3},
                             {"network_connect", 3},
                             {"network_connect_raw", 3},
                             {"network_send_packet", 3},
                             {"network_send_raw", 3},
                             {"network_send_broadcast", 4},
                             {"network_send_udp", 5},
                             {"network_send_udp_raw", 5},
                             {"network_resolve", 1},
                             {"network_destroy", 1},
                             {"network_set_timeout", 3},
                             {"network_set_config", 2}},
                            true);
}

// Destroying socket 0 frees its slot for the next creation, while 1 stays taken. The last call
// asks for the other socket type and gets 2, so both types draw their ids from the same table.
TEST_F(Stream, SocketIdsAreTheLowestFreeSlots) {
    EXPECT_EQ(CallBuiltin("network_create_socket", {0}).real, 0);
    EXPECT_EQ(CallBuiltin("network_create_socket", {0}).real, 1);
    CallBuiltin("network_destroy", {0});
    EXPECT_EQ(CallBuiltin("network_create_socket", {0}).real, 0);
    EXPECT_EQ(CallBuiltin("network_create_socket", {1}).real, 2);
}

TEST_F(Stream, ServerClientLimitsAreReported) {
    struct Case {
        int maxClients;
        double result;
        const char* report;
    };
    // 1014 is the highest limit accepted and 1015 the first one refused. The accepted case comes
    // last and expects id 0, which also shows that the two refused calls left no slot occupied.
    const Case cases[] = {
        {1015, -1, "Maximum number of clients for server must be less than 1014 on this platform"},
        {0, -1, "Maximum number of clients for server cannot be less than 1"},
        {1014, 0, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a report from the case before cannot satisfy or spoil
        // this one.
        ErrorLast.clear();
        EXPECT_EQ(CallBuiltin("network_create_server", {0, 0, c.maxClients}).real, c.result) << c.maxClients;
        if (*c.report)
            EXPECT_NE(ErrorLast.find(c.report), std::string::npos) << ErrorLast;
        else
            EXPECT_EQ(ErrorLast, "");
    }
}

TEST_F(Stream, MisusedIdsAndParametersAreRefused) {
    const int32_t server = int32_t(CallBuiltin("network_create_server", {0, 0, 4}).real);
    // 5 is a slot with nothing in it, the server's id is a slot in use but not by a socket, and
    // 1024 and -1 are ids that no creation here handed out. The refused connect returns 0, the
    // same as a successful one, so the error text is what tells them apart.
    for (int id : {5, server, 1024, -1}) {
        ErrorLast.clear();
        EXPECT_EQ(CallBuiltin("network_connect", {id, "127.0.0.1", 1}).real, 0);
        EXPECT_NE(ErrorLast.find("Illegal socket index"), std::string::npos) << id;
    }
    ErrorLast.clear();
    // Option 2 for an empty slot is passed over silently with 0, whereas an unknown option number
    // gives -1 and a report.
    EXPECT_EQ(CallBuiltin("network_set_config", {2, 7}).real, 0);
    EXPECT_EQ(ErrorLast, "");
    EXPECT_EQ(CallBuiltin("network_set_config", {7, 0}).real, -1);
    EXPECT_NE(ErrorLast.find("network_set_config : unknown parameter"), std::string::npos);
    EXPECT_EQ(CallBuiltin("network_send_packet", {3, 0, 10}).real, -1);
    // A name is looked up, while a text that already is an address comes back unchanged.
    EXPECT_EQ(TextOf(CallBuiltin("network_resolve", {"localhost"})), "127.0.0.1");
    EXPECT_EQ(TextOf(CallBuiltin("network_resolve", {"10.1.2.3"})), "10.1.2.3");
}

// The script socket connected raw to a listener of the test; the test's end of the connection.
struct RawPair {
    // This is a script id, an index into Network_Slots, while peer is a handle of the host layer;
    // the two are not interchangeable. The pair owns neither: TearDown closes the peer through
    // rawHandles and resets the network.
    int32_t socket;
    int peer;
};

struct StreamPair : Stream {
    // The listener must exist before the script connects. The connect can finish before RawAccept
    // runs, because the system completes connections waiting on a listening socket, so one thread
    // is enough for both ends. A raw connect exchanges no handshake, and the first bytes on the
    // wire are those of the test.
    RawPair Connect() {
        int32_t port = 0;
        const int listener = RawListener(&port);
        const int32_t socket = int32_t(CallBuiltin("network_create_socket", {0}).real);
        EXPECT_EQ(CallBuiltin("network_connect_raw", {socket, "127.0.0.1", port}).real, 0);
        return {socket, RawAccept(listener)};
    }
};

TEST_F(StreamPair, AFramedSendPutsTheHeaderBeforeThePayload) {
    const RawPair pair = Connect();
    const std::string payload(100, 'x');
    // The result includes the header: 12 + 100 = 112.
    EXPECT_EQ(CallBuiltin("network_send_packet", {pair.socket, BufferOf(payload), 100}).real, 112);
    const std::string wire = RawReceive(pair.peer, 112);
    ASSERT_EQ(wire.size(), 112u);
    // Three little-endian words: the magic 0xDEADC0DE, the header length 12 (0x0C) and the payload
    // length 100 (0x64). The explicit length 12 is needed because the text contains zero bytes, at
    // which a plain literal would end.
    EXPECT_EQ(wire.substr(0, 12), std::string("\xDE\xC0\xAD\xDE\x0C\x00\x00\x00\x64\x00\x00\x00", 12));
    EXPECT_EQ(wire.substr(12), payload);
    // A size beyond the buffer sends what the buffer holds.
    EXPECT_EQ(CallBuiltin("network_send_raw", {pair.socket, BufferOf("abc"), 1000}).real, 3);
    EXPECT_EQ(RawReceive(pair.peer, 3), "abc");
}

TEST_F(StreamPair, PacketsAreDeliveredWholeInOrderWhateverThePieces) {
    const RawPair pair = Connect();
    // The packet is 12 + 50 = 62 bytes long, and the four pieces below cover it without a gap: 0
    // to 5, 5 to 12, 12 to 32 and 32 to 62.
    const std::string packet = Framed(std::string(50, 'p'));
    // Split inside the header and the body, with polls in between.
    for (const auto& [from, count] : {std::pair<size_t, size_t>{0, 5}, {5, 7}, {12, 20}, {32, 30}}) {
        RawSend(pair.peer, packet.substr(from, count));
        // Polling between the pieces makes the socket read each part by itself; sent without a
        // pause, the pieces could arrive together and the split would go untested.
        PumpSome(5);
    }
    ASSERT_TRUE(PumpUntil([&] { return events.size() >= 1; }));
    EXPECT_EQ(Payloads(), std::vector<std::string>{std::string(50, 'p')});
    events.clear();
    // The opposite case: two packets in one send may come in with a single read and still have to
    // raise two events, in order.
    RawSend(pair.peer, Framed("first") + Framed("second"));
    ASSERT_TRUE(PumpUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"first", "second"}));
    const SeenNetworkEvent& event = events[0];
    EXPECT_EQ(event.map.at("id"), std::to_string(pair.socket));
    // The size in the map is that of the payload, 5 for "first", without the 12 header bytes.
    EXPECT_EQ(event.map.at("size"), "5");
    EXPECT_EQ(event.map.at("ip"), "127.0.0.1");
}

// Bytes that do not begin with the magic are passed on as they came, so a framed socket can also
// hear a peer that sends raw.
TEST_F(StreamPair, UnframedBytesArriveRawHeaderAndAll) {
    const RawPair pair = Connect();
    RawSend(pair.peer, "not a header at all");
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(Payloads(), std::vector<std::string>{"not a header at all"});
}

// The buffer grows with the bytes that arrive, never to the length a header announces: a header alone
// commits no memory, and a packet far larger than the buffer still arrives whole.
TEST_F(StreamPair, AnAnnouncedLengthTakesMemoryOnlyAsItsBytesArrive) {
    const RawPair waiting = Connect();
    // 48u << 20 is 50331648 bytes announced, with 5 of them sent. No event may come yet, and the
    // receive buffer must still be within its starting size.
    RawSend(waiting.peer, Word(PACKET_MAGIC) + Word(12) + Word(48u << 20) + "start");
    PumpSome(5);
    EXPECT_TRUE(events.empty());
    EXPECT_LE(Network_Slots[waiting.socket].socket->recvSize, SCRIPT_RECEIVE_BUFFER_SIZE);
    const RawPair pair = Connect();
    const std::string large(300000, 'q');
    RawSend(pair.peer, Framed(large));
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(Payloads(), std::vector<std::string>{large});
    // The whole packet takes 300012 bytes with its header. A bound of twice that leaves room for a
    // buffer that grows by doubling.
    EXPECT_LT(Network_Slots[pair.socket].socket->recvSize, 2 * 300012);
}

TEST_F(StreamPair, AnAnnouncedLengthAboveTheLimitClosesTheConnection) {
    const RawPair pair = Connect();
    // 0xFFFFFFF0 is 4294967280, and the 12 header bytes make the 4294967292 in the debug line. In
    // a signed 32-bit number that sum would be -4 and would slip under an upper limit, so the
    // length has to be held and compared without a sign.
    RawSend(pair.peer, Word(PACKET_MAGIC) + Word(12) + Word(0xFFFFFFF0u) + "tail");
    // The handle is closed but the socket keeps its slot, which is why it can still be looked at
    // through Network_Slots afterwards.
    ASSERT_TRUE(PumpUntil([&] { return !Network_Slots[pair.socket].socket->HasHandle(); }));
    EXPECT_TRUE(events.empty());
    EXPECT_LE(Network_Slots[pair.socket].socket->recvSize, SCRIPT_RECEIVE_BUFFER_SIZE);
    EXPECT_EQ(
        consoles.debug.Lines("Network: packet of 4294967292 bytes from 127.0.0.1 is above the limit").size(),
        1u)
        << consoles.debug.text;
    // The peer sees the connection end.
    EXPECT_EQ(RawReceive(pair.peer, 1), "");
}

TEST_F(StreamPair, AnEmptyPacketRaisesItsEventWithoutABuffer) {
    const RawPair pair = Connect();
    // The packet is its header alone, 12 bytes with a length of 0. A script handling the event
    // must expect buffer -1 and not read from it.
    RawSend(pair.peer, Framed(""));
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].map.at("buffer"), "-1");
    EXPECT_EQ(events[0].map.at("size"), "0");
}

// Sends until one does not go whole; false when every try went (the peer never pushed back).
bool SendUntilRefused(int32_t socket) {
    const int32_t buffer = NetworkTest::BufferOf(std::string(60000, 's'));
    for (int tries = 0; tries < 2000; ++tries)
        if (CallBuiltin("network_send_raw", {socket, buffer, 60000}).real < 60000) return true;
    return false;
}

TEST_F(StreamPair, APeerThatStopsReadingCannotHoldASend) {
    const RawPair pair = Connect();
    // A send that waited for the peer would hang here instead of failing, so returning at all is
    // part of what is tested.
    EXPECT_TRUE(SendUntilRefused(pair.socket));
}

TEST_F(StreamPair, NetworkDebugDumpsWhatIsSent) {
    const RawPair pair = Connect();
    // The flag is global, so it is switched on for this one send and off again before the checks;
    // left on, it would add dumps to the output of later tests.
    CommandLine.networkDebug = true;
    CallBuiltin("network_send_packet", {pair.socket, BufferOf("0123456789abcdefghij"), 20});
    CommandLine.networkDebug = false;
    // The dump opens the debug text and starts at the payload's own first bytes, 30 31 32 33 for
    // "0123", not at the packet header.
    EXPECT_EQ(consoles.debug.text.find("WRI : 00000000 ::  30 31 32 33"), 0u) << consoles.debug.text;
    // A row holds 16 bytes, so the last 4 of the 20, "ghij", stand in a second row at offset 0x10.
    EXPECT_EQ(consoles.debug.Lines("00000010 ::  67 68 69 6a\t g h i j").size(), 1u) << consoles.debug.text;
}

// A handshake or raw server of the script, the test's own clients.
struct Server : Stream {
    // Type 0 is the stream kind, and port 0 lets the system choose; ServerPort gives the number
    // for the clients.
    int32_t Start(bool raw, int maxClients = 8) {
        const int32_t id = int32_t(
            CallBuiltin(raw ? "network_create_server_raw" : "network_create_server", {0, 0, maxClients})
                .real);
        EXPECT_GE(id, 0);
        return id;
    }
    // Goes through the client's half of the handshake: it reads the 18-byte greeting, sends the
    // 16-byte proof in one piece and reads the 12-byte answer. The reads have to poll, because the
    // server runs in this same thread and answers from Network_Process.
    int LoggedInClient(int32_t server) {
        const int client = RawClient(ServerPort(server));
        EXPECT_EQ(RawReceiveWhilePolling(client, 18), std::string(HANDSHAKE_GREETING, 18));
        RawSend(client, Proof(16));
        EXPECT_EQ(RawReceiveWhilePolling(client, 12),
                  Word(SERVER_ANSWER_1) + Word(SERVER_ANSWER_2) + Word(12));
        return client;
    }
    // The predicate reads after each poll, so the server gets its turn between reads. Asking for
    // no more than is still wanted leaves later bytes on the stream for the next call. A negative
    // result keeps polling; 0 means the other end closed and ends the wait with what has come so
    // far.
    std::string RawReceiveWhilePolling(int handle, size_t want) {
        std::string bytes;
        PumpUntil([&] {
            char chunk[256];
            const int32_t r =
                host::net::Recv(handle, chunk, int32_t(std::min(sizeof chunk, want - bytes.size())), 0);
            if (r > 0) bytes.append(chunk, size_t(r));
            return bytes.size() >= want || r == 0;
        });
        return bytes;
    }
};

TEST_F(Server, AValidProofAdmitsTheClientAndItsPacketsArrive) {
    const int32_t server = Start(false);
    const int client = RawClient(ServerPort(server));
    EXPECT_EQ(RawReceiveWhilePolling(client, 18), std::string(HANDSHAKE_GREETING, 18));
    EXPECT_TRUE(events.empty()); // no event before the proof
    RawSend(client, Proof(16));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(RawReceive(client, 12), Word(SERVER_ANSWER_1) + Word(SERVER_ANSWER_2) + Word(12));
    // This reference is good until the next event: Record appends to the vector, which may move
    // its elements. It is read before the next pump, and the client's id is kept as a number.
    const auto& connect = events[0].map;
    EXPECT_EQ(connect.at("type"), "1");
    // In a connect event the id is the server's and the new client's id is under "socket"; in the
    // data event further down, the id is the client's.
    EXPECT_EQ(connect.at("id"), std::to_string(server));
    const int32_t clientId = std::stoi(connect.at("socket"));
    EXPECT_NE(clientId, server);
    EXPECT_EQ(connect.at("ip"), "127.0.0.1");
    EXPECT_NE(connect.at("other_port"), "0");
    RawSend(client, Framed("hello"));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].map.at("id"), std::to_string(clientId));
    EXPECT_EQ(events[1].payload, "hello");
    // The server answers on the client's id.
    EXPECT_EQ(CallBuiltin("network_send_packet", {clientId, BufferOf("back"), 4}).real, 16);
    EXPECT_EQ(RawReceive(client, 16), Framed("back").substr(0, 12) + "back");
    host::net::Close(client);
    // The client is closed by hand to cause the disconnect, so its handle must leave the list or
    // TearDown would close it a second time. It is the only handle this test made.
    rawHandles.clear();
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2].map.at("type"), "2");
    EXPECT_EQ(events[2].map.at("socket"), std::to_string(clientId));
    EXPECT_FALSE(Network_Slots[clientId].used);
    EXPECT_EQ(Network_Slots[server].server->clientCount, 0);
}

TEST_F(Server, AWrongOrSplitProofIsRefusedWithoutAnEvent) {
    const int32_t server = Start(false);
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
    };
    // The first case has 15 where the proof needs 16. The second has the right bytes, but the
    // polls between its halves let the server see 8 of 16 first, and it refuses instead of waiting
    // for the rest.
    const Case cases[] = {
        {"third word not 16", {Proof(15)}},
        {"proof in two pieces", {Proof(16).substr(0, 8), Proof(16).substr(8)}},
    };
    for (const Case& c : cases) {
        consoles.debug.text.clear();
        const int client = RawClient(ServerPort(server));
        EXPECT_EQ(RawReceiveWhilePolling(client, 18).size(), 18u) << c.name;
        for (const std::string& piece : c.pieces) {
            RawSend(client, piece);
            PumpSome(20);
        }
        EXPECT_EQ(consoles.debug.Lines("ERROR: login failed").size(), 1u) << c.name;
        EXPECT_EQ(RawReceive(client, 1), "") << c.name; // closed
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Network_Slots[server].server->clientCount, 0);
}

TEST_F(Server, AFullServerRefusesWithBye) {
    const int32_t server = Start(false, 1);
    LoggedInClient(server);
    const int second = RawClient(ServerPort(server));
    // With the one place taken, the second client gets these 6 bytes instead of the 18-byte
    // greeting, and then the connection ends.
    EXPECT_EQ(RawReceiveWhilePolling(second, 6), "KJ:BYE");
    EXPECT_EQ(RawReceive(second, 1), "");
    EXPECT_EQ(Network_Slots[server].server->clientCount, 1);
    EXPECT_EQ(consoles.debug.Lines("Client Refused: 127.0.0.1").size(), 1u);
}

TEST_F(Server, AClientThatLeavesBeforeLoginRaisesNothing) {
    const int32_t server = Start(false);
    const int client = RawClient(ServerPort(server));
    EXPECT_EQ(RawReceiveWhilePolling(client, 18).size(), 18u);
    host::net::Close(client);
    rawHandles.clear();
    // No event will tell that the client has gone, so the server's own count is what the test
    // waits for.
    ASSERT_TRUE(PumpUntil([&] { return Network_Slots[server].server->clientCount == 0; }));
    EXPECT_TRUE(events.empty());
}

TEST_F(Server, ARawServerAdmitsAtAcceptAndSendsNothing) {
    const int32_t server = Start(true);
    const int client = RawClient(ServerPort(server));
    // The connect event comes although the client has sent nothing, since a raw server asks for no
    // proof.
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].map.at("type"), "1");
    RawSend(client, "raw bytes");
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].payload, "raw bytes");
    EXPECT_EQ(host::net::BytesAvailable(client), 0);
}

TEST_F(Server, AGameConnectsToItsOwnServerInBlockingMode) {
    const int32_t server = Start(false);
    const int32_t socket = int32_t(CallBuiltin("network_create_socket", {0}).real);
    EXPECT_EQ(CallBuiltin("network_connect", {socket, "localhost", ServerPort(server)}).real, 0);
    EXPECT_EQ(consoles.debug.Lines("Socket Connected.").size(), 1u);
    // The event is already there when the connect returns, with no pump by the test in between: a
    // blocking connect to a server in the same program has to let that server run its half of the
    // handshake.
    ASSERT_EQ(EventsOfType(1).size(), 1u);
    const int32_t clientId = std::stoi(EventsOfType(1)[0].map.at("socket"));
    CallBuiltin("network_send_packet", {socket, BufferOf("ping"), 4});
    CallBuiltin("network_send_packet", {clientId, BufferOf("pong"), 4});
    ASSERT_TRUE(PumpUntil([&] { return EventsOfType(3).size() == 2; }));
    // The two packets arrive on different sockets, and their order is not part of the test, so
    // they are looked up by the receiving id: "ping" under the client's, "pong" under the
    // connecting socket's.
    std::map<std::string, std::string> byId;
    for (const SeenNetworkEvent& event : EventsOfType(3))
        byId[event.map.at("id")] = event.payload;
    EXPECT_EQ(byId[std::to_string(clientId)], "ping");
    EXPECT_EQ(byId[std::to_string(socket)], "pong");
}

TEST_F(Server, ANonBlockingConnectEndsWithAResultEvent) {
    const int32_t server = Start(false);
    // Option 1 set to 1 makes connecting non-blocking. The 0 that network_connect then returns
    // says nothing about the outcome, which comes later in an event of type 4.
    CallBuiltin("network_set_config", {1, 1});
    const int32_t socket = int32_t(CallBuiltin("network_create_socket", {0}).real);
    EXPECT_EQ(CallBuiltin("network_connect", {socket, "127.0.0.1", ServerPort(server)}).real, 0);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(4).empty(); }));
    // A copy, because EventsOfType returns a temporary vector that is gone at the end of this
    // statement; a reference into it would dangle.
    const auto result = EventsOfType(4)[0].map;
    EXPECT_EQ(result.at("socket"), std::to_string(socket));
    EXPECT_EQ(result.at("succeeded"), "1");
    EXPECT_EQ(result.at("ip"), "127.0.0.1");
    EXPECT_EQ(EventsOfType(1).size(), 1u);
}

TEST_F(Server, ANonBlockingHandshakeWithTheWrongGreetingFails) {
    int32_t port = 0;
    const int listener = RawListener(&port);
    CallBuiltin("network_set_config", {1, 1});
    const int32_t socket = int32_t(CallBuiltin("network_create_socket", {0}).real);
    EXPECT_EQ(CallBuiltin("network_connect", {socket, "127.0.0.1", port}).real, 0);
    const int peer = RawAccept(listener);
    // 20 bytes where 18 are expected, and wrong from the first one. The attempt ends with
    // succeeded at 0 and a closed handle, while the socket itself stays in its slot.
    RawSend(peer, std::string(20, 'z')); // more than a greeting
    ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(4).empty(); }));
    EXPECT_EQ(EventsOfType(4)[0].map.at("succeeded"), "0");
    EXPECT_FALSE(Network_Slots[socket].socket->HasHandle());
}

TEST_F(Server, AClientThatStopsReadingCannotHoldTheServersSend) {
    const int32_t server = Start(true);
    RawClient(ServerPort(server));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    // The same check as for a connecting socket, here on the id of an accepted client that does
    // not read.
    EXPECT_TRUE(SendUntilRefused(std::stoi(events[0].map.at("socket"))));
}

TEST_F(Server, DestroyingTheServerLeavesItsClientsOpen) {
    const int32_t server = Start(true);
    const int client = RawClient(ServerPort(server));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    const int32_t clientId = std::stoi(events[0].map.at("socket"));
    // Accepted clients have slots of their own, so this ends the listening but not their
    // connections; a script that wants them closed must destroy them one by one.
    CallBuiltin("network_destroy", {server});
    RawSend(client, Framed("after"));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].map.at("id"), std::to_string(clientId));
    EXPECT_EQ(events[1].payload, "after");
}

TEST_F(Server, AScriptMayDestroyASocketInsideItsOwnEvent) {
    const int32_t server = Start(true);
    const int client = RawClient(ServerPort(server));
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    // Runs inside the event, after Record has copied the payload. The type check keeps it to data
    // events, whose id is the client's; in a connect event the id would be the server's.
    onEvent = [](const SeenNetworkEvent& event) {
        if (event.map.at("type") == "3") CallBuiltin("network_destroy", {std::stoi(event.map.at("id"))});
    };
    // Both packets go in one send, so "two" may already be in the receive buffer when the handler
    // destroys the socket. It must not be delivered after that, and the extra polls below give it
    // the time to show up.
    RawSend(client, Framed("one") + Framed("two"));
    ASSERT_TRUE(PumpUntil([&] { return events.size() >= 2; }));
    PumpSome(10);
    EXPECT_EQ(Payloads(), std::vector<std::string>{"one"});
    EXPECT_EQ(Network_Slots[server].server->clientCount, 0);
}

} // namespace
