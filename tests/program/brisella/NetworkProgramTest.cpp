// Networking in the whole program: two fixture games on loopback, one a server and one a client,
// exchange 100 packets over a stream, and 100 reliable datagrams while the test switch drops every
// tenth datagram either sends.
#include "ProgramRun.h"
#include "host/net/Net.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace {

// The port of a loopback socket the system chose, closed again for the server to take.
int32_t FreePort(bool stream) {
    const int handle = stream ? host::net::CreateStream() : host::net::CreateDatagram();
    host::net::Bind(handle, host::net::Address{host::net::LoopbackAddress()}, 0);
    const int32_t port = host::net::BoundPort(handle);
    host::net::Close(handle);
    return port;
}

struct PeerRun {
    ProgramResult result;
    std::vector<std::string> lines;   // the fixture's own lines, in order
    std::map<int, int> receivedTimes; // how often each number was printed as received
};

// Runs both games at once, each in its own folder, and collects what each printed.
void RunPair(const char* mode, int32_t port, const std::vector<std::pair<std::string, std::string>>& extra,
             PeerRun* server, PeerRun* client) {
    const std::vector<uint8_t> package = NetworkFixturePackage();
    TempFolder serverHome, serverWork, clientHome, clientWork;
    const auto run = [&](const char* role, const TempFolder& home, const TempFolder& work, PeerRun* out) {
        WritePackageFile(work / "net.pkg", package);
        ProgramRun program;
        program.program = "brisella_fixture_play";
        program.args = {"-headless", "-game", "net.pkg", "-output", "run.log", "-debugoutput", "run.log"};
        program.folder = work.Path();
        // Frames are paced by the real clock (a peer's resends wait real seconds for the other); the
        // frame limit only ends a run whose peer never answered.
        program.env = {{"VEL_DISPLAY", "none"},
                       {"XDG_DATA_HOME", home.Path()},
                       {"VEL_TEST", "1"},
                       {"VEL_TEST_FRAMES", "5400"},
                       {kNetworkFixtureRoleVariable, role},
                       {kNetworkFixtureModeVariable, mode},
                       {kNetworkFixturePortVariable, std::to_string(port)}};
        program.env.insert(program.env.end(), extra.begin(), extra.end());
        out->result = RunBrisella(program);
        std::istringstream in(ReadText(work / "run.log"));
        for (std::string line; std::getline(in, line);) {
            for (const char* prefix : {"socket ", "connected", "client ", "received ", "done"})
                if (line.rfind(prefix, 0) == 0) out->lines.push_back(line);
            if (line.rfind("received ", 0) == 0) ++out->receivedTimes[std::stoi(line.substr(9))];
        }
    };
    std::thread serverThread(run, "server", std::cref(serverHome), std::cref(serverWork), server);
    std::thread clientThread(run, "client", std::cref(clientHome), std::cref(clientWork), client);
    serverThread.join();
    clientThread.join();
}

// Each number 0 to 99 printed as received exactly once.
void ExpectEachOnce(const PeerRun& peer, const char* who) {
    EXPECT_EQ(peer.receivedTimes.size(), size_t(kNetworkFixturePackets)) << who;
    for (const auto& [number, times] : peer.receivedTimes) {
        EXPECT_GE(number, 0) << who;
        EXPECT_LT(number, kNetworkFixturePackets) << who;
        EXPECT_EQ(times, 1) << who << " received " << number;
    }
}

TEST(NetworkProgram, TwoGamesExchangePacketsOverAStreamInOrder) {
    PeerRun server, client;
    RunPair("tcp", FreePort(true), {}, &server, &client);
    ASSERT_EQ(server.result.exitCode, 0) << server.result.out << server.result.err;
    ASSERT_EQ(client.result.exitCode, 0) << client.result.out << client.result.err;
    std::vector<std::string> expected = {"socket 0", "client connected"};
    for (int n = 0; n < kNetworkFixturePackets; ++n)
        expected.push_back("received " + std::to_string(n));
    expected.push_back("client disconnected");
    EXPECT_EQ(server.lines, expected);
    expected = {"socket 0", "connected"};
    for (int n = 0; n < kNetworkFixturePackets; ++n)
        expected.push_back("received " + std::to_string(n));
    EXPECT_EQ(client.lines, expected);
}

TEST(NetworkProgram, ReliableDatagramsArriveOnceEachDespiteLosses) {
    PeerRun server, client;
    RunPair("udp", FreePort(false), {{"VEL_TEST_DATAGRAM_DROP", "10"}}, &server, &client);
    ASSERT_EQ(server.result.exitCode, 0) << server.result.out << server.result.err;
    ASSERT_EQ(client.result.exitCode, 0) << client.result.out << client.result.err;
    ExpectEachOnce(server, "server");
    ASSERT_FALSE(client.lines.empty());
    EXPECT_EQ(client.lines.back(), "done");
}

} // namespace
