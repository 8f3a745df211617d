#pragma once
// A small HTTP/1.1 server on 127.0.0.1 at a port the system picks, for the HTTP tests: no other address
// is ever used. Each connection is served on a thread of its own and answers one request, then closes.
// Responses may be held back until the test releases them, and a response may stop half-way until the
// test lets the rest go, so a test steps through a transfer by what it sees, never by the clock.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest {
    std::string method, path, body;
    std::map<std::string, std::string> headers; // names in lower case
};

struct LoopbackResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool contentLength = true; // without: the body ends when the connection closes
    // The body is sent up to here, then the rest waits for ReleaseRest(); -1 sends it whole.
    int64_t pauseAfter = -1;
    // After the body: further pieces, each sent as this fills it, until it answers false, the client
    // goes or the server ends (an endless or a trickling body).
    std::function<bool(std::string& piece)> more;
};

class LoopbackHttpServer {
  public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;
    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Listening() const { return m_listener >= 0; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    // While held, every response waits after its request was read until Release().
    void Hold();
    void Release();
    // Lets one held response go, the next that waits.
    void ReleaseOne();
    // Lets the paused rest of the bodies go.
    void ReleaseRest();
    // Answers every connection at once, before reading anything (a peer that speaks out of turn).
    void AnswerBeforeReading();

    // Waits (in bounded polls) until this many connections are open at once; false when they never were.
    bool WaitForOpenConnections(int count);
    int OpenConnections();
    int MostConnectionsAtOnce();
    std::vector<LoopbackRequest> Requests();

  private:
    void AcceptLoop();
    void Serve(int connection);
    bool Stopping();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false, m_held = false, m_restReleased = false, m_answerFirst = false;
    int m_open = 0, m_mostOpen = 0, m_releaseTokens = 0;
    std::vector<LoopbackRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::vector<int> m_sockets;
};

// A loopback port nobody listens on (taken and given back at once): connections to it are refused.
int RefusedLoopbackPort();
